// LLH: a geodetic point held in a geomkit Vector3's three doubles, in this
// order: geodetic latitude (degrees north), longitude (degrees east), height
// (km).  LLH adds no field and its method table is Vector3's, entry for
// entry, with its own to_ptr (the address of the latitude).
#pragma once
#include "geomkit/vector3.hpp"

using LLHObject = Vector3Object;
using LLHVTab = Vector3VTab;

enum LLHIndex { kLLHLatitude = 0, kLLHLongitude = 1, kLLHHeight = 2 };
