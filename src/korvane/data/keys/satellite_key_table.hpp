// SatKeyList (korvane.data.keys.satellite_key_table): the int64 key values that the library
// fills or reads in one call, and the SatKey objects built from them.
#pragma once
#include "kvtk/listrecord.hpp"

struct SatKeyListObject;

struct SatKeyListVTab {
    // slot 0: address of value 0; AttributeError "Memoryview is not initialized" without storage
    int64_t *(*to_ptr)(SatKeyListObject *self);
    // slot 1: appends one SatKey per value, in order, to the list
    PyObject *(*_build_satellite_keys)(SatKeyListObject *self);
};

// storage: `_key_array` (None for size 0); view: `_key_view`; items: `satellite_keys`
struct SatKeyListObject : kvtk::ListFields<SatKeyListVTab> {};

// The number of key values the list holds (0 without storage): callers keep
// the counts and indexes they hand the library inside it.
inline Py_ssize_t SatKeyList_count(const SatKeyListObject *list) { return kvtk::list_count(list); }
