// korvane.data.rotas.assoc_factor_table: twelve int32 multipliers inside the
// object, shown whole through a view; no property per element, no pickling.
#include "assoc_factor_table.hpp"
#include "kvtk/arrayrecord.hpp"
#include "kvtk/module.hpp"

namespace {

struct Decl : kvtk::ArrayDefaults {
    using Object = AssociationMultiplierArrayObject;
    using VTab = AssociationMultiplierArrayVTab;
    static constexpr auto array = &Object::_multiplier_array;
    static constexpr const char *array_name = "_multiplier_array";
    static constexpr const char *cls = "korvane.data.rotas.assoc_factor_table.AssociationMultiplierArray";
    static constexpr const char *title = "Association Multiplier Array";
    static constexpr const char *description = "Array of 12 integers";
    static constexpr auto view = &Object::_multiplier_view;
    static constexpr const char *view_property = "assocation_multiplier";
    static constexpr const char *view_doc = "Array of 12 integers";
    static constexpr const char *used_in[] = {"RotasService.RotasGetAssocMultipliers",
                                              "RotasService.RotasSetAssocMultipliers"};
    static constexpr bool pickles = false;
};

bool exec_module(PyObject *m) { return kvtk::ArrayRecord<Decl>::ready(m); }

} // namespace

KVTK_MODULE(assoc_factor_table, "korvane.data.rotas", exec_module)
