// korvane.data.sat.covariance_message: Vcm, a value record.
#include "korvane/data/sat/covariance_message.hpp"
#include "korvane/data/_geomkit.hpp"
#include "korvane/data/time/timing_constants.hpp"
#include "kvtk/doc.hpp"
#include "kvtk/module.hpp"
#include "kvtk/valuerecord.hpp"

namespace {

PyTypeObject *vector3_class = nullptr;         // owned
PyTypeObject *time_constants_class = nullptr;  // owned

using R = kvtk::ValueRecord<VcmObject>;
// The Instance rows point at vector3_class and time_constants_class, so both must be declared
// above this line in this namespace.
constexpr auto fields = KVTK_FIELD_DEFS(VcmObject, VCM_FIELDS);

bool exec_module(PyObject *m) {
    if (!R::ready<fields>(m, "korvane.data.sat.covariance_message.Vcm",
                          DOC_HEAD("Vcm", "The vector covariance message, corresponding to the VCM format.  Every field "
                                          "is an optional\nconstructor argument, by position in field order or by keyword; "
                                          "the record is read-only.")
                          DOC_USED_IN(DOC_USER("VcmService"))) ||
        !korvane::geomkit_classes::import_all(&vector3_class))
        return false;
    // import_class takes the module and class name, the object size compiled here from
    // TimeConstantsObject, and a place for the class's method table. Only the returned class
    // pointer decides whether the module succeeds.
    TimeConstantsVTab *vtab = nullptr;
    time_constants_class = kvtk::import_class("korvane.data.time.timing_constants", "TimeConstants",
                                              sizeof(TimeConstantsObject), &vtab);
    return time_constants_class != nullptr;
}

} // namespace

// The module name must match the covariance_message segment of the class name given to R::ready.
KVTK_MODULE(covariance_message, "korvane.data.sat", exec_module)
