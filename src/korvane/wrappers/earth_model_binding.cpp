/*
 * Defines the korvane.wrappers module for EnvConstWrapper from the header's ENVCONST_EXPORTS
 * table.
 */
#include "earth_model_binding.hpp"

KVTK_BINDING_MODULE(earth_model_binding, "korvane.wrappers", EnvConstWrapper, "EnvConst", ENVCONST_EXPORTS)
