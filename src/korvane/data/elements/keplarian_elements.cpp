// korvane.data.elements.keplarian_elements: the class KeplarianElements, the
// storage of Keplerian element records.  Its allocation accepts any
// arguments and ignores them, so that a subclass's constructor decides
// what they mean; everything starts at zero.
#include "korvane/data/elements/keplarian_elements.hpp"
#include "kvtk/module.hpp"
#include "kvtk/plainclass.hpp"

namespace {

using C = kvtk::PlainClass<KeplarianElementsObject, KeplarianElementsVTab>;

double *to_ptr(KeplarianElementsObject *self) { return self->_elements; }

bool exec_module(PyObject *m) {
    C::vtab.to_ptr = &to_ptr;
    return C::ready(m, "korvane.data.elements.keplarian_elements.KeplarianElements", "KeplarianElements",
                    "Keplerian orbital elements: an epoch and six element values.", nullptr, nullptr);
}

} // namespace

KVTK_MODULE(keplarian_elements, "korvane.data.elements", exec_module)
