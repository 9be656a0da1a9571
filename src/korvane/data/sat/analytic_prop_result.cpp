// korvane.data.sat.analytic_prop_result: Sgp4PropData, a value record.
#include "korvane/data/sat/analytic_prop_result.hpp"
#include "korvane/data/_geomkit.hpp"
#include "korvane/data/geodetic_point.hpp"
#include "kvtk/doc.hpp"
#include "kvtk/module.hpp"
#include "kvtk/valuerecord.hpp"

namespace {

PyTypeObject *vector3_class = nullptr;  // owned
PyTypeObject *llh_class = nullptr;      // owned

using R = kvtk::ValueRecord<Sgp4PropDataObject>;
// Built from the SGP4_PROP_DATA_FIELDS rows. The vector rows hold &vector3_class and the LLH row
// holds &llh_class, which are the addresses of the pointers and not the classes. The table can
// therefore be constant even though exec_module fills both pointers later.
constexpr auto fields = KVTK_FIELD_DEFS(Sgp4PropDataObject, SGP4_PROP_DATA_FIELDS);

bool exec_module(PyObject *m) {
    // The record is registered first, and then the classes its fields hold are imported. The ||
    // chain stops at the first failure, and a false result fails the module's initialisation.
    if (!R::ready<fields>(m, "korvane.data.sat.analytic_prop_result.Sgp4PropData",
                          DOC_HEAD("Sgp4PropData", "Propagation data from SGP4 propagation.")
                            DOC_USED_IN(DOC_USER("Sgp4PropService.Sgp4PropDs50UTC") DOC_USER("Sgp4PropService.Sgp4PropMse"))) ||
        !korvane::geomkit_classes::import_all(&vector3_class))
        return false;
    return korvane::import_llh(&llh_class);
}

} // namespace

KVTK_MODULE(analytic_prop_result, "korvane.data.sat", exec_module)
