// Interpreter-level classes built from C++: functions that bind as methods
// and carry their qualified names, and classes made by calling a metaclass
// with (name, bases, namespace) as a class statement would.
#pragma once
#include "methodtype.hpp"

namespace kvtk {

struct MethodEntry {
    const char *name;
    Impl impl;
    const char *doc;     // null: no documentation string
    bool property;       // a read-only property whose getter is `impl`
};

// The namespace a class statement starts from: the base's own metaclass
// prepares it (its __prepare__ called with (name, bases)); a new dictionary
// where it has none.  The class's own metaclass is not consulted.
inline PyObject *prepare_namespace(PyObject *name, PyObject *bases) {
    PyObject *base_meta = PyTuple_GET_SIZE(bases) ? (PyObject *)Py_TYPE(PyTuple_GET_ITEM(bases, 0))
                                                  : (PyObject *)&PyType_Type;
    Ref prepare(PyObject_GetAttrString(base_meta, "__prepare__"));
    if (!prepare) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return nullptr;
        PyErr_Clear();
        return PyDict_New();
    }
    return PyObject_CallFunctionObjArgs(prepare.get(), name, bases, nullptr);
}

// Builds `name` as a class statement naming `metaclass` as `__metaclass__`
// would: the namespace gets __module__, __qualname__, the documentation
// string (when there is one), __metaclass__ and the methods, in that order;
// then the namespace's __metaclass__ (or the base's metaclass, where it has
// none) is called with (name, bases, namespace).
inline PyObject *make_class(PyObject *metaclass, const char *name, PyObject *bases, const char *module,
                            const char *doc, const MethodEntry *methods, size_t count) {
    Ref nm(PyUnicode_FromString(name));
    Ref ns(nm ? prepare_namespace(nm.get(), bases) : nullptr);
    if (!ns) return nullptr;
    Ref mod(PyUnicode_FromString(module));
    if (!mod) return nullptr;
    if (PyObject_SetItem(ns.get(), KV_STR("__module__"), mod.get()) < 0 ||
        PyObject_SetItem(ns.get(), KV_STR("__qualname__"), nm.get()) < 0)
        return nullptr;
    if (doc) {
        Ref d(PyUnicode_FromString(doc));
        if (!d || PyObject_SetItem(ns.get(), KV_STR("__doc__"), d.get()) < 0) return nullptr;
    }
    if (PyObject_SetItem(ns.get(), KV_STR("__metaclass__"), metaclass) < 0) return nullptr;
    for (size_t i = 0; i < count; ++i) {
        const MethodEntry &m = methods[i];
        std::string qualname = std::string(name) + "." + m.name;
        Ref f(make_function(m.impl, m.name, qualname.c_str(), module, m.property ? nullptr : m.doc));
        if (!f) return nullptr;
        if (m.property) {
            Ref d(m.doc ? PyUnicode_FromString(m.doc) : new_ref(Py_None));
            f.reset(d ? PyObject_CallFunctionObjArgs((PyObject *)&PyProperty_Type, f.get(), Py_None, Py_None,
                                                     d.get(), nullptr)
                      : nullptr);
            if (!f) return nullptr;
        }
        Ref key(PyUnicode_FromString(m.name));
        if (!key || PyObject_SetItem(ns.get(), key.get(), f.get()) < 0) return nullptr;
    }
    Ref meta(PyMapping_GetItemString(ns.get(), "__metaclass__"));
    if (!meta) {
        if (!PyErr_ExceptionMatches(PyExc_KeyError)) return nullptr;
        PyErr_Clear();
        meta.reset(new_ref(PyTuple_GET_SIZE(bases) ? (PyObject *)Py_TYPE(PyTuple_GET_ITEM(bases, 0))
                                                   : (PyObject *)&PyType_Type));
    }
    return PyObject_CallFunctionObjArgs(meta.get(), nm.get(), bases, ns.get(), nullptr);
}

} // namespace kvtk
