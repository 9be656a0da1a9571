// Classes of plain C fields (a method-table pointer and numbers) that other
// classes, compiled or interpreter-level, may derive from: an allocation
// that accepts any arguments and ignores them (a subclass's constructor
// decides what they mean), and a deallocation that releases instances of
// the class itself and of every class derived from it.
#pragma once
#include "convert.hpp"
#include "methodtype.hpp"
#include "typeimport.hpp"

namespace kvtk {

// Interpreter-level subclasses reach this through the host's own subclass
// teardown, which has already cleared their dictionary and weak references,
// untracked them, and releases their class afterwards.  A heap class that
// inherits this deallocation directly owns a reference to its class, dropped
// here.
inline void plain_dealloc(PyObject *o) {
    PyTypeObject *tp = Py_TYPE(o);
    const bool owns_class_ref = (tp->tp_flags & Py_TPFLAGS_HEAPTYPE) && tp->tp_dealloc == &plain_dealloc;
    if (PyType_IS_GC(tp)) PyObject_GC_UnTrack(o);
    tp->tp_free(o);
    if (owns_class_ref) Py_DECREF(tp);
}

// `Object` begins with PyObject_HEAD and then `VTab *vtab`; every other field
// is plain data, zero after allocation.
template <class Object, class VTab>
struct PlainClass {
    static inline PyTypeObject type = blank_type();
    static inline VTab vtab{};

    static PyObject *tp_new(PyTypeObject *t, PyObject *, PyObject *) {
        PyObject *o = new_instance(t);
        if (!o) return nullptr;
        reinterpret_cast<Object *>(o)->vtab = &vtab;
        return o;
    }

    // A new instance of the class itself, with no arguments.
    static Object *make() {
        return reinterpret_cast<Object *>(tp_new(&type, nullptr, nullptr));
    }

    static bool check(PyObject *o) { return Py_TYPE(o) == &type || PyObject_TypeCheck(o, &type); }

    // Readies the class under its full dotted `name` (kept by the caller for
    // the life of the process), publishes its method table and adds it to
    // module `m` as `short_name`.
    static bool ready(PyObject *m, const char *name, const char *short_name, const char *doc, PyGetSetDef *getset,
                      PyMethodDef *methods, initproc init = nullptr, reprfunc repr = nullptr) {
        type.tp_name = name;
        type.tp_basicsize = sizeof(Object);
        type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
        type.tp_doc = doc;
        type.tp_new = tp_new;
        type.tp_init = init;
        type.tp_repr = repr;
        type.tp_dealloc = plain_dealloc;
        type.tp_getset = getset;
        type.tp_methods = methods;
        // Without an initialiser of its own the class takes no parameters;
        // one that has one documents them itself.
        bool readied = init ? ready_type(&type) : ready_type(&type, Signature());
        return readied && publish_vtable(&type, &vtab) &&
               PyModule_AddObject(m, short_name, new_ref(reinterpret_cast<PyObject *>(&type))) == 0;
    }
};

} // namespace kvtk
