// SatData (korvane.data.sat.sat_data): no fields, no method table.
#pragma once
#include "korvane/data/sat/_area_record.hpp"

KORVANE_AREA_RECORD(SatData)
