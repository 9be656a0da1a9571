// _ZuredKey: the base of every library key (korvane.data.keys.base_key).
// Other modules import it with this instance size and method table.
#pragma once
#include "kvtk/core.hpp"

struct _ZuredKeyObject;

struct _ZuredKeyVTab {
    // Slot 0, overridable: records `error_value` (borrowed) with the caller's
    // trace and the library's last error message.  None, or null on failure.
    PyObject *(*add_error)(_ZuredKeyObject *self, PyObject *error_value);
};

struct _ZuredKeyObject {
    PyObject_HEAD
    _ZuredKeyVTab *vtab;
    int32_t has_errors;  // boolean
    int32_t is_loaded;   // boolean
    PyObject *errors;    // the list of error records; null until first used (read as a new empty list), None once cleared
};

namespace korvane {

// Slot 0 of any key object: every key class's table begins with the base's add_error.
inline PyObject *key_add_error(PyObject *key, PyObject *error_value) {
    auto *k = reinterpret_cast<_ZuredKeyObject *>(key);
    return k->vtab->add_error(k, error_value);
}

} // namespace korvane
