// korvane.data.sat.satellite_state_result: SatStatePropData, a value record.
#include "korvane/data/sat/satellite_state_result.hpp"
#include "korvane/data/_geomkit.hpp"
#include "korvane/data/geodetic_point.hpp"
#include "kvtk/doc.hpp"
#include "kvtk/module.hpp"
#include "kvtk/valuerecord.hpp"

namespace {

PyTypeObject *vector3_class = nullptr;  // owned
PyTypeObject *llh_class = nullptr;      // owned

using R = kvtk::ValueRecord<SatStatePropDataObject>;
// Built from SAT_STATE_PROP_DATA_FIELDS. The pos and vel rows hold &vector3_class and the llh row
// holds &llh_class, which are addresses fixed at compile time. The pointers themselves are filled
// by the imports in exec_module.
constexpr auto fields = KVTK_FIELD_DEFS(SatStatePropDataObject, SAT_STATE_PROP_DATA_FIELDS);

bool exec_module(PyObject *m) {
    // The record is registered before its field classes are imported. The chain stops at the first
    // failure, and false fails module initialisation.
    if (!R::ready<fields>(m, "korvane.data.sat.satellite_state_result.SatStatePropData",
                          DOC_HEAD("SatStatePropData", "Satellite state propagation data from the satellite state propagation.")
                            DOC_USED_IN(DOC_USER("SatStateService.SatStateMse") DOC_USER("SatStateService.SatStateDs50UTC"))) ||
        !korvane::geomkit_classes::import_all(&vector3_class))
        return false;
    return korvane::import_llh(&llh_class);
}

} // namespace

KVTK_MODULE(satellite_state_result, "korvane.data.sat", exec_module)
