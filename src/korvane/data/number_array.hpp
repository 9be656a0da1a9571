// NumberArray (korvane.data.number_array): a block of C ints that the library
// fills or reads in one call, sized when the array is made.
#pragma once
#include "kvtk/counted.hpp"

struct NumberArrayObject;

struct NumberArrayVTab {
    // slot 0: address of int 0; an empty array gives an address too (nothing lies behind it)
    int32_t *(*to_ptr)(NumberArrayObject *self);
};

struct NumberArrayObject {
    PyObject_HEAD
    NumberArrayVTab *vtab;
    PyObject *storage;  // the zero-filled block (at least one int)
    kvtk::View view;    // over the `count` ints
    static constexpr Py_ssize_t row_width = 0;
    static constexpr bool storage_when_empty = true;  // an empty array still hands out an address
};

// The number of ints the array holds.
inline Py_ssize_t NumberArray_count(const NumberArrayObject *a) { return kvtk::extent(a->view, 0); }
