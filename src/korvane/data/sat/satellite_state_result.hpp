// SatStatePropData: the output of one satellite-state propagation, set once
// by the constructor.  No method table.
#pragma once
#include "kvtk/fields.hpp"

#define SAT_STATE_PROP_DATA_FIELDS(X)                                                                        \
    X(time_utc, Double, 0.0, "Resulting time in days since 1950, UTC (time_utc)")                          \
    X(time_mse, Double, 0.0, "Resulting time in minutes since the satellite's epoch time (time_mse)")      \
    X(rev_num, Double, 0.0, "Revolution number (rev_num)")                                                  \
    X(pos, Instance, &vector3_class,                                                                        \
      "Resulting ECI position vector in km in True Equator and Mean Equinox of Epoch")                     \
    X(vel, Instance, &vector3_class,                                                                        \
      "Resulting ECI velocity vector in km/s in True Equator and Mean Equinox of Epoch")                   \
    X(llh, Instance, &llh_class,                                                                            \
      "Resulting geodetic latitude (degrees), longitude (degrees) and height (km)")

struct SatStatePropDataObject {
    PyObject_HEAD
    SAT_STATE_PROP_DATA_FIELDS(KVTK_FIELD_MEMBER)  // pos, vel: a Vector3 or None; llh: an LLH or None
};
