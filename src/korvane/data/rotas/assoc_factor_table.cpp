// korvane.data.rotas.assoc_factor_table: a data buffer of twelve int32
// multipliers; no property per element, no pickling.
#include "assoc_factor_table.hpp"
#include "kvtk/module.hpp"

namespace {

KORVANE_DATA_BUFFER_AS(Decl, int32_t, 12, "korvane.data.rotas.assoc_factor_table.AssociationMultiplierArray",
                       "Association Multiplier Array", "Array of 12 integers", "assocation_multiplier",
                       "Array of 12 integers",
                       static constexpr const char *used_in[] = {"RotasService.RotasGetAssocMultipliers",
                                                                 "RotasService.RotasSetAssocMultipliers"};)

bool exec_module(PyObject *m) { return kvtk::ArrayRecord<Decl>::ready(m); }

} // namespace

KVTK_MODULE(assoc_factor_table, "korvane.data.rotas", exec_module)
