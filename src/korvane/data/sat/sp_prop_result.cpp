// korvane.data.sat.special_prop_result: SpPropData, a value record.
#include "korvane/data/sat/sp_prop_result.hpp"
#include "korvane/data/_geomkit.hpp"
#include "kvtk/doc.hpp"
#include "kvtk/module.hpp"
#include "kvtk/valuerecord.hpp"

namespace {

PyTypeObject *vector3_class = nullptr;  // owned

using R = kvtk::ValueRecord<SpPropDataObject>;
// The two vector rows refer to &vector3_class, which is null until the import in exec_module
// succeeds.
constexpr auto fields = KVTK_FIELD_DEFS(SpPropDataObject, SP_PROP_DATA_FIELDS);

bool exec_module(PyObject *m) {
    // The && runs the Vector3 import only after the record is registered, and a failure in either
    // step returns false.
    return R::ready<fields>(m, "korvane.data.sat.special_prop_result.SpPropData",
                            DOC_HEAD("SpPropData", "Special perturbations propagation data returned from SpPropService.")
                            DOC_USED_IN(DOC_USER("SpPropService"))) &&
           korvane::geomkit_classes::import_all(&vector3_class);
}

} // namespace

// The module is named special_prop_result, not after the file's stem. The class name given to
// R::ready uses the same segment, so the two must change together.
KVTK_MODULE(special_prop_result, "korvane.data.sat", exec_module)
