// AssociationMultiplierArray (korvane.data.rotas.assoc_factor_table): the
// twelve integer association multipliers, in the library's order, inside
// the object behind a view; the library reads or writes them in place
// through slot 0.  The association front imports the class with this
// instance size and method table.
#pragma once
#include "korvane/data/_data_buffer.hpp"

using AssociationMultiplierArrayObject = DataBufferObject<int32_t, 12>;
using AssociationMultiplierArrayVTab = DataBufferVTab<int32_t, 12>;
