// Typed C fields declared once, as a table of
//   X(name, kind, default, documentation)
// for example
//   #define TLE_GP_FIELDS(X)
//       X(number, Int32, 0, "Satellite number")
//       X(name, Text, "", "Satellite name (A8)")
//       X(pos, Instance, &vector3_class, "Position in km")
// The table gives a struct its members in table order (KVTK_FIELD_MEMBER)
// and a class frame the description of each field (KVTK_FIELD_DEFS): name,
// kind, offset, default and documentation.  Kinds: Int32 (signed 32-bit),
// Char (a character code), Double, Text (a str or None) and Instance (an
// instance of a class or None; its default column names where the module
// keeps that class once it has imported it).
#pragma once
#include "convert.hpp"
#include "plainclass.hpp"
#include <array>
#include <cstddef>

namespace kvtk::field {

enum class Kind { Int32, Char, Double, Text, Instance };

struct Def {
    const char *name;
    Kind kind;
    Py_ssize_t offset;
    double number;             // Int32, Char, Double: the default
    const char *text;          // Text: the default (null: none)
    PyTypeObject *const *cls;  // Instance: the class, once imported
    const char *doc;

    template <class T>
    T &at(PyObject *o) const {
        return *reinterpret_cast<T *>(reinterpret_cast<char *>(o) + offset);
    }
    constexpr bool is_object() const { return kind == Kind::Text || kind == Kind::Instance; }
    constexpr bool is_number() const { return !is_object(); }
};

struct Int32 {
    using type = int32_t;
    static constexpr Def def(const char *n, Py_ssize_t off, long d, const char *doc) {
        return {n, Kind::Int32, off, double(d), nullptr, nullptr, doc};
    }
};
struct Char {
    using type = char;
    static constexpr Def def(const char *n, Py_ssize_t off, int d, const char *doc) {
        return {n, Kind::Char, off, double(d), nullptr, nullptr, doc};
    }
};
struct Double {
    using type = double;
    static constexpr Def def(const char *n, Py_ssize_t off, double d, const char *doc) {
        return {n, Kind::Double, off, d, nullptr, nullptr, doc};
    }
};
struct Text {
    using type = PyObject *;
    static constexpr Def def(const char *n, Py_ssize_t off, const char *d, const char *doc) {
        return {n, Kind::Text, off, 0.0, d, nullptr, doc};
    }
};
struct Instance {
    using type = PyObject *;
    static constexpr Def def(const char *n, Py_ssize_t off, PyTypeObject *const *cls, const char *doc) {
        return {n, Kind::Instance, off, 0.0, nullptr, cls, doc};
    }
};

// A number field's value while it waits to be stored.
union Number {
    int32_t i;
    char c;
    double d;
};

inline void store(const Def &s, PyObject *o, Number v) {
    switch (s.kind) {
    case Kind::Int32: s.at<int32_t>(o) = v.i; break;
    case Kind::Char: s.at<char>(o) = v.c; break;
    case Kind::Double: s.at<double>(o) = v.d; break;
    default: break;
    }
}

inline Number default_number(const Def &s) {
    Number v;
    if (s.kind == Kind::Double) v.d = s.number;
    else if (s.kind == Kind::Char) v.c = (char)s.number;
    else v.i = (int32_t)s.number;
    return v;
}

// -- reading: one getter per kind; the closure is the field's Def ------------

template <Kind K>
PyObject *get(PyObject *o, void *closure) {
    const Def &s = *static_cast<const Def *>(closure);
    if constexpr (K == Kind::Int32) return PyLong_FromLong(s.at<int32_t>(o));
    else if constexpr (K == Kind::Char) return PyUnicode_FromOrdinal(s.at<char>(o));  // as chr(): ValueError below 0
    else if constexpr (K == Kind::Double) return PyFloat_FromDouble(s.at<double>(o));
    else return new_ref(s.at<PyObject *>(o));
}

inline getter getter_for(Kind k) {
    switch (k) {
    case Kind::Int32: return get<Kind::Int32>;
    case Kind::Char: return get<Kind::Char>;
    case Kind::Double: return get<Kind::Double>;
    case Kind::Text: return get<Kind::Text>;
    default: return get<Kind::Instance>;
    }
}

// -- writing (writable records): a failed write keeps the field ----------------

// Exactly a str, or None.
inline bool is_text(PyObject *v) { return PyUnicode_CheckExact(v) || v == Py_None; }

inline bool expect_text(PyObject *v) {
    if (KV_LIKELY(is_text(v))) return true;
    PyErr_Format(PyExc_TypeError, "Expected %.16s, got %.200s", "str", Py_TYPE(v)->tp_name);
    return false;
}

template <Kind K>
int set(PyObject *o, PyObject *v, void *closure) {
    const Def &s = *static_cast<const Def *>(closure);
    if (KV_UNLIKELY(!v)) return refuse_delete();
    if constexpr (K == Kind::Int32) {
        int32_t x;
        if (!to_c(v, &x)) return -1;
        s.at<int32_t>(o) = x;
    } else if constexpr (K == Kind::Double) {
        double x;
        if (!to_c(v, &x)) return -1;
        s.at<double>(o) = x;
    } else if constexpr (K == Kind::Text) {
        if (!expect_text(v)) return -1;
        Py_SETREF(s.at<PyObject *>(o), new_ref(v));
    } else if constexpr (K == Kind::Instance) {
        // None, or an instance of the field's class or of a subclass; the
        // record stores a reference, never a copy.
        PyTypeObject *cls = *s.cls;
        if (!convertible(v, cls, true)) return -1;
        Py_SETREF(s.at<PyObject *>(o), new_ref(v));
    } else {
        static_assert(K == Kind::Int32, "no writable field of this kind");
    }
    return 0;
}

inline setter setter_for(Kind k) {
    switch (k) {
    case Kind::Int32: return set<Kind::Int32>;
    case Kind::Double: return set<Kind::Double>;
    case Kind::Text: return set<Kind::Text>;
    case Kind::Instance: return set<Kind::Instance>;
    default: return nullptr;
    }
}

} // namespace kvtk::field

#define KVTK_FIELD_MEMBER(name, kind, fallback, doc) kvtk::field::kind::type name;
#define KVTK_FIELD_DEF(name, kind, fallback, doc) \
    kvtk::field::kind::def(#name, (Py_ssize_t)offsetof(KvFieldOwner, name), fallback, doc),
// The fields of struct `Object` as a std::array of Defs, in table order.
#define KVTK_FIELD_DEFS(Object, FIELDS) \
    ([] {                                \
        using KvFieldOwner = Object;     \
        return std::array{FIELDS(KVTK_FIELD_DEF)}; \
    }())
