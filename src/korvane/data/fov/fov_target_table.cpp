// korvane.data.fov.fov_target_table: field-of-view target rows the library
// fills in place, and the target objects built from them.
#include "fov_target_table.hpp"
#include "kvtk/module.hpp"

namespace {

// One FovTarget object per 9-double row; each field names a column of that row.
struct Target {
    using Object = FovTargetObject;
    static constexpr const char *cls = "korvane.data.fov.fov_target_table.FovTarget";
    static constexpr const char *doc =
        "Fov Target Array\n"
        "\n"
        "Used in:\n"
        "    fov_target_table.FovTargetList\n";
    // Each entry pairs an object member (by offsetof) with a row column. Columns 5 to 7 are
    // skipped, so size reads value 8 of its row.
    static constexpr kvtk::RowField fields[] = {
        {"id", offsetof(Object, id), kFovId, "Elset# | Target ID"},
        {"type", offsetof(Object, type), kFovType, "1=ELSET | 2=AZEL | 3=RADEC"},
        {"elem1", offsetof(Object, elem1), kFovElem1, "az (deg) | RA (deg)"},
        {"elem2", offsetof(Object, elem2), kFovElem2, "el (deg) | Dec (deg)"},
        {"elem3", offsetof(Object, elem3), kFovElem3, "equinox indicator"},
        {"size", offsetof(Object, size), kFovSize, "size of array"},
    };
};

struct List : kvtk::ListDefaults {
    using Object = FovTargetListObject;
    using VTab = FovTargetListVTab;
    using Element = double;
    using Row = Target;
    // The list always holds exactly 128 rows; it never grows or shrinks.
    static constexpr Py_ssize_t fixed_rows = kFovTargetRows;
    static constexpr const char *cls = "korvane.data.fov.fov_target_table.FovTargetList";
    static constexpr const char *doc =
        "Array of target records\n"
        "\n"
        "Used in:\n"
        "    FovService.FovGetDataFrInputFiles\n";
    static constexpr const char *list_name = "fov_target";
    static constexpr const char *list_doc = "List of Fov Targets";
    // Both slots come from the method table, which lists _build_fov_target in slot 0 and to_ptr in
    // slot 1.
    static constexpr auto to_ptr = &VTab::to_ptr;
    static constexpr auto build = &VTab::_build_fov_target;
};

// The row class is readied before the list, since the list builds one FovTarget per row. If the
// row class fails, && skips the list.
bool exec_module(PyObject *m) { return kvtk::RowClass<Target>::ready(m) && kvtk::ListRecord<List>::ready(m); }

} // namespace

KVTK_MODULE(fov_target_table, "korvane.data.fov", exec_module)
