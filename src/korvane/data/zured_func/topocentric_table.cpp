// korvane.data.zured_func.topocentric_table: an array record of ten doubles
// that pickles.
#include "topocentric_table.hpp"
#include "kvtk/arrayrecord.hpp"
#include "kvtk/module.hpp"

namespace {

// Sets neither values_from_arguments nor pickles, so both come from ArrayDefaults.
struct Decl : kvtk::ArrayDefaults {
    using Object = TopocentricComponentsArrayObject;
    using VTab = TopocentricComponentsArrayVTab;
    static constexpr auto array = &Object::_topocentric_table;
    static constexpr const char *array_name = "_topocentric_table";
    static constexpr const char *cls = "korvane.data.zured_func.topocentric_table.TopocentricComponentsArray";
    static constexpr const char *title = "Topocentric Components Array";
    // Ten entries in the index order of _topocentric_table[10]. The five positions ra, dec, az, el
    // and rng sit at 0 to 4, and their rates follow in the same order at 5 to 9. The order differs
    // from RngAzElArray: rng is index 4 here but 0 there, and rng_rate is index 9 here but 3
    // there, so code reading both buffers cannot share offsets.
    static constexpr kvtk::ArrayElement elements[] = {
        {"ra", "Right Ascension", "degree", "Right Ascension in degrees"},
        {"dec", "Declination", "degree", "Declination in degrees"},
        {"az", "Azimuth", "degree", "Azimuth in degrees"},
        {"el", "Elevation", "degree", "Elevation in degrees"},
        {"rng", "Range", "km", "Range in km"},
        {"ra_rate", "Right Ascension Rate", "degree/s", "Right Ascension Rate in degrees/s"},
        {"dec_rate", "Declination Rate", "degree/s", "Declination Rate in degrees/s"},
        {"az_rate", "Azimuth Rate", "degree/s", "Azimuth Rate in degrees/s"},
        {"el_rate", "Elevation Rate", "degree/s", "Elevation Rate in degrees/s"},
        {"rng_rate", "Range Rate", "km/s", "Range Rate in km/s"},
    };
    static constexpr const char *used_in[] = {"ZuredFuncService.ECIToTopoComps"};
};

bool exec_module(PyObject *m) { return kvtk::ArrayRecord<Decl>::ready(m); }

} // namespace

KVTK_MODULE(topocentric_table, "korvane.data.zured_func", exec_module)
