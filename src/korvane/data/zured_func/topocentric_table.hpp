// TopocentricComponentsArray (korvane.data.zured_func.topocentric_table):
// the ten topocentric components of a target seen from a site, which the
// library writes in place through slot 0.
#pragma once
#include "kvtk/core.hpp"

struct TopocentricComponentsArrayObject;

struct TopocentricComponentsArrayVTab {
    double *(*to_ptr)(TopocentricComponentsArrayObject *self);  // slot 0: address of element 0
};

struct TopocentricComponentsArrayObject {
    PyObject_HEAD
    TopocentricComponentsArrayVTab *vtab;
    // ra, dec, az, el (degrees), range (km), their rates (degrees/s), range rate (km/s)
    double _topocentric_table[10];
};
