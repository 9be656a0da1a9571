// Pickling by reduce and a module-level restore function, with a checksum of
// the field names; and the refusal of classes whose construction does work
// of its own.
#pragma once
#include "args.hpp"
#include "signature.hpp"
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace kvtk {

// First seven hexadecimal digits of the MD5 digest of the field names,
// sorted and joined by single blanks.
inline long fields_checksum(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    std::string joined;
    for (size_t i = 0; i < names.size(); ++i) joined += (i ? " " : "") + names[i];
    Ref hashlib(PyImport_ImportModule("hashlib"));
    if (!hashlib) return -1;
    Ref digest(PyObject_CallMethod(hashlib.get(), "md5", "y#", joined.data(), (Py_ssize_t)joined.size()));
    if (!digest) return -1;
    Ref hex(PyObject_CallMethod(digest.get(), "hexdigest", nullptr));
    if (!hex) return -1;
    const char *h = PyUnicode_AsUTF8(hex.get());
    if (!h) return -1;
    return std::stol(std::string(h, 7), nullptr, 16);
}

// Raises pickle.PickleError for a state made with another checksum:
// "Incompatible checksums (<received> vs 0x<expected> = (<field, names>))".
inline bool check_checksum(PyObject *received, long expected, const std::string &field_list) {
    Ref want(PyLong_FromLong(expected));
    if (!want) return false;
    int same = PyObject_RichCompareBool(received, want.get(), Py_EQ);
    if (same < 0) return false;
    if (same) return true;
    Ref err(import_from("pickle", "PickleError"));
    Ref got(err ? PyObject_Str(received) : nullptr);
    if (!got) return false;
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%lx", expected);
    PyErr_Format(err.get(), "Incompatible checksums (%U vs %s = (%s))", got.get(), hex, field_list.c_str());
    return false;
}

inline PyObject *refuse_reduce(PyObject *, PyObject *) {
    PyErr_SetString(PyExc_TypeError, "no default __reduce__ due to non-trivial __cinit__");
    return nullptr;
}

inline PyObject *refuse_reduce_fast(PyObject *, PyObject *const *, Py_ssize_t, PyObject *) {
    return refuse_reduce(nullptr, nullptr);
}

// The signatures of pickling's two methods.
constexpr const char *kReduceDoc = KVTK_SIGNED("__reduce__", "($self, /)", "");
constexpr const char *kSetstateDoc = KVTK_SIGNED("__setstate__", "($self, state, /)", "");

// `__reduce__` and `__setstate__` of a class that refuses pickling.
inline PyMethodDef refusing_reduce_def() {
    return {"__reduce__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(&refuse_reduce_fast)),
            METH_FASTCALL | METH_KEYWORDS, kReduceDoc};
}
inline PyMethodDef refusing_setstate_def() {
    return {"__setstate__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(&refuse_reduce_fast)),
            METH_FASTCALL | METH_KEYWORDS, kSetstateDoc};
}

// A class that pickles as (restore, (class, checksum, state)), or, when the
// object has an instance dictionary, as (restore, (class, checksum, None),
// state + (dict,)), the state then being applied by __setstate__.
// `Layout` gives:
//   static PyTypeObject *type();                       the class
//   static const char *cls;                            its name
//   static std::vector<std::string> fields();          its field names
//   static PyObject *get_fields(PyObject *self);       tuple of the fields, in name order
//   static bool set_fields(PyObject *self, PyObject *state);
//       the fields from the tuple's first items, all or none
template <class Layout>
struct Pickling {
    static inline long checksum = 0;
    static inline std::string field_list;  // sorted, ", "-joined: for the refusal's message
    static inline Py_ssize_t count = 0;
    static inline PyObject *module = nullptr;  // owned: where the restore function lives
    static inline std::string restore_name;
    static inline PyMethodDef restore_def{};

    // Computes the checksum and defines the restore function in module `m`.
    static bool init(PyObject *m) {
        std::vector<std::string> names = Layout::fields();
        count = (Py_ssize_t)names.size();
        checksum = fields_checksum(names);
        if (checksum < 0) return false;
        std::sort(names.begin(), names.end());
        field_list.clear();
        for (size_t i = 0; i < names.size(); ++i) field_list += (i ? ", " : "") + names[i];
        restore_name = std::string("_restore_") + Layout::cls;
        restore_def = {restore_name.c_str(), reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(&restore)),
                       METH_FASTCALL | METH_KEYWORDS,
                       signed_doc(restore_name.c_str(), Signature().add("type").add("checksum").add("state"), nullptr)};
        Ref modname(PyModule_GetNameObject(m));
        Ref fn(modname ? PyCFunction_NewEx(&restore_def, nullptr, modname.get()) : nullptr);
        if (!fn || PyModule_AddObject(m, restore_name.c_str(), fn.release()) < 0) return false;
        remember(module, m);
        return true;
    }

    static PyObject *reduce(PyObject *self, PyObject *const *, Py_ssize_t nargs, PyObject *kw) {
        if (!parse_none("__reduce__", nargs, kw)) return nullptr;
        Ref state(Layout::get_fields(self));
        if (!state) return nullptr;
        Ref dict(PyObject_GetAttrString(self, "__dict__"));
        if (!dict) {
            if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return nullptr;
            PyErr_Clear();
        }
        Ref restore_fn(module_global(module, restore_name.c_str()));
        if (!restore_fn) return nullptr;
        PyObject *cls = (PyObject *)Py_TYPE(self);
        if (!dict || dict.get() == Py_None)
            return Py_BuildValue("O(OlO)", restore_fn.get(), cls, checksum, state.get());
        Ref item(PyTuple_Pack(1, dict.get()));
        Ref grown(item ? PySequence_Concat(state.get(), item.get()) : nullptr);
        if (!grown) return nullptr;
        return Py_BuildValue("O(OlO)O", restore_fn.get(), cls, checksum, Py_None, grown.get());
    }

    // The fields, then (when the state holds more and the object has a
    // dictionary) the dictionary.
    static bool set_state(PyObject *self, PyObject *state) {
        if (!PyTuple_Check(state)) {
            PyErr_Format(PyExc_TypeError, "Expected %.16s, got %.200s", "tuple", Py_TYPE(state)->tp_name);
            return false;
        }
        if (!Layout::set_fields(self, state)) return false;
        if (PyTuple_GET_SIZE(state) <= count) return true;
        Ref dict(PyObject_GetAttrString(self, "__dict__"));
        if (!dict) {
            if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return false;
            PyErr_Clear();
            return true;
        }
        Ref r(PyObject_CallMethod(dict.get(), "update", "O", PyTuple_GET_ITEM(state, count)));
        return bool(r);
    }

    static PyObject *setstate(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kw) {
        if (!parse_one("__setstate__", nargs, kw)) return nullptr;
        if (!set_state(self, args[0])) return nullptr;
        Py_RETURN_NONE;
    }

    static PyObject *restore(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kw) {
        static PyObject *names[] = {KV_STR("type"), KV_STR("checksum"), KV_STR("state")};
        PyObject *a[3];
        if (!parse_several(restore_name.c_str(), args, nargs, kw, names, 3, a)) return nullptr;
        if (!check_checksum(a[1], checksum, field_list)) return nullptr;
        PyTypeObject *base = Layout::type();
        if (!PyType_Check(a[0]) || !PyType_IsSubtype((PyTypeObject *)a[0], base)) {
            PyErr_Format(PyExc_TypeError, "%S is not a subtype of %s", a[0], Layout::cls);
            return nullptr;
        }
        // Made without running the constructor.
        Ref empty(PyTuple_New(0));
        Ref obj(empty ? base->tp_new((PyTypeObject *)a[0], empty.get(), nullptr) : nullptr);
        if (!obj) return nullptr;
        if (a[2] != Py_None && !set_state(obj.get(), a[2])) return nullptr;
        return obj.release();
    }

    static PyMethodDef reduce_def() {
        return {"__reduce__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(&reduce)),
                METH_FASTCALL | METH_KEYWORDS, kReduceDoc};
    }
    static PyMethodDef setstate_def() {
        return {"__setstate__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(&setstate)),
                METH_FASTCALL | METH_KEYWORDS, kSetstateDoc};
    }
};

} // namespace kvtk
