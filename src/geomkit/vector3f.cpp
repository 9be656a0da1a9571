// geomkit.vector3f: the class Vector3f.
#include "geomkit/vector3f.hpp"
#include "geomkit/components.hpp"
#include "kvtk/module.hpp"

// Three floats, x y z; each double given is rounded to float.
GEOMKIT_MODULE(vector3f, Vector3f, 3, "Vector3f(x=0.0, y=0.0, z=0.0)\n\nA vector of three floats.",
               "x", "y", "z")
