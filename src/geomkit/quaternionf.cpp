// geomkit.quaternionf: the class Quaternionf.
#include "geomkit/quaternionf.hpp"
#include "geomkit/components.hpp"
#include "kvtk/module.hpp"

// Four floats, x y z w; doubles given are rounded to float on construction and on assignment.
GEOMKIT_MODULE(quaternionf, Quaternionf, 4, "Quaternionf(x=0.0, y=0.0, z=0.0, w=0.0)\n\nA quaternion of four floats, vector part first.",
               "x", "y", "z", "w")
