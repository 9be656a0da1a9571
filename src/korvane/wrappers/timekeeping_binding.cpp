/*
 * Defines the korvane.wrappers module for TimeFuncWrapper from the header's TIMEFUNC_EXPORTS
 * table.
 */
#include "timekeeping_binding.hpp"

KVTK_BINDING_MODULE(timekeeping_binding, "korvane.wrappers", TimeFuncWrapper, "TimeFunc", TIMEFUNC_EXPORTS)
