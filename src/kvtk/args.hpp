// Argument parsing for the four call kinds, with the host's own messages.
//   none:    f()                 no argument at all
//   one:     f(x)                exactly one, by position only
//   several: f(a, b, ...)        each by position or by keyword name
//   optional: f(a, b=x, ...)     the same, the later ones optional
// Entries use the vectorcall convention (METH_FASTCALL | METH_KEYWORDS);
// callargs.hpp gives the same for the tuple and dictionary of a class call.
#pragma once
#include "core.hpp"

namespace kvtk {

inline bool no_keywords(const char *fname, PyObject *kwnames) {
    if (kwnames && PyTuple_GET_SIZE(kwnames) > 0) {
        PyErr_Format(PyExc_TypeError, "%.200s() takes no keyword arguments", fname);
        return false;
    }
    return true;
}

// As the host's own calling layer: keywords are refused before the count is looked at.
inline bool parse_none(const char *fname, Py_ssize_t nargs, PyObject *kwnames) {
    if (!no_keywords(fname, kwnames)) return false;
    if (nargs != 0) {
        PyErr_Format(PyExc_TypeError, "%.200s() takes no arguments (%zd given)", fname, nargs);
        return false;
    }
    return true;
}

inline bool parse_one(const char *fname, Py_ssize_t nargs, PyObject *kwnames) {
    if (!no_keywords(fname, kwnames)) return false;
    if (nargs != 1) {
        PyErr_Format(PyExc_TypeError, "%.200s() takes exactly one argument (%zd given)", fname, nargs);
        return false;
    }
    return true;
}

inline void raise_count(const char *fname, Py_ssize_t expected, Py_ssize_t given) {
    PyErr_Format(PyExc_TypeError, "%.200s() takes %.8s %zd positional argument%.1s (%zd given)",
                 fname, "exactly", expected, expected == 1 ? "" : "s", given);
}

// Says why keywords were left over after matching: one that is not a text,
// one that names no parameter, or one that repeats a positional argument.
// The first offending one is reported.
inline bool explain_keywords(const char *fname, PyObject *kwnames, PyObject *const *names, Py_ssize_t n,
                             Py_ssize_t nargs) {
    for (Py_ssize_t k = 0; k < PyTuple_GET_SIZE(kwnames); ++k) {
        PyObject *key = PyTuple_GET_ITEM(kwnames, k);
        if (!PyUnicode_Check(key)) {
            PyErr_Format(PyExc_TypeError, "%.200s() keywords must be strings", fname);
            return false;
        }
        Py_ssize_t j = 0;
        while (j < n && PyUnicode_Compare(key, names[j]) != 0) ++j;
        if (j == n) {
            PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", fname, key);
            return false;
        }
        if (j < nargs) {
            PyErr_Format(PyExc_TypeError, "%s() got multiple values for keyword argument '%U'", fname, key);
            return false;
        }
    }
    return true;
}

// "%.200s() takes %.8s %zd positional argument%.1s (%zd given)" for a call
// that takes `required` to `n` arguments: "exactly" when the two are equal,
// else "at least" for too few and "at most" for too many.
inline void raise_count_range(const char *fname, Py_ssize_t required, Py_ssize_t n, Py_ssize_t given) {
    Py_ssize_t expected = given < required ? required : n;
    const char *bound = required == n ? "exactly" : given < required ? "at least" : "at most";
    PyErr_Format(PyExc_TypeError, "%.200s() takes %.8s %zd positional argument%.1s (%zd given)", fname, bound,
                 expected, expected == 1 ? "" : "s", given);
}

// Parameters by position or by keyword name, the first `required` of them
// required, the others optional: `out[i]` is the argument (borrowed) or null
// when it was not given.  Vectorcall form.
inline bool parse_optional(const char *fname, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames,
                           PyObject *const *names, Py_ssize_t n, Py_ssize_t required, PyObject **out) {
    if (nargs > n) {
        raise_count_range(fname, required, n, nargs);
        return false;
    }
    for (Py_ssize_t i = 0; i < nargs; ++i) out[i] = args[i];
    Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
    Py_ssize_t used = 0;
    for (Py_ssize_t i = nargs; i < n; ++i) {
        out[i] = nullptr;
        for (Py_ssize_t k = 0; k < nkw; ++k) {
            PyObject *key = PyTuple_GET_ITEM(kwnames, k);
            if (key == names[i] || (PyUnicode_Check(key) && PyUnicode_Compare(key, names[i]) == 0)) {
                out[i] = args[nargs + k];
                ++used;
                break;
            }
        }
        if (!out[i] && i < required) {
            if (PyErr_Occurred()) return false;
            raise_count_range(fname, required, n, i);
            return false;
        }
    }
    if (used == nkw) return true;
    if (PyErr_Occurred()) return false;
    return explain_keywords(fname, kwnames, names, n, nargs);
}

// Several parameters, every one required.  `names` are interned texts.
// Fills `out` with borrowed references.
inline bool parse_several(const char *fname, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames,
                          PyObject *const *names, Py_ssize_t n, PyObject **out) {
    return parse_optional(fname, args, nargs, kwnames, names, n, n, out);
}

// Parameter names from a declaration's text, e.g.
// "(Self *self, Text tConFile, int32_t saveMode)" gives {"tConFile", "saveMode"}:
// the last identifier of each comma-separated item after the first (the object).
template <size_t N>
struct ParamNames {
    PyObject *names[N ? N : 1] = {};
    bool init(const char *decl) {
        const char *p = std::strchr(decl, ',');
        p = p ? p + 1 : decl + std::strlen(decl);
        for (size_t i = 0; i < N; ++i) {
            const char *end = p;
            int depth = 0;
            while (*end && !((*end == ',' || *end == ')') && depth == 0)) {
                if (*end == '(' || *end == '<') ++depth;
                if (*end == ')' || *end == '>') --depth;
                ++end;
            }
            const char *e = end;
            while (e > p && !(isalnum((unsigned char)e[-1]) || e[-1] == '_')) --e;
            const char *b = e;
            while (b > p && (isalnum((unsigned char)b[-1]) || b[-1] == '_')) --b;
            names[i] = PyUnicode_FromStringAndSize(b, e - b);
            if (!names[i]) return false;
            PyUnicode_InternInPlace(&names[i]);
            p = *end ? end + 1 : end;
        }
        return true;
    }
};

} // namespace kvtk
