// Matrix4f: 4x4 matrix of floats, row by row; instances are a method-table
// pointer followed by 16 contiguous floats (m00 .. m33, row by row).
#pragma once
#define PY_SSIZE_T_CLEAN
#include <Python.h>

struct Matrix4fObject;

// Published in the class dictionary under __kv_vtable__.
struct Matrix4fVTab {
    // Address of the first component: all 16 follow it, contiguous.
    float *(*to_ptr)(Matrix4fObject *self);
};

struct Matrix4fObject {
    PyObject_HEAD
    Matrix4fVTab *vtab;
    float data[16];  // m00 .. m33, row by row
};
