// korvane.data.sat.twoline_general: TleGp, a value record.
#include "korvane/data/sat/twoline_general.hpp"
#include "kvtk/module.hpp"
#include "kvtk/valuerecord.hpp"

namespace {

using R = kvtk::ValueRecord<TleGpObject>;
constexpr auto fields = KVTK_FIELD_DEFS(TleGpObject, TLE_GP_FIELDS);

bool exec_module(PyObject *m) {
    // There are no Instance rows, so nothing is imported. The docstring is a plain literal rather
    // than DOC_HEAD, with the title on its first line.
    return R::ready<fields>(m, "korvane.data.sat.twoline_general.TleGp",
                            "TleGp\n\n"
                            "General perturbations two-line element data, corresponding to the GP element set's\n"
                            "line-1 and line-2 cards.  Every field is an optional constructor argument, by position\n"
                            "in field order or by keyword; the record is read-only.\n");
}

} // namespace

// The module name twoline_general must match the segment in the class name above.
KVTK_MODULE(twoline_general, "korvane.data.sat", exec_module)
