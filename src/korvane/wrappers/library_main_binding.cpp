/*
 * Defines the korvane.wrappers module for DllMainWrapper from the header's DLLMAIN_EXPORTS table.
 */
#include "library_main_binding.hpp"

KVTK_BINDING_MODULE(library_main_binding, "korvane.wrappers", DllMainWrapper, "DllMain", DLLMAIN_EXPORTS)
