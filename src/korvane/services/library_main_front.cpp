// DllMainService: the shared front of the library's main file.
#include "kvtk/front.hpp"
#include "_library_main_core.hpp"

KVTK_FRONT_MODULE_EX(library_main_front, "korvane.services", DllMainService, true,
                  {"korvane.wrappers.library_main_binding", "DllMainWrapper", sizeof(DllMainWrapperObject)},
                  {"korvane.services._library_main_core", "_DllMainService", sizeof(_DllMainServiceObject)})
