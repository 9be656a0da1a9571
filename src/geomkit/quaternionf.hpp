// Quaternionf: quaternion of four floats, vector part first; instances are a method-table
// pointer followed by 4 contiguous floats (x, y, z, w).
#pragma once
#define PY_SSIZE_T_CLEAN
#include <Python.h>

struct QuaternionfObject;

// Published in the class dictionary under __kv_vtable__.
struct QuaternionfVTab {
    // Address of the first component: all 4 follow it, contiguous.
    float *(*to_ptr)(QuaternionfObject *self);
};

struct QuaternionfObject {
    PyObject_HEAD
    QuaternionfVTab *vtab;
    float data[4];  // x, y, z, w
};
