// EnvConstService: the shared front of the environment-constants library.
#include "kvtk/front.hpp"
#include "_earth_model_core.hpp"

KVTK_FRONT_MODULE(earth_model_front, "korvane.services", EnvConstService,
                  {"korvane.wrappers.earth_model_binding", "EnvConstWrapper", sizeof(EnvConstWrapperObject)},
                  {"korvane.services._earth_model_core", "_EnvConstService", sizeof(_EnvConstServiceObject)})
