// korvane.data.sat.sp_vec: the class SpVec.
#include "korvane/data/sat/sp_vec.hpp"

KORVANE_AREA_RECORD_MODULE(sp_vec, SpVec, "An SP state vector of the state-vector area.")
