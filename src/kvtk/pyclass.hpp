// Interpreter-level classes built from C++: functions that bind as methods
// and carry their qualified names, and classes made by calling a metaclass
// with (name, bases, namespace) as a class statement would.
#pragma once
#include "core.hpp"
#include <structmember.h>

namespace kvtk {

// An implementation receives every argument, the bound object first.
using Impl = PyObject *(*)(PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames);

struct FunctionObject {
    PyObject_HEAD
    vectorcallfunc vectorcall;
    Impl impl;
    PyObject *name;
    PyObject *qualname;
    PyObject *module;
    PyObject *doc;
};

inline PyObject *function_vectorcall(PyObject *callable, PyObject *const *args, size_t nargsf,
                                     PyObject *kwnames) {
    return reinterpret_cast<FunctionObject *>(callable)->impl(args, PyVectorcall_NARGS(nargsf), kwnames);
}

inline PyObject *function_get(PyObject *self, PyObject *obj, PyObject *) {
    if (!obj) return new_ref(self);
    return PyMethod_New(self, obj);
}

inline void function_dealloc(PyObject *self) {
    auto *f = reinterpret_cast<FunctionObject *>(self);
    Py_XDECREF(f->name);
    Py_XDECREF(f->qualname);
    Py_XDECREF(f->module);
    Py_XDECREF(f->doc);
    PyObject_Free(self);
}

inline PyObject *function_repr(PyObject *self) {
    return PyUnicode_FromFormat("<function %U at %p>", reinterpret_cast<FunctionObject *>(self)->qualname, self);
}

inline PyMemberDef function_members[] = {
    {"__name__", T_OBJECT, offsetof(FunctionObject, name), READONLY, nullptr},
    {"__qualname__", T_OBJECT, offsetof(FunctionObject, qualname), READONLY, nullptr},
    {"__module__", T_OBJECT, offsetof(FunctionObject, module), READONLY, nullptr},
    {"__doc__", T_OBJECT, offsetof(FunctionObject, doc), READONLY, nullptr},
    {nullptr, 0, 0, 0, nullptr},
};

inline PyTypeObject FunctionType = [] {
    PyTypeObject t = blank_type();
    t.tp_name = "kvtk_function";
    t.tp_basicsize = sizeof(FunctionObject);
    t.tp_dealloc = function_dealloc;
    t.tp_vectorcall_offset = offsetof(FunctionObject, vectorcall);
    t.tp_repr = function_repr;
    t.tp_call = PyVectorcall_Call;
    t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_VECTORCALL | Py_TPFLAGS_METHOD_DESCRIPTOR;
    t.tp_members = function_members;
    t.tp_descr_get = function_get;
    return t;
}();

inline PyObject *make_function(Impl impl, const char *name, const char *qualname, const char *module,
                               const char *doc) {
    if (!(FunctionType.tp_flags & Py_TPFLAGS_READY) && PyType_Ready(&FunctionType) < 0) return nullptr;
    auto *f = PyObject_New(FunctionObject, &FunctionType);
    if (!f) return nullptr;
    f->vectorcall = function_vectorcall;
    f->impl = impl;
    f->name = PyUnicode_FromString(name);
    f->qualname = PyUnicode_FromString(qualname);
    f->module = PyUnicode_FromString(module);
    f->doc = doc ? PyUnicode_FromString(doc) : new_ref(Py_None);
    if (!f->name || !f->qualname || !f->module || !f->doc) {
        Py_DECREF(f);
        return nullptr;
    }
    return reinterpret_cast<PyObject *>(f);
}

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
