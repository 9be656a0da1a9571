// VcmService: the shared front of the covariance-message library.
#include "korvane/services/_area_front.hpp"

using namespace korvane::imports;

KORVANE_AREA_FRONT(covariance_msg, VcmService, Vcm,
                   satellite_keys, sat_key_list, double_buffers, vector_classes, time_constants, vcm)
