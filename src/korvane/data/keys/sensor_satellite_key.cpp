// korvane.data.keys.sensor_satellite_key: SenSatKey, the key of a
// sensor-satellite pair set up for look angles.
#include "sensor_satellite_key.hpp"
#include "_key_class.hpp"

namespace {

// SenSatKey uses only the common key declaration: an int64 key, with no extra fields, properties
// or slots.
struct Decl : korvane::KeyDefaults {
    using Object = SenSatKeyObject;
    using VTab = SenSatKeyVTab;
    static constexpr const char *cls = "korvane.data.keys.sensor_satellite_key.SenSatKey";
    // The key is int64, matching SenSatKeyObject::key and the key type of its slot 1.
    static constexpr const char *key_doc = "The library key for this SenSatKey as an int64";
    static constexpr const char *doc =
        "Sensor Satellite key used to locate a sensor satellite pairing\n"
        "\n"
        "TODO: give the definition of the sensor satellite key\n"
        "TODO: break the sensor satellite key up to pull out further information\n"
        "\n"
        "Used in:\n"
        "    LamodService\n";
};

// Builds SenSatKey through the shared key class template with the defaults alone.
bool exec_module(PyObject *m) { return korvane::KeyClass<Decl>::exec_module(m); }

} // namespace

KVTK_MODULE(sensor_satellite_key, "korvane.data.keys", exec_module)
