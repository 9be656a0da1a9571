/*
 * Defines the korvane.wrappers module for LamodWrapper from the header's LAMOD_EXPORTS table.
 */
#include "lookangle_binding.hpp"

KVTK_BINDING_MODULE(lookangle_binding, "korvane.wrappers", LamodWrapper, "Lamod", LAMOD_EXPORTS)
