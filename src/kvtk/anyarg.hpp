// A parameter of an overridable method that takes any object and passes it
// on unchanged (borrowed by the body; an override receives its own reference).
#pragma once
#include "method.hpp"

namespace kvtk {

struct AnyObject {
    PyObject *obj;  // borrowed
};

template <> struct Param<AnyObject> {
    static constexpr bool numeric = false;
    static bool from_py(PyObject *o, AnyObject *out, PyObject *) {
        out->obj = o;
        return true;
    }
};

inline PyObject *to_py(AnyObject a) { return new_ref(a.obj); }

} // namespace kvtk
