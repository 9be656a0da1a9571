// ObsKey (korvane.data.keys.observation_key): the key of a loaded observation.
#pragma once
#include "base_key.hpp"

struct ObsKeyObject;

struct ObsKeyVTab {
    PyObject *(*add_error)(_ZuredKeyObject *self, PyObject *error_value);  // slot 0, _ZuredKey's
    PyObject *(*set_key_and_verify)(ObsKeyObject *self, int64_t key);     // slot 1, overridable
};

struct ObsKeyObject {
    PyObject_HEAD
    ObsKeyVTab *vtab;
    int32_t has_errors;
    int32_t is_loaded;
    PyObject *errors;
    int64_t key;  // -1 until set
};
