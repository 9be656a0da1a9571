// SatKey (korvane.data.keys.satellite_key): the key of a loaded satellite.
#pragma once
#include "base_key.hpp"

struct SatKeyObject;

struct SatKeyVTab {
    PyObject *(*add_error)(_ZuredKeyObject *self, PyObject *error_value);  // slot 0, _ZuredKey's
    PyObject *(*set_key_and_verify)(SatKeyObject *self, int64_t key);     // slot 1, overridable
    int64_t *(*key_ptr)(SatKeyObject *self);                               // slot 2: the address of `key`
};

struct SatKeyObject {
    PyObject_HEAD
    SatKeyVTab *vtab;
    int32_t has_errors;
    int32_t is_loaded;
    PyObject *errors;
    int64_t key;             // -1 until set
    int32_t is_initialized;  // boolean
};
