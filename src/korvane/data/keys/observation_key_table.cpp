// korvane.data.keys.observation_key_table: ObsKeyList, key values the library fills or reads
// in place, turned into ObsKey objects on request.
#include "observation_key_table.hpp"
#include "observation_key.hpp"
#include "_key_list.hpp"
#include "kvtk/module.hpp"

namespace {

using Keys = korvane::ListKeys<ObsKeyObject>;

// Declares the list for kvtk::ListRecord: int64 elements, the header's to_ptr and build slots, and
// make, which turns one stored value into an ObsKey.
struct Decl : kvtk::ListDefaults {
    using Object = ObsKeyListObject;
    using VTab = ObsKeyListVTab;
    using Element = int64_t;
    static constexpr const char *cls = "korvane.data.keys.observation_key_table.ObsKeyList";
    static constexpr const char *doc =
        "List of observation keys\n"
        "\n"
        "Parameters: (size: int)\n"
        "    size (int):\n"
        "        The size of the list to be created\n"
        "\n"
        "Used in:\n"
        "    ObsOpsService\n"
        "    ObsService\n"
        "    RotasService\n";
    // Name of the Python list attribute that slot 1 fills with ObsKey objects, one for each stored
    // value.
    static constexpr const char *list_name = "observation_keys";
    static constexpr const char *list_doc = "The list of ObsKey objects";
    static constexpr auto to_ptr = &VTab::to_ptr;
    static constexpr auto build = &VTab::_build_observation_keys;
    // Builds the ObsKey for index i of view v through ListKeys. This needs the ObsKey class that
    // exec_module imports.
    static PyObject *make(const kvtk::View &v, Py_ssize_t i) { return Keys::make(v, i); }
};

bool exec_module(PyObject *m) {
    // ObsKey is imported before the list class is readied. If the import fails, the && skips
    // readying and the module setup returns false.
    return Keys::import("korvane.data.keys.observation_key", "ObsKey") && kvtk::ListRecord<Decl>::ready(m);
}

} // namespace

KVTK_MODULE(observation_key_table, "korvane.data.keys", exec_module)
