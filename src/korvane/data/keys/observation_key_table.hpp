// ObsKeyList (korvane.data.keys.observation_key_table): the int64 key values that the library
// fills or reads in one call, and the ObsKey objects built from them.
#pragma once
#include "kvtk/listrecord.hpp"

struct ObsKeyListObject;

struct ObsKeyListVTab {
    // slot 0: address of value 0; AttributeError "Memoryview is not initialized" without storage
    int64_t *(*to_ptr)(ObsKeyListObject *self);
    // slot 1: appends one ObsKey per value, in order, to the list
    PyObject *(*_build_observation_keys)(ObsKeyListObject *self);
};

// storage: `_key_array` (None for size 0); view: `_key_view`; items: `observation_keys`
struct ObsKeyListObject : kvtk::ListFields<ObsKeyListVTab> {};

// The number of key values the list holds (0 without storage): callers keep
// the counts and indexes they hand the library inside it.
inline Py_ssize_t ObsKeyList_count(const ObsKeyListObject *list) { return kvtk::list_count(list); }
