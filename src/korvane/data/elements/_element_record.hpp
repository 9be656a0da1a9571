// Element records of one shape: an epoch and six element values behind a
// method table whose slot 0 gives the address of the six (contiguous).  The
// record modules of the other element sets declare theirs with
//   KORVANE_ELEMENT_RECORD(EquinoctialElements)                       (header)
//   KORVANE_ELEMENT_RECORD_MODULE(equinoctial_elements, EquinoctialElements, "doc")   (module)
#pragma once
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#define KORVANE_ELEMENT_RECORD(Class)                              \
    struct Class##Object;                                          \
    struct Class##VTab {                                           \
        double *(*to_ptr)(Class##Object *self); /* slot 0 */       \
    };                                                             \
    struct Class##Object {                                         \
        PyObject_HEAD                                              \
        Class##VTab *vtab;                                         \
        double _time; /* epoch of the elements */                  \
        double _elements[6];                                       \
    };

// The whole module: the class, zero when made, ignoring its arguments (a
// subclass's constructor decides what they mean).
#define KORVANE_ELEMENT_RECORD_MODULE(modname, Class, doc)                                            \
    namespace {                                                                                       \
    using C = kvtk::PlainClass<Class##Object, Class##VTab>;                                          \
    double *to_ptr(Class##Object *self) { return self->_elements; }                                  \
    bool exec_module(PyObject *m) {                                                                   \
        C::vtab.to_ptr = &to_ptr;                                                                     \
        return C::ready(m, "korvane.data.elements." #modname "." #Class, #Class, doc, nullptr, nullptr); \
    }                                                                                                 \
    }                                                                                                 \
    KVTK_MODULE(modname, "korvane.data.elements", exec_module)
