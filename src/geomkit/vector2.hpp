// Vector2: vector of two doubles; instances are a method-table
// pointer followed by 2 contiguous doubles (x, y).
#pragma once
#define PY_SSIZE_T_CLEAN
#include <Python.h>

struct Vector2Object;

// Published in the class dictionary under __kv_vtable__.
struct Vector2VTab {
    // Address of the first component: all 2 follow it, contiguous.
    double *(*to_ptr)(Vector2Object *self);
};

struct Vector2Object {
    PyObject_HEAD
    Vector2VTab *vtab;
    double data[2];  // x, y
};
