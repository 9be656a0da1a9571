// Vector4: vector of four doubles; instances are a method-table
// pointer followed by 4 contiguous doubles (x, y, z, w).
#pragma once
#define PY_SSIZE_T_CLEAN
#include <Python.h>

struct Vector4Object;

// Published in the class dictionary under __kv_vtable__.
struct Vector4VTab {
    // Address of the first component: all 4 follow it, contiguous.
    double *(*to_ptr)(Vector4Object *self);
};

struct Vector4Object {
    PyObject_HEAD
    Vector4VTab *vtab;
    double data[4];  // x, y, z, w
};
