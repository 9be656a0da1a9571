// RotasService: the shared front of the observation-association library.
#include "korvane/services/_area_front.hpp"

using namespace korvane::imports;

KORVANE_AREA_FRONT(association, RotasService, Rotas,
                   double_buffers, satellite_keys, obs_key, obs_key_list, pos_vel_llh, association_multipliers)
