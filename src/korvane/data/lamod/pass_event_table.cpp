// korvane.data.lamod.pass_event_table: the rows of passes the library writes
// in place, and the pass objects built from them.
#include "pass_event_table.hpp"
#include "kvtk/module.hpp"

namespace {

// The row class: one RiseCulmSetTime object copies one three-double row of the list into its own
// three fields.
struct Pass {
    using Object = RiseCulmSetTimeObject;
    static constexpr const char *cls = "korvane.data.lamod.pass_event_table.RiseCulmSetTime";
    static constexpr const char *doc =
        "Rise Culmination Set Time\n"
        "\n"
        "Used in:\n"
        "    pass_event_table.RiseCulmSetList\n";
    // The third value is the column within a row: rise 0, culmination 1, set 2. These match the
    // row_width of 3 declared in the header.
    static constexpr kvtk::RowField fields[] = {
        {"rise_tai", offsetof(Object, rise_tai), 0, "Rise time in DS1950 TAI"},
        {"culm_tai", offsetof(Object, culm_tai), 1, "Culmination time in DS1950 TAI"},
        {"set_tai", offsetof(Object, set_tai), 2, "Set time in DS1950 TAI"},
    };
};

// The list class: rows of doubles built into Pass objects. Slot 0 gives the row storage and slot 1
// builds rise_culm_set_times, in the vtable's order.
struct List : kvtk::ListDefaults {
    using Object = RiseCulmSetListObject;
    using VTab = RiseCulmSetListVTab;
    using Element = double;
    using Row = Pass;
    static constexpr const char *cls = "korvane.data.lamod.pass_event_table.RiseCulmSetList";
    static constexpr const char *doc =
        "List of rise/culmination/set times in days since 1950 TAI of the possible passes\n"
        "\n"
        "Used in:\n"
        "    LamodService.LamodGetRiseCulmSetTimes\n";
    static constexpr const char *list_name = "rise_culm_set_times";
    static constexpr const char *list_doc = "List of RiseCulmSetTime Objects";
    static constexpr auto to_ptr = &VTab::to_ptr;
    static constexpr auto build = &VTab::_build_rise_culm_set_times;
};

// The row class is readied before the list that builds its instances; && stops at the first
// failure.
bool exec_module(PyObject *m) { return kvtk::RowClass<Pass>::ready(m) && kvtk::ListRecord<List>::ready(m); }

} // namespace

KVTK_MODULE(pass_event_table, "korvane.data.lamod", exec_module)
