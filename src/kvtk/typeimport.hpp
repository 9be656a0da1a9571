// Classes shared between modules at C level: publishing a class's method
// table in its dictionary, importing a class with a size check, and C
// functions published by name with a signature text.
#pragma once
#include "core.hpp"
#include <array>

namespace kvtk {

// The one dictionary key under which every korvane class keeps its method table.
constexpr const char *kVTableKey = "__kv_vtable__";
constexpr const char *kVTableCapsule = "korvane.vtable";
// The module attribute that holds published C functions.
constexpr const char *kCApiKey = "__kv_capi__";

inline bool publish_vtable(PyTypeObject *type, void *vtab) {
    Ref cap(PyCapsule_New(vtab, kVTableCapsule, nullptr));
    if (!cap) return false;
    if (PyDict_SetItemString(type->tp_dict, kVTableKey, cap.get()) < 0) return false;
    PyType_Modified(type);
    return true;
}

inline void *get_vtable(PyTypeObject *type) {
    PyObject *cap = type->tp_dict ? PyDict_GetItemString(type->tp_dict, kVTableKey) : nullptr;
    if (!cap) {
        PyErr_Format(PyExc_AttributeError, "%.200s has no published method table", type->tp_name);
        return nullptr;
    }
    return PyCapsule_GetPointer(cap, kVTableCapsule);
}

// Imports class `name` of `module`, whose instances must be at least `size`
// bytes (a larger instance only warns).  Returns a new reference.
inline PyTypeObject *import_type(const char *module, const char *name, size_t size) {
    Ref obj(import_from(module, name));
    if (!obj) return nullptr;
    if (!PyType_Check(obj.get())) {
        PyErr_Format(PyExc_TypeError, "%.200s.%.200s is not a type object", module, name);
        return nullptr;
    }
    Py_ssize_t basic = ((PyTypeObject *)obj.get())->tp_basicsize;
    if ((size_t)basic < size) {
        PyErr_Format(PyExc_ValueError,
                     "%.200s.%.200s size changed, may indicate binary incompatibility. "
                     "Expected %zd from C header, got %zd from PyObject",
                     module, name, (Py_ssize_t)size, basic);
        return nullptr;
    }
    if ((size_t)basic > size) {
        if (PyErr_WarnFormat(nullptr, 0,
                             "%.200s.%.200s size changed, may indicate binary incompatibility. "
                             "Expected %zd from C header, got %zd from PyObject",
                             module, name, (Py_ssize_t)size, basic) < 0)
            return nullptr;
    }
    return (PyTypeObject *)obj.release();
}

// import_type plus the class's method table, cast to the importer's view of it.
template <class VTab>
inline PyTypeObject *import_class(const char *module, const char *name, size_t size, VTab **vtab) {
    PyTypeObject *t = import_type(module, name, size);
    if (!t) return nullptr;
    *vtab = static_cast<VTab *>(get_vtable(t));
    if (!*vtab) { Py_DECREF(t); return nullptr; }
    return t;
}

// Publishes a C function of `module` under `name`, with its signature text.
inline bool export_function(PyObject *module, const char *name, void (*fp)(), const char *sig) {
    Ref d(PyObject_GetAttrString(module, kCApiKey));
    if (!d) {
        PyErr_Clear();
        d.reset(PyDict_New());
        if (!d || PyModule_AddObject(module, kCApiKey, new_ref(d.get())) < 0) return false;
    }
    Ref cap(PyCapsule_New(reinterpret_cast<void *>(fp), sig, nullptr));
    return cap && PyDict_SetItemString(d.get(), name, cap.get()) == 0;
}

// The same for a function of any type.
template <class F>
inline bool export_function(PyObject *module, const char *name, F *fp, const char *sig) {
    return export_function(module, name, reinterpret_cast<void (*)()>(fp), sig);
}

// Imports a published C function; refuses a different signature text.
template <class F>
inline bool import_function(const char *module, const char *name, F *fp, const char *sig) {
    Ref d(import_from(module, kCApiKey));
    if (!d) return false;
    PyObject *cap = PyDict_GetItemString(d.get(), name);
    if (!cap) {
        PyErr_Format(PyExc_ImportError, "%.200s does not export expected C function %.200s", module, name);
        return false;
    }
    const char *have = PyCapsule_GetName(cap);
    if (!have || std::strcmp(have, sig) != 0) {
        PyErr_Format(PyExc_TypeError, "C function %.200s.%.200s has wrong signature (expected %.500s, got %.500s)",
                     module, name, sig, have ? have : "");
        return false;
    }
    *fp = reinterpret_cast<F>(PyCapsule_GetPointer(cap, have));
    return *fp != nullptr;
}

// `from <module> import <name>`: a module without the name raises
// ImportError "cannot import name <name>".
inline PyObject *from_import(const char *module, const char *name) {
    Ref m(PyImport_ImportModule(module));
    if (!m) return nullptr;
    PyObject *v = PyObject_GetAttrString(m.get(), name);
    if (!v && PyErr_ExceptionMatches(PyExc_AttributeError)) {
        PyErr_Clear();
        Ref n(PyUnicode_FromString(name));
        if (n) PyErr_Format(PyExc_ImportError, "cannot import name %S", n.get());
    }
    return v;
}

// One class of a module's import-by-class list: module path, class name,
// the instance size the importer is built against, and whether the class
// must publish its method table.
struct TypeImport {
    const char *module;
    const char *cls;
    size_t size;
    bool table = true;
};

// A class of the list that the importer keeps for its own use: `store`
// takes the imported class (a new reference) and its method table.
struct Capture {
    const char *cls;
    void (*store)(PyTypeObject *type, void *vtab);
};

// The lists are composed from shared groups at compile time.
template <size_t... N>
constexpr std::array<TypeImport, (N + ... + 0)> join(const std::array<TypeImport, N> &...parts) {
    std::array<TypeImport, (N + ... + 0)> all{};
    size_t k = 0;
    ((void)[&] { for (const TypeImport &t : parts) all[k++] = t; }(), ...);
    return all;
}
constexpr std::array<TypeImport, 1> one(TypeImport t) { return {t}; }

// Imports the classes of `list` in order, checking each as TypeImport says,
// and hands the captured ones to their owners.  `last` (when given) receives
// the last class imported, a new reference.
inline bool import_types(const TypeImport *list, size_t n, const Capture *captures, size_t ncaptures,
                         PyTypeObject **last = nullptr) {
    for (size_t i = 0; i < n; ++i) {
        void *vtab = nullptr;
        PyTypeObject *t = list[i].table ? import_class(list[i].module, list[i].cls, list[i].size, &vtab)
                                        : import_type(list[i].module, list[i].cls, list[i].size);
        if (!t) return false;
        for (size_t c = 0; c < ncaptures; ++c)
            if (std::strcmp(captures[c].cls, list[i].cls) == 0) {
                Py_INCREF(t);
                captures[c].store(t, vtab);
            }
        if (last) Py_XSETREF(*last, t);
        else Py_DECREF(t);  // its module keeps it
    }
    return true;
}

// A C function that a module takes from another's table when it loads.
struct FunctionImport {
    const char *module;
    const char *name;
    const char *sig;
    void (**into)();
};

inline bool import_functions(const FunctionImport *list, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!import_function(list[i].module, list[i].name, list[i].into, list[i].sig)) return false;
    return true;
}

} // namespace kvtk
