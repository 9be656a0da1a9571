// SenKeyList (korvane.data.keys.sensor_key_table): the int32 key values that the library
// fills or reads in one call, and the SenKey objects built from them.
#pragma once
#include "kvtk/listrecord.hpp"

struct SenKeyListObject;

struct SenKeyListVTab {
    // slot 0: address of value 0; AttributeError "Memoryview is not initialized" without storage
    int32_t *(*to_ptr)(SenKeyListObject *self);
    // slot 1: appends one SenKey per value, in order, to the list
    PyObject *(*_build_sensor_keys)(SenKeyListObject *self);
};

// storage: `_key_array` (None for size 0); view: `_key_view`; items: `sensor_keys`
struct SenKeyListObject : kvtk::ListFields<SenKeyListVTab> {};

// The number of key values the list holds (0 without storage): callers keep
// the counts and indexes they hand the library inside it.
inline Py_ssize_t SenKeyList_count(const SenKeyListObject *list) { return kvtk::list_count(list); }
