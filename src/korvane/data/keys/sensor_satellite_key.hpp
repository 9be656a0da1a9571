// SenSatKey (korvane.data.keys.sensor_satellite_key): the key of a sensor-satellite pair.
#pragma once
#include "base_key.hpp"

struct SenSatKeyObject;

struct SenSatKeyVTab {
    PyObject *(*add_error)(_ZuredKeyObject *self, PyObject *error_value);  // slot 0, _ZuredKey's
    PyObject *(*set_key_and_verify)(SenSatKeyObject *self, int64_t key);  // slot 1, overridable
};

struct SenSatKeyObject {
    PyObject_HEAD
    SenSatKeyVTab *vtab;
    int32_t has_errors;
    int32_t is_loaded;
    PyObject *errors;
    int64_t key;  // -1 until set
};
