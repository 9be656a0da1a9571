// LamodService: the shared front of the look-angle library.
#include "kvtk/front.hpp"
#include "_lookangle_core.hpp"

KVTK_FRONT_MODULE(lookangle_front, "korvane.services", LamodService,
                  {"korvane.wrappers.lookangle_binding", "LamodWrapper", sizeof(LamodWrapperObject)},
                  {"korvane.services._lookangle_core", "_LamodService", sizeof(_LamodServiceObject)})
