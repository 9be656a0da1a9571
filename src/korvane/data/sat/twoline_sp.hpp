// TleSp: the fields of a special-perturbations two-line element set (the SP
// element set's line-1 and line-2 cards), set once by the constructor.  No
// method table.  Field order, types and widths are this table's.
#pragma once
#include "kvtk/fields.hpp"

// The rows match TLE_GP_FIELDS up to time_days. After that, b_term, og and agom replace b_star,
// there is no ephemeris_type, and the list ends at rev_num without nDot or nDotDot. Row order is
// both member order and positional constructor order, so moving a row moves a constructor
// argument. og is in km/s^2, like Vcm's og field, and ecc is unitless, with 0.0 meaning a circular
// orbit.
#define TLE_SP_FIELDS(X)                                                                                    \
    X(number, Int32, 0, "Satellite number (number)")                                                        \
    X(security_classification, Char, 'U',                                                                   \
      "Security classification (security_classification): U = unclassified, C = confidential, S = secret") \
    X(name, Text, "", "Satellite name (name), A8")                                                          \
    X(time_year, Int32, 0, "Epoch year (time_year), two or four digits")                                    \
    X(time_days, Double, 0.0, "Epoch day of the year (time_days) in days, with its fraction")               \
    X(b_term, Double, 0.0, "Ballistic coefficient (b_term) in m^2/kg")                                      \
    X(og, Double, 0.0, "Outgassing parameter or thrust acceleration (og) in km/s^2")                        \
    X(agom, Double, 0.0, "Solar radiation pressure coefficient (agom) in m^2/kg")                           \
    X(elset_num, Int32, 0, "Element set number (elset_num)")                                                \
    X(inc, Double, 0.0, "Orbit inclination (inc) in degrees")                                               \
    X(raan, Double, 0.0, "Right ascension of the ascending node (raan) in degrees")                         \
    X(ecc, Double, 0.0, "Eccentricity (ecc), unitless")                                                     \
    X(aop, Double, 0.0, "Argument of perigee (aop) in degrees")                                             \
    X(ma, Double, 0.0, "Mean anomaly (ma) in degrees")                                                      \
    X(mm, Double, 0.0,                                                                                      \
      "Mean motion (mm) in rev/day: Kozai mean motion for ephemeris type 0, "                               \
      "Brouwer mean motion for ephemeris type 2")                                                           \
    X(rev_num, Int32, 0, "Revolution number at epoch (rev_num)")

// The object header comes first, then one member per row. With no Instance rows, nothing has to be
// imported before instances are made.
struct TleSpObject {
    PyObject_HEAD
    TLE_SP_FIELDS(KVTK_FIELD_MEMBER)
};
