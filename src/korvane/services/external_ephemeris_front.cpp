// ExtEphemService: the shared front of the external-ephemeris library.
#include "korvane/services/_area_front.hpp"

using namespace korvane::imports;

KORVANE_AREA_FRONT(external_ephemeris, ExtEphemService, ExtEphem,
                   satellite_keys, sat_key_list, vector_classes, covariance_records, double_buffers)
