// Construction by vectorcall: calling one of the toolkit's classes builds the
// object at once (allocation, fields, arguments) where the host's generic
// path would go through its class call, an argument tuple, tp_new and then
// tp_init.  A class declares
//
//   PyObject *make(PyTypeObject *t, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames)
//
// doing exactly what its tp_new followed by its tp_init do, and installs it
// with set_construct<make>(type) once the class is readied.
//
// Only a compiled class whose tp_new and tp_init are still the ones the make
// function stands for is built this way.  Anything else that reaches the
// entry (an interpreter-level subclass, whose __new__ or __init__ may be
// overridden and whose instances the host prepares itself; a compiled
// subclass with an allocation of its own) is built by its metaclass's own
// call, as without the entry.  The host versions differ in whether a class
// call honours tp_vectorcall at all and whether subclasses inherit it: this
// check makes every one of them give the same objects.
#pragma once
#include "core.hpp"

namespace kvtk {

using MakeFn = PyObject *(*)(PyTypeObject *t, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames);

// The class call as the host makes it, from vectorcall arguments.
KV_COLD inline PyObject *call_as_host(PyObject *type, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    Ref tuple(PyTuple_New(nargs));
    if (!tuple) return nullptr;
    for (Py_ssize_t i = 0; i < nargs; ++i) PyTuple_SET_ITEM(tuple.get(), i, new_ref(args[i]));
    Ref kwargs;
    if (kwnames && PyTuple_GET_SIZE(kwnames) > 0) {
        kwargs.reset(PyDict_New());
        if (!kwargs) return nullptr;
        for (Py_ssize_t k = 0; k < PyTuple_GET_SIZE(kwnames); ++k)
            if (PyDict_SetItem(kwargs.get(), PyTuple_GET_ITEM(kwnames, k), args[nargs + k]) < 0) return nullptr;
    }
    ternaryfunc call = Py_TYPE(type)->tp_call;
    if (!call) {
        PyErr_Format(PyExc_TypeError, "'%.200s' object is not callable", Py_TYPE(type)->tp_name);
        return nullptr;
    }
    return call(type, tuple.get(), kwargs.get());
}

// The entry of the classes built by `Make`: what they were readied with
// (their tp_new and tp_init) is what Make stands for.
template <MakeFn Make>
struct Construct {
    static inline newfunc readied_new = nullptr;
    static inline initproc readied_init = nullptr;

    static PyObject *vectorcall(PyObject *callable, PyObject *const *args, size_t nargsf, PyObject *kwnames) {
        auto *t = reinterpret_cast<PyTypeObject *>(callable);
        const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
        if (KV_LIKELY(t->tp_new == readied_new && t->tp_init == readied_init &&
                      !(t->tp_flags & Py_TPFLAGS_HEAPTYPE) && Py_TYPE(callable) == &PyType_Type))
            return Make(t, args, nargs, kwnames);
        return call_as_host(callable, args, nargs, kwnames);
    }
};

// Gives a readied class its construction entry: `Make` does what the
// class's tp_new and tp_init (its own or inherited) do together.  Classes
// sharing one Make share their tp_new and tp_init; one that does not keeps
// the host's way.
template <MakeFn Make>
inline void set_construct(PyTypeObject &type) {
    using C = Construct<Make>;
    if (C::readied_new && (C::readied_new != type.tp_new || C::readied_init != type.tp_init)) return;
    C::readied_new = type.tp_new;
    C::readied_init = type.tp_init;
    type.tp_vectorcall = &C::vectorcall;
}

// A new object of the compiled class `t` with every field zero, as the
// host's generic allocation gives it (and, for a collected class, tracked).
inline PyObject *allocate(PyTypeObject *t) { return t->tp_alloc(t, 0); }

// The same, not tracked by the collector yet: for a collected class whose
// new objects refer to nothing (untracked objects cost the collector
// nothing); the caller tracks it once it holds references.  `Object` is the
// class's struct: an object of exactly its size is cleared in line.
template <class Object>
inline PyObject *allocate_untracked(PyTypeObject *t) {
    if (!PyType_IS_GC(t)) return t->tp_alloc(t, 0);
    PyObject *o = PyObject_GC_New(PyObject, t);
    if (!o) return nullptr;
    char *fields = reinterpret_cast<char *>(o) + sizeof(PyObject);
    if (KV_LIKELY(t->tp_basicsize == (Py_ssize_t)sizeof(Object)))
        std::memset(fields, 0, sizeof(Object) - sizeof(PyObject));
    else
        std::memset(fields, 0, (size_t)t->tp_basicsize - sizeof(PyObject));
    return o;
}

} // namespace kvtk
