// Readying extension classes.  Every korvane extension class is readied
// through ready_type, so that what the toolkit adds to a class once readied
// (its method objects) is done in one place.
#pragma once
#include "core.hpp"

namespace kvtk {

inline bool ready_type(PyTypeObject *type) { return PyType_Ready(type) == 0; }

} // namespace kvtk
