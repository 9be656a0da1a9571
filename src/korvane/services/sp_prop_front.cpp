// SpPropService: the shared front of the special-perturbations propagation library.
#include "korvane/services/_area_front.hpp"

using namespace korvane::imports;

KORVANE_AREA_FRONT(special_prop, SpPropService, SpProp,
                   satellite_keys, vector_classes, llh, covariance_records, double_buffers, sp_prop_data,
                   sp_sat_data)
