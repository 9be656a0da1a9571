// geomkit.quaternion: the class Quaternion.
#include "geomkit/quaternion.hpp"
#include "geomkit/components.hpp"
#include "kvtk/module.hpp"

// Four doubles, x y z w; the constructor takes them by position or name, zeros where omitted.
GEOMKIT_MODULE(quaternion, Quaternion, 4, "Quaternion(x=0.0, y=0.0, z=0.0, w=0.0)\n\nA quaternion of four doubles, vector part first.",
               "x", "y", "z", "w")
