// korvane.data.zured_func.range_azel_table: an array record of six doubles
// built from its values; it does not pickle.
#include "range_azel_table.hpp"
#include "kvtk/arrayrecord.hpp"
#include "kvtk/module.hpp"

namespace {

struct Decl : kvtk::ArrayDefaults {
    using Object = RngAzElArrayObject;
    using VTab = RngAzElArrayVTab;
    static constexpr auto array = &Object::_range_azel_table;
    static constexpr const char *array_name = "_range_azel_table";
    static constexpr const char *cls = "korvane.data.zured_func.range_azel_table.RngAzElArray";
    static constexpr const char *title = "Range Azimuth Elevation Array";
    // Six entries in the index order of _range_azel_table[6]. rng is index 0, az 1 and el 2,
    // followed by the three rates, with rng_rate at 3 and el_rate at 5.
    static constexpr kvtk::ArrayElement elements[] = {
        {"rng", "range", "km", "Range in km"},
        {"az", "azimuth", "degree", "Azimuth in degrees"},
        {"el", "elevation", "degree", "Elevation in degrees"},
        {"rng_rate", "range rate (rngdot)", "km/s", "Range rate in km/s"},
        {"az_rate", "azimuth rate (azdot)", "degree/s", "Azimuth rate in degrees/s"},
        {"el_rate", "elevation rate (eldot)", "degree/s", "Elevation rate in degrees/s"},
    };
    static constexpr const char *used_in[] = {"ZuredFuncService.RAEToECI"};
    // Overrides ArrayDefaults so that instances take their six values from constructor arguments;
    // topocentric_table.cpp keeps the default.
    static constexpr bool values_from_arguments = true;
    // Set to false, so RngAzElArray does not pickle. timing_constants.cpp and
    // topocentric_table.cpp leave the ArrayDefaults setting in place.
    static constexpr bool pickles = false;
};

bool exec_module(PyObject *m) { return kvtk::ArrayRecord<Decl>::ready(m); }

} // namespace

KVTK_MODULE(range_azel_table, "korvane.data.zured_func", exec_module)
