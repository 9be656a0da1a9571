// ObsService: the shared front of the observation library.
#include "kvtk/front.hpp"
#include "_observation_core.hpp"

KVTK_FRONT_MODULE(observation_front, "korvane.services", ObsService,
                  {"korvane.wrappers.observation_binding", "ObsWrapper", sizeof(ObsWrapperObject)},
                  {"korvane.services._observation_core", "_ObsService", sizeof(_ObsServiceObject)})
