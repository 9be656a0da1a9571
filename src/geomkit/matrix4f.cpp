// geomkit.matrix4f: the class Matrix4f.
#include "geomkit/matrix4f.hpp"
#include "geomkit/components.hpp"
#include "kvtk/module.hpp"

// Sixteen floats named below in row order; each double given is rounded to float, and values
// beyond float range become infinities.
GEOMKIT_MODULE(matrix4f, Matrix4f, 16, "Matrix4f(m00=0.0, m01=0.0, ..., m33=0.0)\n\nA 4x4 matrix of floats, row by row.",
               "m00", "m01", "m02", "m03", "m10", "m11", "m12", "m13",
               "m20", "m21", "m22", "m23", "m30", "m31", "m32", "m33")
