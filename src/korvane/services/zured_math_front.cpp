// ZuredFuncService: the shared front of the astronomical-function library.
#include "korvane/services/_area_front.hpp"

using namespace korvane::imports;

KORVANE_AREA_FRONT(zured_math, ZuredFuncService, ZuredFunc,
                   element_records, equinoctial_elements, vector_classes, classical_elements, llh, double_buffers,
                   topocentric_components, range_azel, covariance_records)
