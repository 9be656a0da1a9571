/*
 * Defines the korvane.wrappers module for SatStateWrapper from the header's SATSTATE_EXPORTS
 * table.
 */
#include "satellite_state_binding.hpp"

KVTK_BINDING_MODULE(satellite_state_binding, "korvane.wrappers", SatStateWrapper, "SatState", SATSTATE_EXPORTS)
