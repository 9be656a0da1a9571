// SpPropData: the output of one special-perturbations propagation, set once
// by the constructor.  No method table.
#pragma once
#include "kvtk/fields.hpp"

// Five rows give the same instant in different time scales. time_mse counts minutes from the
// satellite's epoch, so 1440.0 is one day after it. The other four count days since 1950 in UTC,
// UT1, TAI and ET. rev_num is an Int32 here, while SatStatePropData keeps it as a Double.
#define SP_PROP_DATA_FIELDS(X)                                                                               \
    X(time_mse, Double, 0.0, "Resulting time in minutes since epoch (time_mse)")                            \
    X(time_utc, Double, 0.0, "Resulting time in days since 1950, UTC (time_utc)")                          \
    X(time_ut1, Double, 0.0, "Resulting time in days since 1950, UT1 (time_ut1)")                          \
    X(time_tai, Double, 0.0, "Resulting time in days since 1950, TAI (time_tai)")                          \
    X(time_et, Double, 0.0, "Resulting time in days since 1950, ET (time_et)")                             \
    X(rev_num, Int32, 0, "The resulting revolution number (rev_num)")                                       \
    X(pos_j2k, Instance, &vector3_class,                                                                    \
      "The resulting position vector in km in MEME of J2K (mean equator and mean equinox of J2000)")        \
    X(vel_j2k, Instance, &vector3_class,                                                                    \
      "The resulting velocity vector in km/s in MEME of J2K (mean equator and mean equinox of J2000)")

// The object header comes first, then one member per row in row order.
struct SpPropDataObject {
    PyObject_HEAD
    SP_PROP_DATA_FIELDS(KVTK_FIELD_MEMBER)  // pos_j2k, vel_j2k: a Vector3 or None
};
