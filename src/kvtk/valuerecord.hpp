// Value records: an extension class of typed C fields (a field table, see
// fields.hpp) that are set once from optional constructor arguments and read
// through read-only properties of the same names.
//   - construction (`__init__`): at most one argument per field, by position
//     in field order or by keyword; the numbers are converted first, in
//     field order, then the objects checked, in field order; an object field
//     that was not given gets a default made for this record (a text field
//     the table's text, an instance field its class called with no
//     arguments, in field order); then every field is stored at once.  A
//     failure leaves the record as it was.
//   - a Char field takes a character code and reads back as a one-character text;
//   - the collector sees the instance fields only, and clears them to None;
//   - pickling is refused: construction does work of its own.
#pragma once
#include "callargs.hpp"
#include "construct.hpp"
#include "fields.hpp"
#include "methodtype.hpp"
#include "pickle.hpp"
#include <array>
#include <iterator>
#include <utility>
#include <vector>

namespace kvtk {

// A character code for a record field: an integer in -128..127 (the host's
// messages beyond), and not below 0 either, since a negative code could
// never be read back as a character.
inline bool char_code(PyObject *v, const char *name, char *out) {
    int32_t x;
    if (!to_c(v, &x)) return false;
    if (x < -128 || x > 127) {
        PyErr_SetString(PyExc_OverflowError, "value too large to convert to char");
        return false;
    }
    if (x < 0) {
        PyErr_Format(PyExc_OverflowError, "%s must be a character code in 0..127, got %d", name, (int)x);
        return false;
    }
    *out = (char)x;
    return true;
}

template <class Object>
struct ValueRecord {
    static constexpr Py_ssize_t kMax = 64;
    static inline PyTypeObject type = blank_type();
    static inline const field::Def *defs = nullptr;
    static inline Py_ssize_t count = 0;
    static inline std::vector<PyGetSetDef> getset;
    static inline PyObject *names[kMax] = {};  // interned field names: the keywords
    static inline PyObject *texts[kMax] = {};  // owned: the text fields' defaults
    static inline PyMethodDef methods[3] = {};
    // The indices of the number fields and of the object fields, in field order.
    static inline Py_ssize_t numbers_at[kMax] = {}, objects_at[kMax] = {};
    static inline Py_ssize_t n_numbers = 0, n_objects = 0;

    static PyObject *tp_new(PyTypeObject *t, PyObject *, PyObject *) {
        PyObject *o = new_instance(t);
        if (!o) return nullptr;
        for (Py_ssize_t i = 0; i < count; ++i)
            if (defs[i].is_object()) defs[i].at<PyObject *>(o) = new_ref(Py_None);
        return o;
    }

    static bool convert(const field::Def &s, PyObject *v, field::Number *out) {
        switch (s.kind) {
        case field::Kind::Int32: return to_c(v, &out->i);
        case field::Kind::Char: return char_code(v, s.name, &out->c);
        default: return to_c(v, &out->d);
        }
    }

    static PyTypeObject *field_class(const field::Def &s) {
        if (KV_LIKELY(*s.cls)) return *s.cls;
        PyErr_Format(PyExc_RuntimeError, "the class of field '%s' was not imported", s.name);
        return nullptr;
    }

    static bool check(const field::Def &s, PyObject *v) {
        if (KV_LIKELY(s.kind == field::Kind::Instance && *s.cls && Py_TYPE(v) == *s.cls)) return true;
        if (s.kind == field::Kind::Text) return check_text(v, s.name);
        PyTypeObject *cls = field_class(s);
        return cls && check_instance(v, cls, s.name, true);
    }

    static PyObject *make_default(const field::Def &s, Py_ssize_t i) {
        if (s.kind == field::Kind::Text) return new_ref(texts[i]);
        PyTypeObject *cls = field_class(s);
        return cls ? call_no_args(reinterpret_cast<PyObject *>(cls)) : nullptr;
    }

    // The record's values from the arguments: `numbers` and `objects` (new
    // references, the defaults made for this record included) for each of
    // the `count` fields, by kind.  Nothing is owned on failure.
    static KV_INLINE bool values(PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames, field::Number *numbers,
                                 PyObject **objects) {
        PyObject *given[kMax];
        if (KV_LIKELY(!kwnames && nargs <= count)) {
            // By position only: the usual call needs no keyword matching.
            for (Py_ssize_t i = 0; i < nargs; ++i) given[i] = args[i];
            for (Py_ssize_t i = nargs; i < count; ++i) given[i] = nullptr;
        } else if (!parse_optional("__init__", args, nargs, kwnames, names, count, 0, given)) {
            return false;
        }
        for (Py_ssize_t k = 0; k < n_numbers; ++k) {
            const Py_ssize_t i = numbers_at[k];
            numbers[i] = field::default_number(defs[i]);
            if (given[i] && !convert(defs[i], given[i], &numbers[i])) return false;
        }
        for (Py_ssize_t k = 0; k < n_objects; ++k) {
            const Py_ssize_t i = objects_at[k];
            if (given[i] && !check(defs[i], given[i])) return false;
        }
        // Owned from here on: the objects given, then the defaults made for this record.
        for (Py_ssize_t k = 0; k < n_objects; ++k) {
            const Py_ssize_t i = objects_at[k];
            objects[i] = given[i] ? new_ref(given[i]) : make_default(defs[i], i);
            if (!objects[i]) {
                for (Py_ssize_t j = 0; j < k; ++j) Py_DECREF(objects[objects_at[j]]);
                return false;
            }
        }
        return true;
    }

