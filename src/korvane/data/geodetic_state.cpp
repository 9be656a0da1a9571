// korvane.data.geodetic_state: PosVelLLH, an array record of nine doubles.
#include "korvane/data/geodetic_state.hpp"
#include "kvtk/arrayrecord.hpp"
#include "kvtk/module.hpp"

namespace {

// The declaration ArrayRecord reads to build PosVelLLH: which array member holds the values, and
// the name and docs of each value.
struct Decl : kvtk::ArrayDefaults {
    using Object = PosVelLLHObject;
    using VTab = PosVelLLHVTab;
    // Member pointer to the nine doubles inside the object; slot 0, to_ptr, returns its first
    // element.
    static constexpr auto array = &Object::_geodetic_state_array;
    static constexpr const char *array_name = "_geodetic_state_array";
    static constexpr const char *cls = "korvane.data.geodetic_state.PosVelLLH";
    static constexpr const char *title = "Position Velocity Latitude Longitude Height";
    // Nine entries, one per double, in array order: positions 0 to 2, velocities 3 to 5, lat 6,
    // lon 7, height 8. Reordering them would mislabel the values.
    static constexpr kvtk::ArrayElement elements[] = {
        {"pos_x", "Position X (pos_x)", "km", "Position X (pos_x) units: km"},
        {"pos_y", "Position Y (pos_y)", "km", "Position Y (pos_y) units: km"},
        {"pos_z", "Position Z (pos_z)", "km", "Position Z (pos_z) units: km"},
        {"vel_x", "Velocity X (vel_x)", "km/s?", "Velocity X (vel_x)  units: km/s?"},
        {"vel_y", "Velocity Y (vel_y)", "km/s?", "Velocity Y (vel_y) units: km/s?"},
        {"vel_z", "Velocity Z (vel_z)", "km/s?", "Velocity Z (vel_z) units: km/s?"},
        {"lat", "Geodetic North Latitude (lat)", "degrees north", "Geodetic North Latitude (lat) units: degrees north"},
        {"lon", "Geodetic East Longitude (lon)", "degrees east", "Geodetic East Longitude (lon) units: degrees east"},
        {"height", "Geodetic Height (height)", "km from geoid", "Geodetic Height (height) units: km from geoid"},
    };
    // Callers named in the class documentation.
    static constexpr const char *used_in[] = {"LamodService().LamodComputeLookAngle",
                                              "RotasService().RotasComputeObsResiduals",
                                              "RotasService().RotasComputeTrackResiduals"};
};

// Builds and adds the single class; false on any failure.
bool exec_module(PyObject *m) { return kvtk::ArrayRecord<Decl>::ready(m); }

} // namespace

KVTK_MODULE(geodetic_state, "korvane.data", exec_module)
