// korvane.data.elements.equinoctial_elements: the class EquinoctialElements.
#include "korvane/data/elements/equinoctial_elements.hpp"
#include "kvtk/module.hpp"
#include "kvtk/plainclass.hpp"

// The same macro as the other element records, so the layout and slot 0 match theirs.
KORVANE_ELEMENT_RECORD_MODULE(equinoctial_elements, EquinoctialElements, "Equinoctial elements: an epoch and six element values.")
