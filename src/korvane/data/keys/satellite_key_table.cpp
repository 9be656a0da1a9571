// korvane.data.keys.satellite_key_table: SatKeyList, key values the library fills or reads
// in place, turned into SatKey objects on request.
#include "satellite_key_table.hpp"
#include "satellite_key.hpp"
#include "_key_list.hpp"
#include "kvtk/module.hpp"

namespace {

using Keys = korvane::ListKeys<SatKeyObject>;

// Declares the list for kvtk::ListRecord with int64 elements. to_ptr and build come from the
// header's slots, and make builds one SatKey per stored value.
struct Decl : kvtk::ListDefaults {
    using Object = SatKeyListObject;
    using VTab = SatKeyListVTab;
    using Element = int64_t;
    static constexpr const char *cls = "korvane.data.keys.satellite_key_table.SatKeyList";
    static constexpr const char *doc =
        "List of satellite keys\n"
        "\n"
        "Used in:\n"
        "    ExtEphemService\n"
        "    SatStateService\n"
        "    SpVecService\n"
        "    TleService\n"
        "    VcmService\n";
    // Name of the Python list attribute that slot 1 fills, in value order.
    static constexpr const char *list_name = "satellite_keys";
    static constexpr const char *list_doc = "The list of SatKey objects";
    static constexpr auto to_ptr = &VTab::to_ptr;
    static constexpr auto build = &VTab::_build_satellite_keys;
    // Builds the SatKey for index i of view v through ListKeys. This relies on SatKey having been
    // imported in exec_module.
    static PyObject *make(const kvtk::View &v, Py_ssize_t i) { return Keys::make(v, i); }
};

bool exec_module(PyObject *m) {
    // SatKey must be imported before the list is readied. The && skips readying when the import
    // fails.
    return Keys::import("korvane.data.keys.satellite_key", "SatKey") && kvtk::ListRecord<Decl>::ready(m);
}

} // namespace

KVTK_MODULE(satellite_key_table, "korvane.data.keys", exec_module)
