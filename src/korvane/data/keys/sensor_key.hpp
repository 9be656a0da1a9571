// SenKey (korvane.data.keys.sensor_key): the key of a loaded sensor, the sensor number.
#pragma once
#include "base_key.hpp"

struct SenKeyObject;

struct SenKeyVTab {
    PyObject *(*add_error)(_ZuredKeyObject *self, PyObject *error_value);  // slot 0, _ZuredKey's
    PyObject *(*set_key_and_verify)(SenKeyObject *self, int32_t key);     // slot 1, overridable
};

struct SenKeyObject {
    PyObject_HEAD
    SenKeyVTab *vtab;
    int32_t has_errors;
    int32_t is_loaded;
    PyObject *errors;
    int32_t key;  // -1 until set
};
