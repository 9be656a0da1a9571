// korvane.data.elements.frame_state: the value record of one satellite state
// and the four classes that name its reference frame.
#include "korvane/data/elements/frame_state.hpp"
#include "korvane/data/_geomkit.hpp"
#include "kvtk/doc.hpp"
#include "kvtk/module.hpp"
#include "kvtk/valuerecord.hpp"

namespace {

// The fields reach this through &vector3_class, so it needs to be set only by the end of
// exec_module, when import_all fills it.
PyTypeObject *vector3_class = nullptr;  // owned: what pos and vel hold

using R = kvtk::ValueRecord<_ZuredStateObject>;
// Field definitions built from ZURED_STATE_FIELDS: time as a double starting at 0.0, pos and vel
// as instances of the imported Vector3 class.
constexpr auto fields = KVTK_FIELD_DEFS(_ZuredStateObject, ZURED_STATE_FIELDS);

PyTypeObject eci_j2k = kvtk::blank_type(), eci_date = kvtk::blank_type(), efg = kvtk::blank_type(),
             ecr = kvtk::blank_type();

constexpr const char *kStateDoc =
    DOC_HEAD("_ZuredState", "A base class for different satellite state data.")
    DOC_PARAMS("time: double = 0.0, pos: Vector3 = Vector3(), vel: Vector3 = Vector3()")
    DOC_ITEM("time", "double, optional", "The time in DS1950 UTC to associate with the state vectors.")
    DOC_ITEM("pos", "Vector3, optional", "The position in km of the satellite within a coordinate frame.")
    DOC_ITEM("vel", "Vector3, optional", "The velocity of the satellite within a coordinate frame.");

bool exec_module(PyObject *m) {
    const char *base = "korvane.data.elements.frame_state.";
    // These strings are static so that the c_str() names given to the types stay valid after
    // exec_module returns.
    static std::string j2k = std::string(base) + "ECI_J2K", date = std::string(base) + "ECI_Date",
                       efg_name = std::string(base) + "EFG", ecr_name = std::string(base) + "ECR";
    // The base is readied first, since each frame class is made from it. Importing the vector
    // package comes last and fails the module if any of its nine classes is missing.
    return R::ready<fields>(m, "korvane.data.elements.frame_state._ZuredState", kStateDoc) &&
           R::ready_subclass(eci_j2k, m, j2k.c_str(),
                             DOC_HEAD("ECI_J2K", "A satellite state in the ECI coordinate frame of J2K.")) &&
           R::ready_subclass(eci_date, m, date.c_str(),
                             DOC_HEAD("ECI_Date", "A satellite state in the ECI coordinate frame of TEME of Date.")) &&
           R::ready_subclass(efg, m, efg_name.c_str(),
                             DOC_HEAD("EFG", "A satellite state in the EFG coordinate frame.")) &&
           R::ready_subclass(ecr, m, ecr_name.c_str(),
                             DOC_HEAD("ECR", "A satellite state in the ECR coordinate frame.")) &&
           korvane::geomkit_classes::import_all(&vector3_class);
}

} // namespace

KVTK_MODULE(frame_state, "korvane.data.elements", exec_module)
