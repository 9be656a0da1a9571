// geomkit.vector4: the class Vector4.
#include "geomkit/vector4.hpp"
#include "geomkit/components.hpp"
#include "kvtk/module.hpp"

// Four doubles, x y z w, zero when not given; no methods beyond the properties.
GEOMKIT_MODULE(vector4, Vector4, 4, "Vector4(x=0.0, y=0.0, z=0.0, w=0.0)\n\nA vector of four doubles.",
               "x", "y", "z", "w")
