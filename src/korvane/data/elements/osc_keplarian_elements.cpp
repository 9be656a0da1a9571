// korvane.data.elements.osc_keplarian_elements: the class OscKeplarianElements.
#include "korvane/data/elements/osc_keplarian_elements.hpp"
#include "kvtk/module.hpp"
#include "kvtk/plainclass.hpp"

// Registers OscKeplarianElements in module osc_keplarian_elements, with this one-line docstring as
// its class documentation.
KORVANE_ELEMENT_RECORD_MODULE(osc_keplarian_elements, OscKeplarianElements, "Osculating Keplerian elements: an epoch and six element values.")
