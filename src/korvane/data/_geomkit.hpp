// The vector package's classes as the record modules import them: each with
// its instance size checked and its published method table, failing the
// import of the module when one is missing or smaller than its header says.
// Only Vector3 is used; the other eight must merely be there.
#pragma once
#include "geomkit/matrix4.hpp"
#include "geomkit/matrix4f.hpp"
#include "geomkit/quaternion.hpp"
#include "geomkit/quaternionf.hpp"
#include "geomkit/vector2.hpp"
#include "geomkit/vector3.hpp"
#include "geomkit/vector3f.hpp"
#include "geomkit/vector4.hpp"
#include "geomkit/vector4f.hpp"
#include "kvtk/convert.hpp"
#include "kvtk/typeimport.hpp"

namespace korvane::geomkit_classes {

// Keeps the class imported under `slot` for the life of the process.
template <class Object, class VTab>
inline bool take(const char *module, const char *name, PyTypeObject **slot = nullptr, VTab **vtab = nullptr) {
    VTab *table = nullptr;
    PyTypeObject *t = kvtk::import_class(module, name, sizeof(Object), &table);
    if (!t) return false;
    if (vtab) *vtab = table;
    if (slot) Py_XSETREF(*slot, t);
    else Py_DECREF(t);  // the package's module keeps it alive
    return true;
}

// Vector2, Quaternionf, Matrix4f, Vector3f, Vector4f, Vector4, Quaternion, Matrix4, in this order.
inline bool import_others() {
    return take<Vector2Object, Vector2VTab>("geomkit.vector2", "Vector2") &&
           take<QuaternionfObject, QuaternionfVTab>("geomkit.quaternionf", "Quaternionf") &&
           take<Matrix4fObject, Matrix4fVTab>("geomkit.matrix4f", "Matrix4f") &&
           take<Vector3fObject, Vector3fVTab>("geomkit.vector3f", "Vector3f") &&
           take<Vector4fObject, Vector4fVTab>("geomkit.vector4f", "Vector4f") &&
           take<Vector4Object, Vector4VTab>("geomkit.vector4", "Vector4") &&
           take<QuaternionObject, QuaternionVTab>("geomkit.quaternion", "Quaternion") &&
           take<Matrix4Object, Matrix4VTab>("geomkit.matrix4", "Matrix4");
}

inline bool import_vector3(PyTypeObject **slot, Vector3VTab **vtab = nullptr) {
    return take<Vector3Object, Vector3VTab>("geomkit.vector3", "Vector3", slot, vtab);
}

// The order of the frame-state, covariance-message and propagation-output
// modules: the eight others, then Vector3.
inline bool import_all(PyTypeObject **vector3) { return import_others() && import_vector3(vector3); }

} // namespace korvane::geomkit_classes

namespace korvane {

// The three doubles of a vector that a record's field holds (a Vector3, an
// LLH or a subclass), through the vector's own method table; null with
// TypeError "Argument '<field>' must not be None" when it holds None.
inline double *vector_doubles(PyObject *vector, const char *field) {
    Vector3Object *v = kvtk::held_object<Vector3Object>(vector, field);
    return v ? v->vtab->to_ptr(v) : nullptr;
}

} // namespace korvane
