// _ZuredElements: an epoch and six orbital elements behind a method-table pointer,
// a base for element records (which give the six their meaning).
#pragma once
#define PY_SSIZE_T_CLEAN
#include <Python.h>

struct _ZuredElementsObject;

// Published in the class dictionary under __kv_vtable__.
struct _ZuredElementsVTab {
    // Address of _elements[0]: the six elements follow it, contiguous.
    double *(*to_ptr)(_ZuredElementsObject *self);
};

struct _ZuredElementsObject {
    PyObject_HEAD
    _ZuredElementsVTab *vtab;
    double _time;         // epoch of the elements
    double _elements[6];
};
