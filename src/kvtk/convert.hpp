// Conversions between Python values and C values, with the host's messages.
#pragma once
#include "core.hpp"
#include <climits>

namespace kvtk {

// A text parameter as the entry received it: exactly a `str`, or None (which
// the body refuses when it encodes).  The library reads it up to its first
// NUL, so a text with more after one is refused before the body runs.
struct Text {
    PyObject *obj;  // borrowed
};

// A text parameter of which the library reads at most `Width` characters
// (a file name): a longer one is refused before the body runs too.
template <Py_ssize_t Width>
struct BoundedText : Text {};

// A text parameter that crosses as one C char, not as terminated text: a NUL
// character is a character like any other.
struct CharString : Text {};

// A text result (new reference), checked as exactly `str` or None when an
// override produced it.
struct Str {
    static constexpr bool holds_object = true;
    PyObject *obj;
};

// The result of a method whose result is None, whatever an override in
// Python returned (new reference; null with an exception set).
struct NoneResult {
    static constexpr bool holds_object = true;
    PyObject *obj;
};

// Result kinds that carry an object (null meaning an exception is set).
template <class R, class = void> struct HoldsObject : std::false_type {};
template <class R> struct HoldsObject<R, std::void_t<decltype(R::holds_object)>> : std::true_type {};

// The integer conversion: an int, or anything with __int__ (a float is
// truncated toward zero), or else with __index__.  New reference or null.
inline PyObject *as_int_object(PyObject *o) {
    if (KV_LIKELY(PyLong_Check(o))) return new_ref(o);
    PyNumberMethods *m = Py_TYPE(o)->tp_as_number;
    if (m && !m->nb_int && m->nb_index) return PyNumber_Index(o);
    if (!m || !m->nb_int) {
        PyErr_SetString(PyExc_TypeError, "an integer is required");
        return nullptr;
    }
    PyObject *r = m->nb_int(o);
    if (r && !PyLong_CheckExact(r)) {
        if (!PyLong_Check(r)) {
            PyErr_Format(PyExc_TypeError, "__%.4s__ returned non-%.4s (type %.200s)", "int", "int",
                         Py_TYPE(r)->tp_name);
            Py_DECREF(r);
            return nullptr;
        }
    }
    return r;
}

// The value of an exact int when it fits a C long, in the fewest calls the
// host offers (its compact-value test where it has one); false, with no
// error set, when it does not fit.
KV_INLINE bool exact_int_value(PyObject *o, long *out) {
#if PY_VERSION_HEX >= 0x030C0000
    if (KV_LIKELY(PyUnstable_Long_IsCompact(reinterpret_cast<PyLongObject *>(o)))) {
        *out = (long)PyUnstable_Long_CompactValue(reinterpret_cast<PyLongObject *>(o));
        return true;
    }
#endif
    int overflow;
    *out = PyLong_AsLongAndOverflow(o, &overflow);
    return overflow == 0;
}

KV_INLINE bool to_c(PyObject *o, int64_t *out) {
    static_assert(sizeof(long) == 8 || sizeof(long) == 4, "a C long of 32 or 64 bits");
    long small;
    if (KV_LIKELY(PyLong_CheckExact(o)) && sizeof(long) == 8 && exact_int_value(o, &small)) {
        *out = small;
        return true;
    }
    Ref i(as_int_object(o));
    if (!i) return false;
    long long v = PyLong_AsLongLong(i.get());
    if (v == -1 && PyErr_Occurred()) return false;
    *out = v;
    return true;
}

KV_INLINE bool to_c(PyObject *o, int32_t *out) {
    long v;
    if (KV_LIKELY(PyLong_CheckExact(o))) {
        if (!exact_int_value(o, &v)) {
            PyErr_SetString(PyExc_OverflowError, "Python int too large to convert to C long");
            return false;
        }
    } else {
        Ref i(as_int_object(o));
        if (!i) return false;
        v = PyLong_AsLong(i.get());
        if (v == -1 && PyErr_Occurred()) return false;
    }
    if (v < INT32_MIN || v > INT32_MAX) {
        // The library's int is a C long on its home platform: same message there.
        PyErr_SetString(PyExc_OverflowError, "Python int too large to convert to C long");
        return false;
    }
    *out = (int32_t)v;
    return true;
}

KV_INLINE bool to_c(PyObject *o, double *out) {
    if (KV_LIKELY(PyFloat_CheckExact(o))) {
        *out = PyFloat_AS_DOUBLE(o);
        return true;
    }
    double v = PyFloat_AsDouble(o);
    if (v == -1.0 && PyErr_Occurred()) return false;
    *out = v;
    return true;
}

inline bool check_text(PyObject *o, const char *argname) {
    if (KV_LIKELY(PyUnicode_CheckExact(o)) || o == Py_None) return true;
    PyErr_Format(PyExc_TypeError, "Argument '%.200s' has incorrect type (expected %.200s, got %.200s)",
                 argname, "str", Py_TYPE(o)->tp_name);
    return false;
}

inline bool to_c(PyObject *o, Text *out) {
    out->obj = o;
    return true;
}

// Whether the library would read all of text `o` (parameter `name`): no NUL
// with other characters after it (the library stops at the first; a tail of
// NULs only, as fixed-width text results carry, loses nothing), and no more
// than `width` characters before such a tail where `width` is not 0.  None
// and other objects pass: encoding refuses them.
inline bool text_whole(PyObject *o, PyObject *name, Py_ssize_t width) {
    if (!PyUnicode_Check(o)) return true;
    const Py_ssize_t len = PyUnicode_GET_LENGTH(o);
    Py_ssize_t n = PyUnicode_FindChar(o, 0, 0, len, 1);
    if (n == -2) return false;
    if (n == -1) {
        n = len;
    } else {
        const int kind = PyUnicode_KIND(o);
        const void *data = PyUnicode_DATA(o);
        for (Py_ssize_t i = n + 1; i < len; ++i)
            if (PyUnicode_READ(kind, data, i) != 0) {
                PyErr_Format(PyExc_ValueError, "embedded null character in '%U'", name);
                return false;
            }
    }
    if (width && n > width) {
        PyErr_Format(PyExc_ValueError, "'%U' is %zd characters long; the library reads at most %zd", name, n, width);
        return false;
    }
    return true;
}

// An instance of `type` (or None where `allow_none`).
inline bool check_instance(PyObject *o, PyTypeObject *type, const char *argname, bool allow_none) {
    if (o == Py_None) {
        if (allow_none) return true;
        PyErr_Format(PyExc_TypeError, "Argument '%.200s' must not be None", argname);
        return false;
    }
    if (KV_LIKELY(Py_TYPE(o) == type || PyObject_TypeCheck(o, type))) return true;
    PyErr_Format(PyExc_TypeError, "Argument '%.200s' has incorrect type (expected %.200s, got %.200s)",
                 argname, type->tp_name, Py_TYPE(o)->tp_name);
    return false;
}

// The object a record's field holds, as the C struct `Object`, before its
// storage goes to the library: None (given, or left by a collector clear)
// is refused.
template <class Object>
inline Object *held_object(PyObject *field, const char *name) {
    if (KV_UNLIKELY(field == Py_None)) {
        PyErr_Format(PyExc_TypeError, "Argument '%.200s' must not be None", name);
        return nullptr;
    }
    return reinterpret_cast<Object *>(field);
}

// `o` as an instance of `type` (or None where `allow_none`); anything else
// is refused with the host's conversion message.  A class not imported yet
// (`type` null) takes nothing.
inline bool convertible(PyObject *o, PyTypeObject *type, bool allow_none) {
    if (o == Py_None ? allow_none : (type && (Py_TYPE(o) == type || PyObject_TypeCheck(o, type)))) return true;
    PyErr_Format(PyExc_TypeError, "Cannot convert %.200s to %.200s", Py_TYPE(o)->tp_name,
                 type ? type->tp_name : "an imported class");
    return false;
}

// The refusal of deleting a field.
inline int refuse_delete() {
    PyErr_SetString(PyExc_NotImplementedError, "__del__");
    return -1;
}

// C to Python.
inline PyObject *to_py(int32_t v) { return PyLong_FromLong(v); }
inline PyObject *to_py(int64_t v) { return PyLong_FromLongLong(v); }
inline PyObject *to_py(double v) { return PyFloat_FromDouble(v); }
inline PyObject *to_py(Text t) { return new_ref(t.obj); }
inline PyObject *to_py(Str s) { return s.obj; }
inline PyObject *to_py(NoneResult r) { return r.obj; }
inline PyObject *to_py(PyObject *o) { return o; }

// Whether the `n` bytes at `s` are all ASCII (eight at a time).
inline bool all_ascii(const char *s, Py_ssize_t n) {
    uint64_t high = 0, w;
    Py_ssize_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::memcpy(&w, s + i, 8);
        high |= w;
    }
    for (; i < n; ++i) high |= (unsigned char)s[i];
    return (high & 0x8080808080808080ull) == 0;
}

