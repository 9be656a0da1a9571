// geomkit.vector4f: the class Vector4f.
#include "geomkit/vector4f.hpp"
#include "geomkit/components.hpp"
#include "kvtk/module.hpp"

// Four floats, x y z w; doubles beyond float range become infinities.
GEOMKIT_MODULE(vector4f, Vector4f, 4, "Vector4f(x=0.0, y=0.0, z=0.0, w=0.0)\n\nA vector of four floats.",
               "x", "y", "z", "w")
