// ObsOpsService: the shared front of the observation-operations library.
#include "kvtk/front.hpp"
#include "_observation_ops_core.hpp"

KVTK_FRONT_MODULE(observation_ops_front, "korvane.services", ObsOpsService,
                  {"korvane.wrappers.observation_ops_binding", "ObsOpsWrapper", sizeof(ObsOpsWrapperObject)},
                  {"korvane.services._observation_ops_core", "_ObsOpsService", sizeof(_ObsOpsServiceObject)})
