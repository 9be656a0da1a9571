// TimeFuncService: the shared front of the time-function library.
#include "kvtk/front.hpp"
#include "_timekeeping_core.hpp"

KVTK_FRONT_MODULE(timekeeping_front, "korvane.services", TimeFuncService,
                  {"korvane.wrappers.timekeeping_binding", "TimeFuncWrapper", sizeof(TimeFuncWrapperObject)},
                  {"korvane.services._timekeeping_core", "_TimeFuncService", sizeof(_TimeFuncServiceObject)})
