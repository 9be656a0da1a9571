// KeplarianElements: an epoch and six orbital elements behind a method-table pointer,
// a base for element records (which give the six their meaning).
#pragma once
#define PY_SSIZE_T_CLEAN
#include <Python.h>

struct KeplarianElementsObject;

// Published in the class dictionary under __kv_vtable__.
struct KeplarianElementsVTab {
    // Address of _elements[0]: the six elements follow it, contiguous.
    double *(*to_ptr)(KeplarianElementsObject *self);
};

struct KeplarianElementsObject {
    PyObject_HEAD
    KeplarianElementsVTab *vtab;
    double _time;         // epoch of the elements
    double _elements[6];
};
