// korvane.data.time.timing_constants: TimeConstants, an array record of five doubles.
#include "korvane/data/time/timing_constants.hpp"
#include "kvtk/arrayrecord.hpp"
#include "kvtk/module.hpp"

namespace {

// Appended by literal concatenation, so the doc for ut1_rate reads "UT1 Rate (ut1_rate) units:
// still to be given".
#define UNIT_OPEN " units: still to be given"

struct Decl : kvtk::ArrayDefaults {
    using Object = TimeConstantsObject;
    using VTab = TimeConstantsVTab;
    // This member pointer reaches the five doubles, and array_name below spells the same member.
    static constexpr auto array = &Object::_timing_constants_array;
    static constexpr const char *array_name = "_timing_constants_array";
    static constexpr const char *cls = "korvane.data.time.timing_constants.TimeConstants";
    static constexpr const char *title = "TimeConstants";
    static constexpr const char *description = "The units of the time constants are still to be given.";
    // Five entries, one per double of _timing_constants_array[5], in index order. tai_minus_utc is
    // index 0 and polar_y is index 4, matching the order that Vcm's timing_constants field
    // documents.
    static constexpr kvtk::ArrayElement elements[] = {
        {"tai_minus_utc", "Tai Minus UTC", "?", "Tai Minus UTC (tai_minus_utc)" UNIT_OPEN},
        {"ut1_minus_utc", "Ut1 Minus UTC", "?", "Ut1 Minus UTC (ut1_minus_utc)" UNIT_OPEN},
        {"ut1_rate", "UT1 Rate", "?", "UT1 Rate (ut1_rate)" UNIT_OPEN},
        {"polar_x", "Polar X", "?", "Polar X (polar_x)" UNIT_OPEN},
        {"polar_y", "Polar Y", "?", "Polar Y (polar_y)" UNIT_OPEN},
    };
    static constexpr const char *used_in[] = {"VcmService"};
};

bool exec_module(PyObject *m) { return kvtk::ArrayRecord<Decl>::ready(m); }

} // namespace

KVTK_MODULE(timing_constants, "korvane.data.time", exec_module)
