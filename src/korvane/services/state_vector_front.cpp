// SpVecService: the shared front of the state-vector library.
#include "korvane/services/_area_front.hpp"

using namespace korvane::imports;

KORVANE_AREA_FRONT(state_vector, SpVecService, SpVec, satellite_keys, sat_key_list, vector_classes, sp_vec)
