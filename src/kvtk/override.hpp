// The override check of C bodies reached through a method table: a Python
// subclass (or an instance attribute) may replace any overridable method,
// and C callers must then run the replacement.
#pragma once
#include "methodtype.hpp"

namespace kvtk {

// One per method, shared by all instances and subclasses: the class version
// tag at the last lookup that found no override.
struct OverrideCache {
    unsigned int tag = 0;
    bool valid = false;
};

// Whether the instance's own dictionary may hold `name`: 0 no, 1 yes, -1
// unknown without making the dictionary.  The dictionary is never made here:
// an instance whose dictionary was made loses the host's fast method lookup.
inline int may_shadow(PyObject *self, PyObject *name) {
    Py_ssize_t offset = Py_TYPE(self)->tp_dictoffset;
    if (offset == 0) return 0;
    if (offset < 0) return -1;  // kept by the host where only its lookup reaches
    PyObject *dict = *reinterpret_cast<PyObject **>(reinterpret_cast<char *>(self) + offset);
    if (!dict) return 0;
    int found = PyDict_Contains(dict, name);
    if (found < 0) PyErr_Clear();
    return found != 0;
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
    if (cache.valid && tagged && tp->tp_version_tag == cache.tag && may_shadow(self, name) == 0) return 0;
    const unsigned int before = tagged ? tp->tp_version_tag : 0;
    PyObject *m = PyObject_GetAttr(self, name);
    if (!m) return -1;
    if (is_own_method(m, entry)) {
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
