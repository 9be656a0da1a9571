// The Vector3s the two solver modules take and give: the class, imported
// with the construction it publishes; the three doubles of one; a new one
// holding three doubles.
#pragma once
#include "geomkit/vector3.hpp"
#include "korvane/zured/_lambert_solver.hpp"
#include "kvtk/construct.hpp"
#include "kvtk/convert.hpp"

namespace zured {

using Vector3Class = kvtk::MadeClass<Vector3Object>;

inline bool import_vector3(Vector3Class &cls) {
    return cls.import("geomkit.vector3", "Vector3", sizeof(Vector3Object));
}

// The components of `v`, a Vector3 or an instance of a subclass.
inline lambert::Vec components(PyObject *v) {
    const double *d = reinterpret_cast<Vector3Object *>(v)->data;
    return {d[0], d[1], d[2]};
}

// A new Vector3 holding `v`, made as the class makes its instances.
inline PyObject *new_vector(const Vector3Class &cls, const lambert::Vec &v) {
    PyObject *o = cls.make();
    if (!o) return nullptr;
    if (!kvtk::convertible(o, cls.type, false)) {
        Py_DECREF(o);
        return nullptr;
    }
    for (int k = 0; k < 3; ++k) reinterpret_cast<Vector3Object *>(o)->data[k] = v[(size_t)k];
    return o;
}

} // namespace zured
