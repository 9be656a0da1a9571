// Arguments that arrive as a tuple and a dictionary (object creation, tp_new),
// parsed with the same messages as the vectorcall entries of args.hpp, and
// initialisers that accept and ignore whatever they are given.
#pragma once
#include "args.hpp"
#include <vector>

namespace kvtk {

// The arguments of a tuple-and-dictionary call in vectorcall form: the
// positional values, then the keyword values, with the keywords' names.
struct FlatArgs {
    PyObject *const *values = nullptr;  // borrowed
    Ref kwnames;                        // null without keywords
    Py_ssize_t nargs = 0;

    bool init(PyObject *args, PyObject *kwds) {
        nargs = PyTuple_GET_SIZE(args);
        const Py_ssize_t nkw = kwds ? PyDict_GET_SIZE(kwds) : 0;
        values = &PyTuple_GET_ITEM(args, 0);  // without keywords, the tuple's own items
        if (nkw == 0) return true;
        flat_.resize((size_t)(nargs + nkw));
        for (Py_ssize_t i = 0; i < nargs; ++i) flat_[(size_t)i] = PyTuple_GET_ITEM(args, i);
        values = flat_.data();
        kwnames.reset(PyTuple_New(nkw));
        if (!kwnames) return false;
        PyObject *key, *value;
        Py_ssize_t pos = 0, k = 0;
        while (PyDict_Next(kwds, &pos, &key, &value)) {
            PyTuple_SET_ITEM(kwnames.get(), k, new_ref(key));
            flat_[(size_t)(nargs + k)] = value;
            ++k;
        }
        return true;
    }

private:
    std::vector<PyObject *> flat_;
};

// Several parameters, every one required, from (args, kwds); `out` gets
// borrowed references.
inline bool parse_tuple_dict(const char *fname, PyObject *args, PyObject *kwds, PyObject *const *names,
                             Py_ssize_t n, PyObject **out) {
    FlatArgs a;
    return a.init(args, kwds) && parse_several(fname, a.values, a.nargs, a.kwnames.get(), names, n, out);
}

// The first `required` parameters required, the others optional, from
// (args, kwds): `out[i]` is the argument (borrowed) or null when not given.
inline bool parse_optional(const char *fname, PyObject *args, PyObject *kwds, PyObject *const *names,
                           Py_ssize_t n, Py_ssize_t required, PyObject **out) {
    FlatArgs a;
    return a.init(args, kwds) &&
           parse_optional(fname, a.values, a.nargs, a.kwnames.get(), names, n, required, out);
}

// tp_init of classes whose construction happens in object creation: a
// subclass's __init__ may pass anything on to it.
inline int init_ignoring_arguments(PyObject *, PyObject *, PyObject *) { return 0; }

} // namespace kvtk
