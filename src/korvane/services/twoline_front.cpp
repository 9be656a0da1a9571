// TleService: the shared front of the two-line element set library.
#include "korvane/services/_area_front.hpp"

using namespace korvane::imports;

KORVANE_AREA_FRONT(twoline, TleService, Tle, satellite_keys, sat_key_list, tle_gp, tle_sp)
