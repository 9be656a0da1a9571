/*
 * Defines the korvane.wrappers module for ObsWrapper from the header's OBS_EXPORTS table.
 */
#include "observation_binding.hpp"

KVTK_BINDING_MODULE(observation_binding, "korvane.wrappers", ObsWrapper, "Obs", OBS_EXPORTS)
