// korvane.data.combo.conjunction_table: an array record of four doubles that
// pickles; it holds what the library writes and checks nothing.
#include "conjunction_table.hpp"
#include "kvtk/arrayrecord.hpp"
#include "kvtk/module.hpp"

namespace {

// The four elements are stored in the order listed: square distance, square probability, circle
// distance, circle probability. ArrayRecord builds the class from these fields alone, and nothing
// here checks the values.
struct Decl : kvtk::ArrayDefaults {
    using Object = CollisionArrayObject;
    using VTab = CollisionArrayVTab;
    static constexpr auto array = &Object::_conjunction_table;
    static constexpr const char *array_name = "_conjunction_table";
    static constexpr const char *cls = "korvane.data.combo.conjunction_table.CollisionArray";
    static constexpr const char *title = "Array of Collision Distances and Probability";
    static constexpr kvtk::ArrayElement elements[] = {
        {"distance_square", "normalized distance (n-sigma) to circumscribing square", "km?",
         "normalized distance (n-sigma) to circumscribing square in km?"},
        {"poc_square", "probability of collision of square", "percent?",
         "probability of collision of square as a percent?"},
        {"distance_circle", "Normalized distance (n-sigma) to circumscribing circle", "km?",
         "Normalized distance (n-sigma) to circumscribing circle in km?"},
        {"poc_circle", "probability of collision of circle", "percent?",
         "probability of collision of circle as a percent?"},
    };
    // Names the library call that writes this record.
    static constexpr const char *used_in[] = {"Combo.ComboPOC"};
};

// The module's only class, made by ArrayRecord from Decl.
bool exec_module(PyObject *m) { return kvtk::ArrayRecord<Decl>::ready(m); }

} // namespace

KVTK_MODULE(conjunction_table, "korvane.data.combo", exec_module)
