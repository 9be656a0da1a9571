// korvane.data.lamod.orbit_sensor_view: a record of two double arrays, each
// with its own slot, two vectors of its own and two int32 fields; no
// pickling.
#include "orbit_sensor_view.hpp"
#include "kvtk/arrayrecord.hpp"
#include "kvtk/module.hpp"

namespace {

// Filled by import_all in exec_module, after the record class is readied. The two Instance fields
// and object_classes hold the address of this pointer, not its value, so they see the class once
// it is imported.
PyTypeObject *vector3 = nullptr;  // owned: geomkit's Vector3, imported when the module loads

// Each text serves both as a field's doc and inside second_description, so the two always read the
// same.
#define BORESIGHT1 "Orbiting sensor boresight vector (U, V, W) for limits interval #1"
#define BORESIGHT2 "Orbiting sensor boresight vector (U, V, W) for limits interval #2"

// The whole declaration of OrbSenViewData as static members, read by kvtk::ArrayRecord<Decl>: two
// double arrays, each with its own vtable slot and element list, plus the object and int32 fields.
struct Decl : kvtk::ArrayDefaults {
    using Object = OrbSenViewDataObject;
    using VTab = OrbSenViewDataVTab;
    // The first array is angles_array, five doubles reached through slot 0, angles_to_ptr.
    static constexpr auto array = &Object::angles_array;
    static constexpr const char *array_name = "angles_array";
    static constexpr auto to_ptr_slot = &VTab::angles_to_ptr;
    static constexpr const char *cls = "korvane.data.lamod.orbit_sensor_view.OrbSenViewData";
    static constexpr const char *title = "Orbiting sensor view data";
    static constexpr const char *description =
        "sun_uv (Vector3, internal data double[3]): unit vector to the sun\n"
        "moon_uv (Vector3, internal data double[3]): unit vector to the moon\n"
        "angles_array (double[5]): array of angles (deg)";
    static constexpr const char *heading = "Angles";
    // One entry per angles_array element, in array order: index 0 is moon_sen_sat and index 4 is
    // solar_aspect_angle. Reordering entries changes which double each name reads.
    static constexpr kvtk::ArrayElement elements[] = {
        {"moon_sen_sat", "moon/sensor/satellite angle", "degree", "moon/sen/sat angle in degrees"},
        {"sun_earth_sat", "sun/earth/satellite angle", "degree", "sun/earth/sat angle in degrees"},
        {"sun_earth_sen", "sun/earth/sensor angle", "degree", "sun/earth/sen angle in degrees"},
        {"sun_sen_sat", "sun/sensor/satellite angle", "degree", "sun/sen/sat angle in degrees"},
        {"solar_aspect_angle", "solar aspect angle", "degree", "solar aspect angle in degrees"},
    };
    // The second array is off_boresight_array, four doubles reached through slot 1,
    // off_boresight_to_ptr.
    static constexpr auto second_array = &Object::off_boresight_array;
    static constexpr auto second_to_ptr_slot = &VTab::off_boresight_to_ptr;
    static constexpr const char *second_description =
        "boresight1 (int): " BORESIGHT1 "\n"
        "boresight2 (int): " BORESIGHT2 "\n"
        "off_boresight_array (double[4]): off-boresight angles (deg)";
    static constexpr const char *second_heading = "Off-boresight angles";
    // One entry per off_boresight_array element, in array order: both azimuths first, then both
    // elevations.
    static constexpr kvtk::ArrayElement second_elements[] = {
        {"boresight_az1", "off-boresight azimuth #1", "degree", "Off-boresight az #1 in degrees"},
        {"boresight_az2", "off-boresight azimuth #2", "degree", "Off-boresight az #2 in degrees"},
        {"boresight_el1", "off-boresight elevation #1", "degree", "Off-boresight el #1 in degrees"},
        {"boresight_el2", "off-boresight elevation #2", "degree", "Off-boresight el #2 in degrees"},
    };
    // The members that are not array elements, located by byte offset within OrbSenViewDataObject.
    static constexpr std::array fields = {
        kvtk::field::Instance::def("sun_uv", offsetof(Object, sun_uv), &vector3, "unit vector to the sun"),
        kvtk::field::Instance::def("moon_uv", offsetof(Object, moon_uv), &vector3, "unit vector to the moon"),
        kvtk::field::Int32::def("boresight1", offsetof(Object, boresight1), 0, BORESIGHT1),
        kvtk::field::Int32::def("boresight2", offsetof(Object, boresight2), 0, BORESIGHT2),
    };
    // The two PyObject * members, in the same order as object_classes below.
    static constexpr PyObject *Object::*objects[] = {&Object::sun_uv, &Object::moon_uv};
    static constexpr const char *used_in[] = {"LamodService.LamodGetOrbSenViewdata"};
    static constexpr bool pickles = false;
    // Thirteen names: the two vectors, the five angles, the two int32 fields and the four
    // off-boresight angles. This interleaves array elements with plain fields, unlike the member
    // layout.
    static constexpr const char *property_order[] = {
        "sun_uv", "moon_uv", "moon_sen_sat", "sun_earth_sat", "sun_earth_sen", "sun_sen_sat", "solar_aspect_angle",
        "boresight1", "boresight2", "boresight_az1", "boresight_az2", "boresight_el1", "boresight_el2"};

    // Two vectors of the record's own: none is shared between records.
    static constexpr PyTypeObject *const *object_classes[] = {&vector3, &vector3};
};

// The class first, then the vector package in its fixed order, Vector3 last.
bool exec_module(PyObject *m) {
    // The && stops at the first failure, so Vector3 is imported only once the record class is
    // ready.
    return kvtk::ArrayRecord<Decl>::ready(m) && korvane::geomkit_classes::import_all(&vector3);
}

} // namespace

// Registers exec_module as the executor of module orbit_sensor_view in package korvane.data.lamod.
KVTK_MODULE(orbit_sensor_view, "korvane.data.lamod", exec_module)
