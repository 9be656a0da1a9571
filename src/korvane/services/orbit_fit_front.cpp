// BatchDCService: the shared front of the batch differential correction library.
#include "kvtk/front.hpp"
#include "_orbit_fit_core.hpp"

KVTK_FRONT_MODULE(orbit_fit_front, "korvane.services", BatchDCService,
                  {"korvane.wrappers.orbit_fit_binding", "BatchDCWrapper", sizeof(BatchDCWrapperObject)},
                  {"korvane.services._orbit_fit_core", "_BatchDCService", sizeof(_BatchDCServiceObject)})
