// korvane.data.keys.sensor_key: SenKey, the key of a loaded sensor.
#include "sensor_key.hpp"
#include "_key_class.hpp"

namespace {

// SenKey uses only the common key declaration. Unlike SatKey, it has no extra fields, properties
// or slots.
struct Decl : korvane::KeyDefaults {
    using Object = SenKeyObject;
    using VTab = SenKeyVTab;
    static constexpr const char *cls = "korvane.data.keys.sensor_key.SenKey";
    // The key is int32 here, matching SenKeyObject::key and its set_key_and_verify. The other key
    // classes hold int64.
    static constexpr const char *key_doc = "The library key for this SenKey as an int32, the sensor number";
    static constexpr const char *doc =
        "Sensor key used to locate a loaded sensor\n"
        "\n"
        "TODO: give the definition of the sensor key\n"
        "TODO: break the sensor key up to pull out further information\n"
        "\n"
        "Used in:\n"
        "    LamodService\n"
        "    SensorService\n";
};

// Builds SenKey through the shared key class template with the defaults alone.
bool exec_module(PyObject *m) { return korvane::KeyClass<Decl>::exec_module(m); }

} // namespace

KVTK_MODULE(sensor_key, "korvane.data.keys", exec_module)
