// EquinoctialElements (korvane.data.elements.equinoctial_elements): an epoch and six element values behind a method table.
#pragma once
#include "korvane/data/elements/_element_record.hpp"

KORVANE_ELEMENT_RECORD(EquinoctialElements)
