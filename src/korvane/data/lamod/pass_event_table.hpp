// RiseCulmSetTime and RiseCulmSetList (korvane.data.lamod.pass_event_table):
// the passes of a sensor-satellite pair as the library writes them, rows of
// rise, culmination and set time (days since 1950 TAI), and one
// RiseCulmSetTime object per row.  The look-angle service imports
// RiseCulmSetTime by instance size only (it has no method table) and
// RiseCulmSetList with its size and table.
#pragma once
#include "kvtk/listrecord.hpp"

struct RiseCulmSetTimeObject {
    PyObject_HEAD
    double rise_tai;
    double culm_tai;
    double set_tai;
};

struct RiseCulmSetListObject;

struct RiseCulmSetListVTab {
    // slot 0: address of row 0 value 0 (rows of 3 doubles); AttributeError
    // "Memoryview is not initialized" without rows
    double *(*to_ptr)(RiseCulmSetListObject *self);
    // slot 1: appends one RiseCulmSetTime per row, in order; the same
    // AttributeError without rows
    PyObject *(*_build_rise_culm_set_times)(RiseCulmSetListObject *self);
};

// storage: the rows (None for size 0); view: shape (size, 3); items: `rise_culm_set_times`
struct RiseCulmSetListObject : kvtk::ListFields<RiseCulmSetListVTab> {
    static constexpr Py_ssize_t row_width = 3;  // rise, culmination, set
};

// The number of rows the list holds (0 without rows).
inline Py_ssize_t RiseCulmSetList_count(const RiseCulmSetListObject *list) { return kvtk::list_count(list); }
