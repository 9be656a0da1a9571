// The override check of C bodies reached through a method table: a Python
// subclass (or an instance attribute) may replace any overridable method,
// and C callers must then run the replacement.
#pragma once
#include "core.hpp"

namespace kvtk {

// One per method, shared by all instances and subclasses: the class version
// tag at the last lookup that found no override.
struct OverrideCache {
    unsigned int tag = 0;
    bool valid = false;
};

inline bool has_own_attribute(PyObject *self, PyObject *name) {
    PyObject *dict = PyObject_GenericGetDict(self, nullptr);
    if (!dict) {
        PyErr_Clear();
        return false;
    }
    bool found = PyDict_Contains(dict, name) == 1;
    Py_DECREF(dict);
    PyErr_Clear();
    return found;
}

// Looks `name` up on `self` unless the class is the extension class itself.
// Returns 1 with a new reference in *found when an override exists, 0 when
// the method's own entry `entry` is what the lookup finds, -1 on error.
inline int find_override(PyObject *self, PyObject *name, const void *entry, OverrideCache &cache,
                         PyObject **found) {
    PyTypeObject *tp = Py_TYPE(self);
    const bool interpreter_level =
        tp->tp_dictoffset != 0 || (tp->tp_flags & (Py_TPFLAGS_IS_ABSTRACT | Py_TPFLAGS_HEAPTYPE));
    if (KV_LIKELY(!interpreter_level)) return 0;
    const bool tagged = (tp->tp_flags & Py_TPFLAGS_VALID_VERSION_TAG) != 0;
    if (cache.valid && tagged && tp->tp_version_tag == cache.tag && !has_own_attribute(self, name))
        return 0;
    const unsigned int before = tagged ? tp->tp_version_tag : 0;
    PyObject *m = PyObject_GetAttr(self, name);
    if (!m) return -1;
    if (PyCFunction_Check(m) &&
        reinterpret_cast<const void *>(PyCFunction_GET_FUNCTION(m)) == entry) {
        Py_DECREF(m);
        // The lookup itself may have changed the class (a descriptor with side
        // effects): only a stable tag may be trusted next time.
        const bool still = (tp->tp_flags & Py_TPFLAGS_VALID_VERSION_TAG) && tp->tp_version_tag == before && tagged;
        cache.valid = still;
        cache.tag = still ? before : 0;
        return 0;
    }
    *found = m;
    return 1;
}

} // namespace kvtk