// All `n` bytes at `s` decoded as strict UTF-8 (new reference).  ASCII bytes,
// what the library writes, are copied straight into a new text; a text of
// fewer than two characters is the host's own shared one.
inline PyObject *text_of_bytes(const char *s, Py_ssize_t n) {
    if (KV_LIKELY(n > 1 && all_ascii(s, n))) {
        PyObject *r = PyUnicode_New(n, 127);
        if (r) std::memcpy(PyUnicode_1BYTE_DATA(r), s, (size_t)n);
        return r;
    }
    return PyUnicode_DecodeUTF8(s, n, "strict");
}

// After a library call that returns nothing: None, or null when the call failed.
inline PyObject *none_unless_failed() { return PyErr_Occurred() ? nullptr : new_ref(Py_None); }

// The out-values of a library call as a tuple, in the library's order, or
// null when the call failed.
template <class... V>
inline PyObject *out_tuple(V... v) {
    if (PyErr_Occurred()) return nullptr;
    PyObject *items[] = {to_py(v)...};
    PyObject *t = PyTuple_New(sizeof...(V));
    for (size_t i = 0; i < sizeof...(V); ++i) {
        if (!items[i] || !t) {
            for (size_t k = i; k < sizeof...(V); ++k) Py_XDECREF(items[k]);
            Py_XDECREF(t);
            return nullptr;
        }
        PyTuple_SET_ITEM(t, i, items[i]);
    }
    return t;
}

