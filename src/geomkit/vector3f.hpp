// Vector3f: vector of three floats; instances are a method-table
// pointer followed by 3 contiguous floats (x, y, z).
#pragma once
#define PY_SSIZE_T_CLEAN
#include <Python.h>

struct Vector3fObject;

// Published in the class dictionary under __kv_vtable__.
struct Vector3fVTab {
    // Address of the first component: all 3 follow it, contiguous.
    float *(*to_ptr)(Vector3fObject *self);
};

struct Vector3fObject {
    PyObject_HEAD
    Vector3fVTab *vtab;
    float data[3];  // x, y, z
};
