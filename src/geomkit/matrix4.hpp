// Matrix4: 4x4 matrix of doubles, row by row; instances are a method-table
// pointer followed by 16 contiguous doubles (m00 .. m33, row by row).
#pragma once
#define PY_SSIZE_T_CLEAN
#include <Python.h>

struct Matrix4Object;

// Published in the class dictionary under __kv_vtable__.
struct Matrix4VTab {
    // Address of the first component: all 16 follow it, contiguous.
    double *(*to_ptr)(Matrix4Object *self);
};

struct Matrix4Object {
    PyObject_HEAD
    Matrix4VTab *vtab;
    double data[16];  // m00 .. m33, row by row
};
