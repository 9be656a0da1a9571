// TimeConstants (korvane.data.time.timing_constants): five time constants
// inside the object, in the units the caller or the library gives them:
// TAI minus UTC, UT1 minus UTC, UT1 rate, polar motion X, polar motion Y.
#pragma once
#include "kvtk/core.hpp"

struct TimeConstantsObject;

// Published in the class dictionary under __kv_vtable__.
struct TimeConstantsVTab {
    double *(*to_ptr)(TimeConstantsObject *self);  // slot 0: address of element 0
};

struct TimeConstantsObject {
    PyObject_HEAD
    TimeConstantsVTab *vtab;
    double _timing_constants_array[5];
};
