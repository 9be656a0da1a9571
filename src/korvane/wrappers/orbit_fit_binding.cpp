/*
 * Defines the korvane.wrappers module for BatchDCWrapper from the header's BATCHDC_EXPORTS table.
 */
#include "orbit_fit_binding.hpp"

KVTK_BINDING_MODULE(orbit_fit_binding, "korvane.wrappers", BatchDCWrapper, "BatchDC", BATCHDC_EXPORTS)
