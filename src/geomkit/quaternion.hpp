// Quaternion: quaternion of four doubles, vector part first; instances are a method-table
// pointer followed by 4 contiguous doubles (x, y, z, w).
#pragma once
#define PY_SSIZE_T_CLEAN
#include <Python.h>

struct QuaternionObject;

// Published in the class dictionary under __kv_vtable__.
struct QuaternionVTab {
    // Address of the first component: all 4 follow it, contiguous.
    double *(*to_ptr)(QuaternionObject *self);
};

struct QuaternionObject {
    PyObject_HEAD
    QuaternionVTab *vtab;
    double data[4];  // x, y, z, w
};
