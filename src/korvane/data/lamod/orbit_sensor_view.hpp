// OrbSenViewData (korvane.data.lamod.orbit_sensor_view): the viewing and
// geometric data of an orbiting sensor for one sensor-satellite pair, which
// the library writes in place: the unit vectors to the sun and the moon, two
// boresight values, five angles and four off-boresight angles.
//
// The look-angle service hands the library, in this order:
//   OrbSenViewData_sun_uv(view)              the sun vector's three doubles, through the vector's own table
//   OrbSenViewData_moon_uv(view)             the moon vector's, likewise
//   view->vtab->angles_to_ptr(view)          the five angles (slot 0)
//   OrbSenViewData_boresight1(view), ..._boresight2(view)
//   view->vtab->off_boresight_to_ptr(view)   the four off-boresight angles (slot 1)
// A vector field holding None gives no address: TypeError "Argument 'sun_uv'
// must not be None" (or 'moon_uv').
#pragma once
#include "korvane/data/_geomkit.hpp"

struct OrbSenViewDataObject;

struct OrbSenViewDataVTab {
    double *(*angles_to_ptr)(OrbSenViewDataObject *self);         // slot 0: address of angles_array[0]
    double *(*off_boresight_to_ptr)(OrbSenViewDataObject *self);  // slot 1: address of off_boresight_array[0]
};

struct OrbSenViewDataObject {
    PyObject_HEAD
    OrbSenViewDataVTab *vtab;
    PyObject *sun_uv;   // Vector3 (or a subclass) or None
    PyObject *moon_uv;  // Vector3 (or a subclass) or None
    int32_t boresight1;
    int32_t boresight2;
    // moon/sensor/satellite, sun/earth/satellite, sun/earth/sensor, sun/sensor/satellite, solar aspect (degrees)
    double angles_array[5];
    // off-boresight azimuth #1, #2, elevation #1, #2 (degrees)
    double off_boresight_array[4];
};

inline double *OrbSenViewData_sun_uv(OrbSenViewDataObject *self) { return korvane::vector_doubles(self->sun_uv, "sun_uv"); }
inline double *OrbSenViewData_moon_uv(OrbSenViewDataObject *self) {
    return korvane::vector_doubles(self->moon_uv, "moon_uv");
}
inline int32_t *OrbSenViewData_boresight1(OrbSenViewDataObject *self) { return &self->boresight1; }
inline int32_t *OrbSenViewData_boresight2(OrbSenViewDataObject *self) { return &self->boresight2; }
