// Interpreter-level classes built from C++: functions that bind as methods
// and carry their qualified names, and classes made by calling a metaclass
// with (name, bases, namespace) as a class statement would.
#pragma once
#include "methodtype.hpp"

namespace kvtk {

struct MethodSpec {
    const char *name;
    Impl impl;
    const char *doc;     // null: no documentation string
    bool property;       // a read-only property whose getter is `impl`
};

// Builds `name` by calling `metaclass(name, bases, namespace)`; the namespace
// holds __module__, __qualname__, the documentation string, __metaclass__
// and the methods, in that order.
inline PyObject *make_class(PyObject *metaclass, const char *name, PyObject *bases, const char *module,
                            const char *doc, const MethodSpec *methods, size_t count) {
    Ref ns(PyDict_New());
    if (!ns) return nullptr;
    Ref mod(PyUnicode_FromString(module)), qual(PyUnicode_FromString(name));
    if (!mod || !qual) return nullptr;
    if (PyDict_SetItemString(ns.get(), "__module__", mod.get()) < 0 ||
        PyDict_SetItemString(ns.get(), "__qualname__", qual.get()) < 0)
        return nullptr;
    if (doc) {
        Ref d(PyUnicode_FromString(doc));
        if (!d || PyDict_SetItemString(ns.get(), "__doc__", d.get()) < 0) return nullptr;
    }
    if (PyDict_SetItemString(ns.get(), "__metaclass__", metaclass) < 0) return nullptr;
    for (size_t i = 0; i < count; ++i) {
        const MethodSpec &m = methods[i];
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
        if (PyDict_SetItemString(ns.get(), m.name, f.get()) < 0) return nullptr;
    }
    Ref nm(PyUnicode_FromString(name));
    if (!nm) return nullptr;
    return PyObject_CallFunctionObjArgs(metaclass, nm.get(), bases, ns.get(), nullptr);
}

} // namespace kvtk
