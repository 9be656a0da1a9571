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
#include "typeimport.hpp"
#include <string>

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

// How the class itself is built, published beside its method table (as
// the table capsule's context) for the modules that make its instances:
// its make function and, for a class whose new instances hold no reference
// and nothing that points into themselves, the image of such an instance's
// fields (every byte after the object header) and whether it is tracked.
struct Construction {
    MakeFn make;
    const char *image = nullptr;  // null: made by `make`
    Py_ssize_t image_size = 0;
    bool tracked = false;
};

// The entry of the classes built by `Make`: what they were readied with
// (their tp_new and tp_init) is what Make stands for.
template <MakeFn Make>
struct Construct {
    static inline newfunc readied_new = nullptr;
    static inline initproc readied_init = nullptr;
    static inline Construction published{Make};
    static inline std::string image;

    static PyObject *vectorcall(PyObject *callable, PyObject *const *args, size_t nargsf, PyObject *kwnames) {
        auto *t = reinterpret_cast<PyTypeObject *>(callable);
        const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
        if (KV_LIKELY(t->tp_new == readied_new && t->tp_init == readied_init &&
                      !(t->tp_flags & Py_TPFLAGS_HEAPTYPE) && Py_TYPE(callable) == &PyType_Type))
            return Make(t, args, nargs, kwnames);
        return call_as_host(callable, args, nargs, kwnames);
    }

    // The image of an instance Make gives without arguments, when the class
    // declares its new instances imageable and allocates the host's way.
    static void capture(PyTypeObject &type) {
        published.image = nullptr;
        if (type.tp_itemsize != 0 || type.tp_alloc != PyType_GenericAlloc) return;
        PyObject *o = Make(&type, nullptr, 0, nullptr);
        if (!o) {
            PyErr_Clear();  // then made by Make
            return;
        }
        image.assign(reinterpret_cast<char *>(o) + sizeof(PyObject), (size_t)type.tp_basicsize - sizeof(PyObject));
        published.tracked = PyType_IS_GC(&type) && PyObject_GC_IsTracked(o);
        Py_DECREF(o);
        published.image = image.data();
        published.image_size = (Py_ssize_t)image.size();
    }
};

// Gives a readied class its construction entry: `Make` does what the
// class's tp_new and tp_init (its own or inherited) do together.  Classes
// sharing one Make share their tp_new and tp_init; one that does not keeps
// the host's way.  A class with a published method table publishes its
// construction there too; `imageable` says that its new instances hold no
// reference and nothing that points into themselves.
template <MakeFn Make>
inline void set_construct(PyTypeObject &type, bool imageable = false) {
    using C = Construct<Make>;
    if (C::readied_new && (C::readied_new != type.tp_new || C::readied_init != type.tp_init)) return;
    C::readied_new = type.tp_new;
    C::readied_init = type.tp_init;
    type.tp_vectorcall = &C::vectorcall;
    PyObject *cap = type.tp_dict ? PyDict_GetItemString(type.tp_dict, kVTableKey) : nullptr;
    if (!cap) return;
    if (imageable) C::capture(type);
    if (PyCapsule_SetContext(cap, &C::published) < 0) PyErr_Clear();
}

// What class `t` publishes of its construction, or null.
inline const Construction *construction_of(PyTypeObject *t) {
    PyObject *cap = t->tp_dict ? PyDict_GetItemString(t->tp_dict, kVTableKey) : nullptr;
    return cap ? static_cast<const Construction *>(PyCapsule_GetContext(cap)) : nullptr;
}

// A new instance of class `t` itself (another module's, with construction
// `c` as it published it), what calling it with no arguments gives: its
// allocation with the published image, or else what its make function gives;
// a class that publishes nothing is called.  `Object`, the class's struct
// where the caller knows it, lets an image of its size be copied in line.
template <class Object = PyObject>
inline PyObject *make_instance(PyTypeObject *t, const Construction *c) {
    if (c && c->image) {
        // Allocated as the class allocates, the host's way, without clearing
        // (the image covers every field); a collected class's instance is
        // tracked, if at all, once it is whole.
        PyObject *o = PyType_IS_GC(t) ? PyObject_GC_New(PyObject, t)
                                      : PyObject_Init(static_cast<PyObject *>(PyObject_Malloc((size_t)t->tp_basicsize)), t);
        if (!o) return nullptr;
        char *fields = reinterpret_cast<char *>(o) + sizeof(PyObject);
        constexpr size_t known = sizeof(Object) - sizeof(PyObject);
        if (known && c->image_size == (Py_ssize_t)known) std::memcpy(fields, c->image, known);
        else std::memcpy(fields, c->image, (size_t)c->image_size);
        if (c->tracked) PyObject_GC_Track(o);
        return o;
    }
    if (c) return c->make(t, nullptr, 0, nullptr);
    return call_no_args(reinterpret_cast<PyObject *>(t));
}

// A class of another module that a module makes instances of: the class
// (owned) and its construction; `Object`, its struct where known.
template <class Object = PyObject>
struct MadeClass {
    PyTypeObject *type = nullptr;
    const Construction *construction = nullptr;

    // Imports class `name` of `module` (instances at least `size` bytes)
    // with its method table.
    bool import(const char *module, const char *name, size_t size) {
        void *table = nullptr;
        PyTypeObject *t = import_class(module, name, size, &table);
        if (!t) return false;
        take(t);
        return true;
    }
    // Takes class `t` (a new reference), as imported.
    void take(PyTypeObject *t) {
        Py_XSETREF(type, t);
        construction = construction_of(t);
    }
    PyObject *make() const { return make_instance<Object>(type, construction); }
};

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
