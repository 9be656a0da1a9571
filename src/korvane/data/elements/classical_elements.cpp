// korvane.data.elements.classical_elements: the class ClassicalElements.
#include "korvane/data/elements/classical_elements.hpp"
#include "kvtk/module.hpp"
#include "kvtk/plainclass.hpp"

// The macro expands to the whole module: a class that starts at zero, whose slot 0 gives the
// address of the six elements.
KORVANE_ELEMENT_RECORD_MODULE(classical_elements, ClassicalElements, "Classical orbital elements: an epoch and six element values.")