    // Every field at once, taking the objects; what they held (None, or
    // null in a new object) is released once the record is whole.
    static KV_INLINE void store_all(PyObject *o, const field::Number *numbers, PyObject *const *objects) {
        PyObject *old[kMax];
        for (Py_ssize_t k = 0; k < n_numbers; ++k) field::store(defs[numbers_at[k]], o, numbers[numbers_at[k]]);
        for (Py_ssize_t k = 0; k < n_objects; ++k) {
            PyObject *&f = defs[objects_at[k]].at<PyObject *>(o);
            old[k] = f;
            f = objects[objects_at[k]];
        }
        for (Py_ssize_t k = 0; k < n_objects; ++k) Py_XDECREF(old[k]);
    }

    static int tp_init(PyObject *o, PyObject *args, PyObject *kwds) {
        FlatArgs a;
        field::Number numbers[kMax];
        PyObject *objects[kMax];
        if (!a.init(args, kwds) || !values(a.values, a.nargs, a.kwnames.get(), numbers, objects)) return -1;
        store_all(o, numbers, objects);
        return 0;
    }

    // -- the class called itself: tp_new and tp_init at once, from the field
    // table known at compile time (each field's conversion and check chosen
    // there); the values are made before the object is.

    template <const auto &Table, size_t I>
    static KV_INLINE bool convert_at(PyObject *const *given, field::Number *numbers) {
        constexpr const field::Def &s = Table[I];
        if constexpr (s.kind == field::Kind::Double) {
            numbers[I].d = s.number;
            return !given[I] || to_c(given[I], &numbers[I].d);
        } else if constexpr (s.is_number()) {
            numbers[I] = field::default_number(s);
            return !given[I] || convert(s, given[I], &numbers[I]);
        } else {
            return true;
        }
    }

    template <const auto &Table, size_t I>
    static KV_INLINE bool check_at(PyObject *const *given) {
        constexpr const field::Def &s = Table[I];
        if constexpr (s.is_object()) return !given[I] || check(s, given[I]);
        else return true;
    }

    // Object field I's value (a new reference), or null.
    template <const auto &Table, size_t I>
    static KV_INLINE bool object_at(PyObject *const *given, PyObject **objects) {
        constexpr const field::Def &s = Table[I];
        if constexpr (s.is_object()) {
            objects[I] = given[I] ? new_ref(given[I]) : make_default(s, (Py_ssize_t)I);
            return objects[I] != nullptr;
        } else {
            objects[I] = nullptr;
            return true;
        }
    }

    template <const auto &Table, size_t I>
    static KV_INLINE void store_at(PyObject *o, const field::Number *numbers, PyObject *const *objects) {
        constexpr const field::Def &s = Table[I];
        if constexpr (s.kind == field::Kind::Double) s.at<double>(o) = numbers[I].d;
        else if constexpr (s.is_number()) field::store(s, o, numbers[I]);
        else s.at<PyObject *>(o) = objects[I];
    }

    template <const auto &Table, size_t... I>
    static PyObject *make(PyTypeObject *t, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames,
                          std::index_sequence<I...>) {
        constexpr Py_ssize_t N = sizeof...(I);
        PyObject *given[N];
        if (KV_LIKELY(!kwnames && nargs <= N)) {
            // By position only: the usual call needs no keyword matching.
            for (Py_ssize_t i = 0; i < N; ++i) given[i] = i < nargs ? args[i] : nullptr;
        } else if (!parse_optional("__init__", args, nargs, kwnames, names, N, 0, given)) {
            return nullptr;
        }
        field::Number numbers[N];
        PyObject *objects[N];
        bool ok = true;
        ((ok = ok && convert_at<Table, I>(given, numbers)), ...);
        ((ok = ok && check_at<Table, I>(given)), ...);
        if (!ok) return nullptr;
        size_t made = 0;
        ((ok = ok && (++made, object_at<Table, I>(given, objects))), ...);
        PyObject *o = ok ? allocate(t) : nullptr;
        if (!o) {
            for (size_t i = 0; i < made; ++i) Py_XDECREF(objects[i]);  // a failed one is null
            return nullptr;
        }
        (store_at<Table, I>(o, numbers, objects), ...);
        return o;
    }

