// korvane.data.lamod.lookangle_record: an array record of six doubles whose
// properties go through its own view, with the look code before the array
// and two state records after it; no pickling.  How a record is built is
// its header's LamodLookShape.
#include "lookangle_record.hpp"
#include "kvtk/arrayrecord.hpp"
#include "kvtk/module.hpp"

namespace {

using korvane::LamodLookShape;

// Adds names and documentation to LamodLookShape. The array, view, the two PosVelLLH objects and
// construct, and so how a record is built, all come from the shape.
struct Decl : LamodLookShape {
    static constexpr const char *array_name = "_look_array";
    static constexpr const char *cls = "korvane.data.lamod.lookangle_record.LamodLook";
    static constexpr const char *title = "The LamodLook containing the LookCode, LookArray, SenElts, and SatElts";
    static constexpr const char *description =
        "look_code (int): 0=valid look; 1=Fail horizon break test; 2=Fail sensor's limit tests\n"
        "look_array (double[6]): look output data: ds50UTC, mse, el (deg), az (deg), range (km), rangeRate (km/s)\n"
        "sen_elts (PosVelLLH, double[9]): sensor's position (1st-3rd), velocity (4th-6th),\n"
        "    latitude, longitude, height (7th-9th element)\n"
        "sat_elts (PosVelLLH, double[9]): satellite's position (1st-3rd), velocity (4th-6th),\n"
        "    latitude, longitude, height (7th-9th element)";
    static constexpr const char *heading = "LookArray Data";
    // Six elements in _look_array order, from time_utc at index 0 to rng_rate at index 5.
    static constexpr kvtk::ArrayElement elements[] = {
        {"time_utc", "Days Since 1950 UTC (time_utc)", "days", "Days Since 1950 UTC (time_utc) in days"},
        {"time_mse", "Minutes Since Epoch (time_mse)", "minutes", "Minutes Since Epoch (time_mse) in minutes"},
        {"el", "Elevation (el)", "degree", "Elevation (el) in degrees"},
        {"az", "Azimuth (az)", "degree", "Azimuth (az) in degrees"},
        {"rng", "Range (rng)", "km", "Range (rng) in km"},
        {"rng_rate", "Range Rate (rng_rate)", "km/sec", "Range Rate (rng_rate) in km/sec"},
    };
    // With this set, the element properties go through _look_view, which the shape lays over
    // _look_array. Elements and look_array therefore show the same six doubles.
    static constexpr bool elements_through_view = true;
    static constexpr const char *view_property = "look_array";
    static constexpr const char *view_doc =
        "look output data: ds50UTC, mse, el (deg), az (deg), range (km), rangeRate (km/s)";
    // Fields readable from Python but not settable: look_code, which is -1 until the library
    // writes it, and the two PosVelLLH instances, whose type comes from states.
    static constexpr std::array read_only_fields = {
        kvtk::field::Int32::def("look_code", offsetof(Object, look_code), -1,
                                 "look_code: 0=valid look; 1=Fail horizon break test; 2=Fail sensor's limit tests"),
        kvtk::field::Instance::def("sen_elts", offsetof(Object, sen_elts), &states.type,
                                    "sensor's PosVelLLH position, velocity, llh"),
        kvtk::field::Instance::def("sat_elts", offsetof(Object, sat_elts), &states.type,
                                    "satellite's PosVelLLH position, velocity, llh"),
    };
    static constexpr const char *used_in[] = {"LamodService.LamodComputeLookAngle"};
    static constexpr bool pickles = false;
    // Listing order: look_code, the view and its six elements in array order, then the two states.
    static constexpr const char *property_order[] = {"look_code", "look_array", "time_utc", "time_mse", "el",
                                                     "az", "rng", "rng_rate", "sen_elts", "sat_elts"};
};

bool exec_module(PyObject *m) {
    // PosVelLLH must be loaded into LamodLookShape::states before readying, because the sen_elts
    // and sat_elts fields and the two objects made for each record use its class. The && skips
    // readying if the import fails.
    return LamodLookShape::states.import("korvane.data.geodetic_state", "PosVelLLH", sizeof(PosVelLLHObject)) &&
           kvtk::ArrayRecord<Decl>::ready(m);
}

} // namespace

// Registers exec_module as the setup step of lookangle_record in korvane.data.lamod.
KVTK_MODULE(lookangle_record, "korvane.data.lamod", exec_module)
