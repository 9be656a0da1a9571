// _ZuredState and its frame classes ECI_J2K, ECI_Date, EFG and ECR: the epoch,
// position and velocity of one satellite state.  No method table; the frame
// classes add nothing to the base's fields.
#pragma once
#include "kvtk/fields.hpp"

#define ZURED_STATE_FIELDS(X)                                                    \
    X(time, Double, 0.0, "Satellite state epoch time in DS1950 UTC.")            \
    X(pos, Instance, &vector3_class, "Satellite state position in km")          \
    X(vel, Instance, &vector3_class, "Satellite state velocity in km/s")

struct _ZuredStateObject {
    PyObject_HEAD
    ZURED_STATE_FIELDS(KVTK_FIELD_MEMBER)  // pos, vel: a Vector3 or None
};
