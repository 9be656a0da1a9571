// SatStateService: the shared front of the satellite-state library.
#include "korvane/services/_area_front.hpp"

using namespace korvane::imports;

KORVANE_AREA_FRONT(satellite_state, SatStateService, SatState,
                   satellite_keys, sat_key_list, vector_classes, llh, double_buffers, covariance_records, sat_data,
                   sat_state_prop_data)
