// Sgp4PropService: the shared front of the SGP4 propagation library.
#include "korvane/services/_area_front.hpp"

using namespace korvane::imports;

KORVANE_AREA_FRONT(analytic_prop, Sgp4PropService, Sgp4Prop,
                   satellite_keys, vector_classes, llh, element_records, sgp4_prop_data)
