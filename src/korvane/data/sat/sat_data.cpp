// korvane.data.sat.sat_data: the class SatData.
#include "korvane/data/sat/sat_data.hpp"

KORVANE_AREA_RECORD_MODULE(sat_data, SatData, "The data of a satellite loaded in the satellite-state area.")
