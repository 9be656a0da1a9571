// geomkit.vector2: the class Vector2.
#include "geomkit/vector2.hpp"
#include "geomkit/components.hpp"
#include "kvtk/module.hpp"

// Two doubles, x and y, zero when omitted; no methods beyond the properties.
GEOMKIT_MODULE(vector2, Vector2, 2, "Vector2(x=0.0, y=0.0)\n\nA vector of two doubles.",
               "x", "y")
