// CollisionArray (korvane.data.combo.conjunction_table): the four results
// of a collision-probability computation, which the library writes in
// place through slot 0.
#pragma once
#include "kvtk/core.hpp"

struct CollisionArrayObject;

struct CollisionArrayVTab {
    double *(*to_ptr)(CollisionArrayObject *self);  // slot 0: address of element 0
};

struct CollisionArrayObject {
    PyObject_HEAD
    CollisionArrayVTab *vtab;
    // distance and probability of the circumscribing square, then of the circle
    double _conjunction_table[4];
};
