// RngAzElArray (korvane.data.zured_func.range_azel_table): range, azimuth
// and elevation with their rates, six doubles inside the object that the
// library reads or writes in place through slot 0.
#pragma once
#include "kvtk/core.hpp"

struct RngAzElArrayObject;

struct RngAzElArrayVTab {
    double *(*to_ptr)(RngAzElArrayObject *self);  // slot 0: address of element 0
};

struct RngAzElArrayObject {
    PyObject_HEAD
    RngAzElArrayVTab *vtab;
    // range (km), azimuth, elevation (degrees), range rate (km/s), azimuth and elevation rates (degrees/s)
    double _range_azel_table[6];
};
