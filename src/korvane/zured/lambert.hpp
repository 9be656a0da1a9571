// The C functions that korvane.zured.lambert publishes, with the signature
// texts under which they are published; an importer passes the same text to
// kvtk::import_function.
//
// Each solves the zero-revolution Lambert problem from r1 to r2 in `tof`
// seconds around the Earth (mu 398600.4418 km^3/s^2) and returns a new tuple
// (v1, v2) of Vector3, or null with ValueError (or TypeError for an r1 or r2
// that is not a Vector3) set.
#pragma once
#include "geomkit/vector3.hpp"

namespace lambert_api {

constexpr const char *kModule = "korvane.zured.lambert";

// `prograde`: 1 prograde, 0 retrograde.
using OmfesFn = PyObject *(*)(Vector3Object *r1, Vector3Object *r2, double tof, int prograde);
constexpr const char *kOmfesSig = "PyObject *(Vector3Object *, Vector3Object *, double, int)";

// lambert_u and lambert_battin: `prograde` as above; `skip_dispatch` is ignored.
using UFn = PyObject *(*)(Vector3Object *r1, Vector3Object *r2, double tof, int prograde, int skip_dispatch);
constexpr const char *kUSig = "PyObject *(Vector3Object *, Vector3Object *, double, int, int)";
constexpr const char *kBattinSig = kUSig;

} // namespace lambert_api
