// korvane.data.sat.sp_sat_data: the class SpSatData.
#include "korvane/data/sat/sp_sat_data.hpp"

KORVANE_AREA_RECORD_MODULE(sp_sat_data, SpSatData, "The data of a satellite loaded in the special-perturbations area.")
