// AssociationMultiplierArray (korvane.data.rotas.assoc_factor_table): the
// twelve integer association multipliers, which the library reads or writes
// in place through slot 0.  The association front imports the class with
// this instance size and method table.
#pragma once
#include "kvtk/view.hpp"

struct AssociationMultiplierArrayObject;

struct AssociationMultiplierArrayVTab {
    int32_t *(*to_ptr)(AssociationMultiplierArrayObject *self);  // slot 0: address of multiplier 0
};

struct AssociationMultiplierArrayObject {
    PyObject_HEAD
    AssociationMultiplierArrayVTab *vtab;
    int32_t _multiplier_array[12];  // in the library's order; their meaning is the library's
    kvtk::View _multiplier_view;     // over _multiplier_array itself
};
