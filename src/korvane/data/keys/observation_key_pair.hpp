// TwoObsKeyArray and ThreeObsKeyArray (korvane.data.keys.observation_key_pair):
// two or three observation key values inside the object, which the library
// reads or writes in place through slot 0.
#pragma once
#include "kvtk/core.hpp"

struct TwoObsKeyArrayObject;
struct ThreeObsKeyArrayObject;

struct TwoObsKeyArrayVTab {
    int64_t *(*to_ptr)(TwoObsKeyArrayObject *self);  // slot 0: address of element 0
};

struct ThreeObsKeyArrayVTab {
    int64_t *(*to_ptr)(ThreeObsKeyArrayObject *self);  // slot 0: address of element 0
};

struct TwoObsKeyArrayObject {
    PyObject_HEAD
    TwoObsKeyArrayVTab *vtab;
    int64_t _observation_key_pair[2];
};

struct ThreeObsKeyArrayObject {
    PyObject_HEAD
    ThreeObsKeyArrayVTab *vtab;
    int64_t _observation_key_pair[3];
};
