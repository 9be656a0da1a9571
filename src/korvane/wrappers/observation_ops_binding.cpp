/*
 * Defines the korvane.wrappers module for ObsOpsWrapper from the header's OBSOPS_EXPORTS table.
 */
#include "observation_ops_binding.hpp"

KVTK_BINDING_MODULE(observation_ops_binding, "korvane.wrappers", ObsOpsWrapper, "ObsOps", OBSOPS_EXPORTS)
