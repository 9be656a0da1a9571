// Vector3: vector of three doubles; instances are a method-table
// pointer followed by 3 contiguous doubles (x, y, z).
#pragma once
#define PY_SSIZE_T_CLEAN
#include <Python.h>

struct Vector3Object;

// Published in the class dictionary under __kv_vtable__.
struct Vector3VTab {
    // Address of the first component: all 3 follow it, contiguous.
    double *(*to_ptr)(Vector3Object *self);
    // A new Vector3 (or None, when a Python override returned None): the
    // receiver minus `other`, component by component.  `other` must be a
    // Vector3 (TypeError otherwise).  With `skip_dispatch` 0 a Python
    // subclass's `subtract` runs instead.  Null with an exception on failure.
    PyObject *(*subtract)(Vector3Object *self, PyObject *other, int skip_dispatch);
};

struct Vector3Object {
    PyObject_HEAD
    Vector3VTab *vtab;
    double data[3];  // x, y, z
};
