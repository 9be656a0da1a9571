// ConcurrentViewOptions (korvane.data.lamod.joint_view_settings): the
// concurrent sensor viewing options of the look-angle library's 3P card, a
// view option and three sensor numbers, which the library reads or writes
// in place.  The look-angle service hands it the address of `view_option`
// (ConcurrentViewOptions_view_option) and of the sensors (slot 0).
#pragma once
#include "kvtk/view.hpp"

struct ConcurrentViewOptionsObject;

struct ConcurrentViewOptionsVTab {
    int32_t *(*to_ptr)(ConcurrentViewOptionsObject *self);  // slot 0: address of the first sensor number
};

struct ConcurrentViewOptionsObject {
    PyObject_HEAD
    ConcurrentViewOptionsVTab *vtab;
    int32_t view_option;        // 0-4, stored without a range test
    int32_t _sensor_array[3];   // the sensors' SenKey values
    kvtk::View _sensor_view;    // over _sensor_array itself
};

inline int32_t *ConcurrentViewOptions_view_option(ConcurrentViewOptionsObject *self) { return &self->view_option; }
