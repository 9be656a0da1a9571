// geomkit.matrix4: the class Matrix4.
#include "geomkit/matrix4.hpp"
#include "geomkit/components.hpp"
#include "kvtk/module.hpp"

// Sixteen doubles, each a read-write property named below in row order; Matrix4() with no
// arguments is all zeros.
GEOMKIT_MODULE(matrix4, Matrix4, 16, "Matrix4(m00=0.0, m01=0.0, ..., m33=0.0)\n\nA 4x4 matrix of doubles, row by row.",
               "m00", "m01", "m02", "m03", "m10", "m11", "m12", "m13",
               "m20", "m21", "m22", "m23", "m30", "m31", "m32", "m33")