// Python to a C result, when an override in Python produced it.  Steals `o`.
template <class R> bool result_from_py(PyObject *o, R *out);
template <> inline bool result_from_py(PyObject *o, int32_t *out) { Ref r(o); return to_c(o, out); }
template <> inline bool result_from_py(PyObject *o, int64_t *out) { Ref r(o); return to_c(o, out); }
template <> inline bool result_from_py(PyObject *o, double *out) { Ref r(o); return to_c(o, out); }
template <> inline bool result_from_py(PyObject *o, PyObject **out) { *out = o; return true; }
template <> inline bool result_from_py(PyObject *o, NoneResult *out) {
    Py_DECREF(o);  // an override's answer is dropped
    out->obj = new_ref(Py_None);
    return true;
}
template <> inline bool result_from_py(PyObject *o, Str *out) {
    if (!PyUnicode_CheckExact(o) && o != Py_None) {
        PyErr_Format(PyExc_TypeError, "Expected %.16s, got %.200s", "str", Py_TYPE(o)->tp_name);
        Py_DECREF(o);
        return false;
    }
    out->obj = o;
    return true;
}

// The "no result" value of each result kind, returned alongside an exception.
template <class R> inline R failed() {
    if constexpr (std::is_pointer_v<R>) return nullptr;
    else if constexpr (HoldsObject<R>::value) return R{nullptr};
    else return R{};
}

// Whether a result means an exception is set.  A body whose result is a
// number returns its zero value (failed<R>()) whenever it fails, so only a
// zero result needs the look at the error indicator.
template <class R> inline bool is_failure(const R &r) {
    if constexpr (std::is_pointer_v<R>) return r == nullptr;
    else if constexpr (HoldsObject<R>::value) return r.obj == nullptr;
    else if constexpr (std::is_arithmetic_v<R>) return r == R{} && PyErr_Occurred() != nullptr;
    else return PyErr_Occurred() != nullptr;
}

} // namespace kvtk
