// ComboService: the shared front of the collision library.
#include "korvane/services/_area_front.hpp"

using namespace korvane::imports;

KORVANE_AREA_FRONT(conjunction, ComboService, Combo,
                   number_array, satellite_keys, double_buffers, vector_classes, covariance_records, collisions)
