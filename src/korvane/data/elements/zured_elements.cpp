// korvane.data.elements.zured_elements: the class _ZuredElements, an epoch and
// six element values.  Its allocation accepts any arguments and ignores
// them; everything starts at zero.
#include "korvane/data/elements/zured_elements.hpp"
#include "kvtk/module.hpp"
#include "kvtk/plainclass.hpp"

namespace {

using C = kvtk::PlainClass<_ZuredElementsObject, _ZuredElementsVTab>;

double *to_ptr(_ZuredElementsObject *self) { return self->_elements; }

bool exec_module(PyObject *m) {
    C::vtab.to_ptr = &to_ptr;
    return C::ready(m, "korvane.data.elements.zured_elements._ZuredElements", "_ZuredElements",
                    "Orbital elements: an epoch and six element values.", nullptr, nullptr);
}

} // namespace

KVTK_MODULE(zured_elements, "korvane.data.elements", exec_module)
