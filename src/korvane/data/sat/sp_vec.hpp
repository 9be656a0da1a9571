// SpVec (korvane.data.sat.sp_vec): no fields, no method table.
#pragma once
#include "korvane/data/sat/_area_record.hpp"

KORVANE_AREA_RECORD(SpVec)
