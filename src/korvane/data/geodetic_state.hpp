// PosVelLLH (korvane.data.geodetic_state): the state of one object at one
// time as the look-angle library writes it, nine doubles inside the object:
// position x, y, z (km), velocity x, y, z (km/s), geodetic latitude (degrees
// north), longitude (degrees east), height (km).
#pragma once
#include "kvtk/convert.hpp"

struct PosVelLLHObject;

// Published in the class dictionary under __kv_vtable__.
struct PosVelLLHVTab {
    double *(*to_ptr)(PosVelLLHObject *self);  // slot 0: address of element 0
};

struct PosVelLLHObject {
    PyObject_HEAD
    PosVelLLHVTab *vtab;
    double _geodetic_state_array[9];
};

// The 9 doubles of a PosVelLLH that another record's field holds, through its
// method table; null with TypeError "Argument '<field>' must not be None"
// when the field holds None.
inline double *pos_vel_llh_doubles(PyObject *record, const char *field) {
    PosVelLLHObject *r = kvtk::held_object<PosVelLLHObject>(record, field);
    return r ? r->vtab->to_ptr(r) : nullptr;
}
