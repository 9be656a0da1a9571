// korvane.data.sat.twoline_special: TleSp, a value record.
#include "korvane/data/sat/twoline_sp.hpp"
#include "kvtk/module.hpp"
#include "kvtk/valuerecord.hpp"

namespace {

using R = kvtk::ValueRecord<TleSpObject>;
constexpr auto fields = KVTK_FIELD_DEFS(TleSpObject, TLE_SP_FIELDS);

bool exec_module(PyObject *m) {
    // Like TleGp, there are no Instance rows, so registering the record is the whole of the
    // module's initialisation.
    return R::ready<fields>(m, "korvane.data.sat.twoline_special.TleSp",
                            "TleSp\n\n"
                            "Special perturbations two-line element data, corresponding to the SP element set's\n"
                            "line-1 and line-2 cards.  Every field is an optional constructor argument, by position\n"
                            "in field order or by keyword; the record is read-only.\n");
}

} // namespace

// The module is named twoline_special, not after the file's stem twoline_sp. The class name above
// uses the same segment.
KVTK_MODULE(twoline_special, "korvane.data.sat", exec_module)
