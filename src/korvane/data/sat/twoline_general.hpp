// TleGp: the fields of a general-perturbations two-line element set (the GP
// element set's line-1 and line-2 cards), set once by the constructor.  No
// method table.  Field order, types and widths are this table's.
#pragma once
#include "kvtk/fields.hpp"

// The rows expand into TleGpObject's members and into the field table in twoline_general.cpp, so
// their order fixes the positional constructor order. Unlike TLE_SP_FIELDS, this list carries
// b_star, ephemeris_type, nDot and nDotDot in place of b_term, og and agom. time_days keeps the
// fraction of the day: 32.25 is day 32, six hours in. mm is in revolutions per day, so 15.5 means
// one orbit every 1440 / 15.5, about 92.9 minutes. nDot and nDotDot are kept exactly as passed,
// with no scaling.
#define TLE_GP_FIELDS(X)                                                                                    \
    X(number, Int32, 0, "Satellite number (number)")                                                        \
    X(security_classification, Char, 'U',                                                                   \
      "Security classification (security_classification): U = unclassified, C = confidential, S = secret") \
    X(name, Text, "", "Satellite name (name), A8")                                                          \
    X(time_year, Int32, 0, "Epoch year (time_year), two or four digits")                                    \
    X(time_days, Double, 0.0, "Epoch day of the year (time_days) in days, with its fraction")               \
    X(b_star, Double, 0.0, "B* drag term (b_star) in 1/earth radii")                                        \
    X(ephemeris_type, Int32, 0, "Ephemeris type (ephemeris_type): 0 = SGP, 2 = SGP4")                       \
    X(elset_num, Int32, 0, "Element set number (elset_num)")                                                \
    X(inc, Double, 0.0, "Orbit inclination (inc) in degrees")                                               \
    X(raan, Double, 0.0, "Right ascension of the ascending node (raan) in degrees")                         \
    X(ecc, Double, 0.0, "Eccentricity (ecc), unitless")                                                     \
    X(aop, Double, 0.0, "Argument of perigee (aop) in degrees")                                             \
    X(ma, Double, 0.0, "Mean anomaly (ma) in degrees")                                                      \
    X(mm, Double, 0.0,                                                                                      \
      "Mean motion (mm) in rev/day: Kozai mean motion for ephemeris type 0, "                               \
      "Brouwer mean motion for ephemeris type 2")                                                           \
    X(rev_num, Int32, 0, "Revolution number at epoch (rev_num)")                                            \
    X(nDot, Double, 0.0, "First time derivative of the mean motion (nDot), stored as given")                \
    X(nDotDot, Double, 0.0, "Second time derivative of the mean motion (nDotDot), stored as given")

// Each member is a plain Int32, Char, Text or Double, so the record refers to no other Python
// class.
struct TleGpObject {
    PyObject_HEAD
    TLE_GP_FIELDS(KVTK_FIELD_MEMBER)
};
