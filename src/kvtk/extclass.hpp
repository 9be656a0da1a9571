// Extension classes whose one object field is all the garbage collector
// needs to see (a binding's library object, a service's binding).
#pragma once
#include "methodtype.hpp"
#include "typeimport.hpp"

namespace kvtk {

template <class Object, PyObject *Object::*Field>
struct ObjectField {
    static int traverse(PyObject *o, visitproc visit, void *arg) {
        Py_VISIT(reinterpret_cast<Object *>(o)->*Field);
        return 0;
    }
    static int clear(PyObject *o) {
        Py_SETREF(reinterpret_cast<Object *>(o)->*Field, new_ref(Py_None));
        return 0;
    }
    // Destroying the object never releases a library: only deinitialize does.
    static void dealloc(PyObject *o) {
        PyObject_GC_UnTrack(o);
        Py_CLEAR(reinterpret_cast<Object *>(o)->*Field);
        Py_TYPE(o)->tp_free(o);
    }
};

// Readies `type` as a subclassable, collected class named `name` (its full
// dotted name) and publishes its method table.
template <class Object, PyObject *Object::*Field>
inline bool ready_class(PyTypeObject &type, const std::string &name, newfunc tp_new, PyMethodDef *methods,
                        void *vtab) {
    static std::string full;  // tp_name must outlive the class
    full = name;
    using F = ObjectField<Object, Field>;
    type.tp_name = full.c_str();
    type.tp_basicsize = sizeof(Object);
    type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC;
    type.tp_new = tp_new;
    type.tp_dealloc = F::dealloc;
    type.tp_traverse = F::traverse;
    type.tp_clear = F::clear;
    type.tp_methods = methods;
    return ready_type(&type, Signature()) && publish_vtable(&type, vtab);
}

} // namespace kvtk
