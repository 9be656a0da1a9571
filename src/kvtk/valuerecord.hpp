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
#include "fields.hpp"
#include "methodtype.hpp"
#include "pickle.hpp"
#include <array>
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
        if (s.kind == field::Kind::Text) return check_text(v, s.name);
        PyTypeObject *cls = field_class(s);
        return cls && check_instance(v, cls, s.name, true);
    }

    static PyObject *make_default(const field::Def &s, Py_ssize_t i) {
        if (s.kind == field::Kind::Text) return new_ref(texts[i]);
        PyTypeObject *cls = field_class(s);
        return cls ? PyObject_CallNoArgs(reinterpret_cast<PyObject *>(cls)) : nullptr;
    }

    static int tp_init(PyObject *o, PyObject *args, PyObject *kwds) {
        PyObject *given[kMax];
        if (!parse_optional("__init__", args, kwds, names, count, 0, given)) return -1;
        field::Number numbers[kMax];
        for (Py_ssize_t i = 0; i < count; ++i) {
            const field::Def &s = defs[i];
            if (!s.is_number()) continue;
            numbers[i] = field::default_number(s);
            if (given[i] && !convert(s, given[i], &numbers[i])) return -1;
        }
        for (Py_ssize_t i = 0; i < count; ++i)
            if (defs[i].is_object() && given[i] && !check(defs[i], given[i])) return -1;
        // Owned from here on: the objects given, then the defaults made for this record.
        PyObject *objects[kMax] = {};
        bool ok = true;
        for (Py_ssize_t i = 0; i < count && ok; ++i) {
            if (!defs[i].is_object()) continue;
            objects[i] = given[i] ? new_ref(given[i]) : make_default(defs[i], i);
            ok = objects[i] != nullptr;
        }
        if (!ok) {
            for (Py_ssize_t i = 0; i < count; ++i) Py_XDECREF(objects[i]);
            return -1;
        }
        // Every field at once; what they held is released when the record is whole.
        PyObject *old[kMax] = {};
        for (Py_ssize_t i = 0; i < count; ++i) {
            const field::Def &s = defs[i];
            if (s.is_number()) {
                field::store(s, o, numbers[i]);
            } else {
                old[i] = s.at<PyObject *>(o);
                s.at<PyObject *>(o) = objects[i];
            }
        }
        for (Py_ssize_t i = 0; i < count; ++i) Py_XDECREF(old[i]);
        return 0;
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
        for (Py_ssize_t i = 0; i < count; ++i)
            if (defs[i].is_object()) Py_CLEAR(defs[i].at<PyObject *>(o));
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

    // Readies the class under its full dotted `name` from its field table and
    // adds it to module `m`.  The table must outlive the class.
    template <size_t N>
    static bool ready(PyObject *m, const char *name, const char *doc, const std::array<field::Def, N> &table) {
        static_assert(N <= (size_t)kMax, "too many fields");
        defs = table.data();
        count = (Py_ssize_t)N;
        bool collected = false;
        getset.clear();
        for (Py_ssize_t i = 0; i < count; ++i) {
            const field::Def &s = defs[i];
            names[i] = PyUnicode_InternFromString(s.name);
            if (!names[i]) return false;
            if (s.kind == field::Kind::Text && !(texts[i] = PyUnicode_FromString(s.text))) return false;
            collected = collected || s.kind == field::Kind::Instance;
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
        return ready_type(&type, signature()) && add(m, &type);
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
        return ready_type(&sub, signature()) && add(m, &sub);
    }

    static bool add(PyObject *m, PyTypeObject *t) {
        return PyModule_AddObject(m, short_name(t), new_ref(reinterpret_cast<PyObject *>(t))) == 0;
    }
};

} // namespace kvtk
