// LLH: a geodetic point held in a geomkit Vector3's three doubles, in this
// order: geodetic latitude (degrees north), longitude (degrees east), height
// (km).  LLH adds no field and its method table is Vector3's, entry for
// entry, with its own to_ptr (the address of the latitude).
#pragma once
#include "geomkit/vector3.hpp"
#include "kvtk/typeimport.hpp"

using LLHObject = Vector3Object;
using LLHVTab = Vector3VTab;

enum LLHIndex { kLLHLatitude = 0, kLLHLongitude = 1, kLLHHeight = 2 };

namespace korvane {

// Imports LLH by class (size and method table) into `*cls`, which owns it.
inline bool import_llh(PyTypeObject **cls) {
    LLHVTab *vtab = nullptr;
    PyTypeObject *t = kvtk::import_class("korvane.data.geodetic_point", "LLH", sizeof(LLHObject), &vtab);
    if (!t) return false;
    Py_XSETREF(*cls, t);
    return true;
}

} // namespace korvane
