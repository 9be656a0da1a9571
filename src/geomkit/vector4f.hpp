// Vector4f: vector of four floats; instances are a method-table
// pointer followed by 4 contiguous floats (x, y, z, w).
#pragma once
#define PY_SSIZE_T_CLEAN
#include <Python.h>

struct Vector4fObject;

// Published in the class dictionary under __kv_vtable__.
struct Vector4fVTab {
    // Address of the first component: all 4 follow it, contiguous.
    float *(*to_ptr)(Vector4fObject *self);
};

struct Vector4fObject {
    PyObject_HEAD
    Vector4fVTab *vtab;
    float data[4];  // x, y, z, w
};
