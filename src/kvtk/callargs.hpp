// Arguments that arrive as a tuple and a dictionary (object creation, tp_new),
// parsed with the same messages as the vectorcall entries of args.hpp, and
// initialisers that accept and ignore whatever they are given.
#pragma once
#include "args.hpp"
#include <vector>

namespace kvtk {

// Several parameters, every one required, from (args, kwds); `out` gets
// borrowed references.
inline bool parse_tuple_dict(const char *fname, PyObject *args, PyObject *kwds, PyObject *const *names,
                             Py_ssize_t n, PyObject **out) {
    const Py_ssize_t nargs = PyTuple_GET_SIZE(args);
    const Py_ssize_t nkw = kwds ? PyDict_GET_SIZE(kwds) : 0;
    if (nkw == 0) return parse_several(fname, &PyTuple_GET_ITEM(args, 0), nargs, nullptr, names, n, out);
    std::vector<PyObject *> flat((size_t)(nargs + nkw));
    for (Py_ssize_t i = 0; i < nargs; ++i) flat[(size_t)i] = PyTuple_GET_ITEM(args, i);
    Ref kwnames(PyTuple_New(nkw));
    if (!kwnames) return false;
    PyObject *key, *value;
    Py_ssize_t pos = 0, k = 0;
    while (PyDict_Next(kwds, &pos, &key, &value)) {
        PyTuple_SET_ITEM(kwnames.get(), k, new_ref(key));
        flat[(size_t)(nargs + k)] = value;
        ++k;
    }
    return parse_several(fname, flat.data(), nargs, kwnames.get(), names, n, out);
}

// tp_init of classes whose construction happens in object creation: a
// subclass's __init__ may pass anything on to it.
inline int init_ignoring_arguments(PyObject *, PyObject *, PyObject *) { return 0; }

} // namespace kvtk
