// TimeConstants (korvane.data.time.timing_constants): five time constants
// inside the object, in the units the caller or the library gives them:
// TAI minus UTC, UT1 minus UTC, UT1 rate, polar motion X, polar motion Y.
#pragma once
#include "kvtk/convert.hpp"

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

// The 5 doubles of a TimeConstants that another record's field holds, through its
// method table; null with TypeError "Argument '<field>' must not be None"
// when the field holds None.
inline double *time_constants_doubles(PyObject *record, const char *field) {
    TimeConstantsObject *r = kvtk::held_object<TimeConstantsObject>(record, field);
    return r ? r->vtab->to_ptr(r) : nullptr;
}
