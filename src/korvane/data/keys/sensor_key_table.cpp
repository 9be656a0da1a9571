// korvane.data.keys.sensor_key_table: SenKeyList, key values the library fills or reads
// in place, turned into SenKey objects on request.
#include "sensor_key_table.hpp"
#include "sensor_key.hpp"
#include "_key_list.hpp"
#include "kvtk/module.hpp"

namespace {

using Keys = korvane::ListKeys<SenKeyObject>;

// The element is int32_t, matching SenKeyObject::key and the header's to_ptr. The observation and
// satellite lists use int64_t.
struct Decl : kvtk::ListDefaults {
    using Object = SenKeyListObject;
    using VTab = SenKeyListVTab;
    using Element = int32_t;
    static constexpr const char *cls = "korvane.data.keys.sensor_key_table.SenKeyList";
    static constexpr const char *doc =
        "List of sensor keys\n"
        "\n"
        "Used in:\n"
        "    SensorService\n";
    // Name of the Python list attribute that slot 1 fills with SenKey objects, in value order.
    static constexpr const char *list_name = "sensor_keys";
    static constexpr const char *list_doc = "The list of SenKey objects";
    static constexpr auto to_ptr = &VTab::to_ptr;
    static constexpr auto build = &VTab::_build_sensor_keys;
    // Builds the SenKey for index i of view v through ListKeys, using the class imported in
    // exec_module.
    static PyObject *make(const kvtk::View &v, Py_ssize_t i) { return Keys::make(v, i); }
};

bool exec_module(PyObject *m) {
    // SenKey is imported first. If the import fails, the list class is never readied.
    return Keys::import("korvane.data.keys.sensor_key", "SenKey") && kvtk::ListRecord<Decl>::ready(m);
}

} // namespace

KVTK_MODULE(sensor_key_table, "korvane.data.keys", exec_module)