    template <const auto &Table>
    static PyObject *make(PyTypeObject *t, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
        return make<Table>(t, args, nargs, kwnames, std::make_index_sequence<std::size(Table)>{});
    }

    static int traverse(PyObject *o, visitproc visit, void *arg) {
        for (Py_ssize_t i = 0; i < count; ++i)
            if (defs[i].kind == field::Kind::Instance) Py_VISIT(defs[i].at<PyObject *>(o));
        return 0;
    }

    static int clear(PyObject *o) {
        for (Py_ssize_t i = 0; i < count; ++i)
            if (defs[i].kind == field::Kind::Instance) Py_SETREF(defs[i].at<PyObject *>(o), new_ref(Py_None));
        return 0;
    }

    static void dealloc(PyObject *o) {
        if (PyType_IS_GC(Py_TYPE(o))) PyObject_GC_UnTrack(o);
        for (Py_ssize_t k = 0; k < n_objects; ++k) Py_CLEAR(defs[objects_at[k]].at<PyObject *>(o));
        Py_TYPE(o)->tp_free(o);
    }

    // The constructor's parameters: every field, by position or keyword, with
    // what it holds when not given.
    static Signature signature() {
        Signature s;
        for (Py_ssize_t i = 0; i < count; ++i) {
            const field::Def &d = defs[i];
            switch (d.kind) {
            case field::Kind::Double: s.add(d.name, literal(d.number)); break;
            case field::Kind::Text: s.add(d.name, literal(d.text)); break;
            case field::Kind::Instance: s.add(d.name, kMadeDefault); break;
            default: s.add(d.name, literal((long long)d.number)); break;  // Int32, and Char as its code
            }
        }
        return s;
    }

    static inline vectorcallfunc construct = nullptr;  // the class's own construction entry

    // Readies the class under its full dotted `name` from its field table
    // (a constexpr std::array of field definitions, KVTK_FIELD_DEFS) and
    // adds it to module `m`.
    template <const auto &Table>
    static bool ready(PyObject *m, const char *name, const char *doc) {
        constexpr size_t N = std::size(Table);
        static_assert(N <= (size_t)kMax, "too many fields");
        defs = Table.data();
        count = (Py_ssize_t)N;
        bool collected = false;
        getset.clear();
        n_numbers = n_objects = 0;
        for (Py_ssize_t i = 0; i < count; ++i) {
            const field::Def &s = defs[i];
            names[i] = PyUnicode_InternFromString(s.name);
            if (!names[i]) return false;
            if (s.kind == field::Kind::Text && !(texts[i] = PyUnicode_FromString(s.text))) return false;
            collected = collected || s.kind == field::Kind::Instance;
            if (s.is_object()) objects_at[n_objects++] = i;
            else numbers_at[n_numbers++] = i;
            getset.push_back({s.name, field::getter_for(s.kind), nullptr, s.doc, const_cast<field::Def *>(&s)});
        }
        getset.push_back({nullptr, nullptr, nullptr, nullptr, nullptr});
        methods[0] = refusing_reduce_def();
        methods[1] = refusing_setstate_def();
        type.tp_name = name;
        type.tp_basicsize = sizeof(Object);
        type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | (collected ? Py_TPFLAGS_HAVE_GC : 0);
        type.tp_doc = doc;
        type.tp_new = tp_new;
        type.tp_init = tp_init;
        type.tp_dealloc = dealloc;
        if (collected) {
            type.tp_traverse = traverse;
            type.tp_clear = clear;
        }
        type.tp_getset = getset.data();
        type.tp_methods = methods;
        if (!ready_type(&type, signature())) return false;
        set_construct<make<Table>>(type);
        construct = type.tp_vectorcall;
        return add(m, &type);
    }

    // A class derived from this one that adds nothing but its name and documentation.
    static bool ready_subclass(PyTypeObject &sub, PyObject *m, const char *name, const char *doc) {
        sub.tp_name = name;
        sub.tp_basicsize = sizeof(Object);
        sub.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | (type.tp_flags & Py_TPFLAGS_HAVE_GC);
        sub.tp_doc = doc;
        sub.tp_base = &type;
        sub.tp_traverse = type.tp_traverse;
        sub.tp_clear = type.tp_clear;
        if (!ready_type(&sub, signature())) return false;
        // It builds as its base does: the same entry.
        if (sub.tp_new == type.tp_new && sub.tp_init == type.tp_init) sub.tp_vectorcall = construct;
        return add(m, &sub);
    }

    static bool add(PyObject *m, PyTypeObject *t) {
        return PyModule_AddObject(m, short_name(t), new_ref(reinterpret_cast<PyObject *>(t))) == 0;
    }
};

} // namespace kvtk
