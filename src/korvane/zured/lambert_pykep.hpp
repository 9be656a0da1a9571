// LambertProblem: the solutions of one Lambert problem, made when the object
// is constructed.  Callers read v1_list and v2_list directly as C fields.
#pragma once
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <cstdint>

struct LambertProblemObject;

// Published in the class dictionary under __kv_vtable__.
struct LambertProblemVTab {
    // The number of solutions: the length of v1_list, or -1 with an exception set.
    Py_ssize_t (*solution_count)(LambertProblemObject *self);
};

struct LambertProblemObject {
    PyObject_HEAD
    LambertProblemVTab *vtab;
    PyObject *r1;       // the departure position, as given
    PyObject *r2;       // the arrival position, as given
    PyObject *v1_list;  // a sequence: velocity at r1 of each solution (a list of new Vector3 when solved)
    PyObject *v2_list;  // a sequence: velocity at r2 of each solution, in the same order
    double tof;         // time of flight
    double mu;          // gravitational parameter
    int32_t max_revs;
    int32_t prograde;   // 1 or 0
};
