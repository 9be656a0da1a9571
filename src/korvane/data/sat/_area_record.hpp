// Records of the satellite-data areas whose operations this package does not
// offer yet: classes without fields or method table, there so that the
// fronts of those areas can import them.  A header declares one with
//   KORVANE_AREA_RECORD(SatData)
// and its module with
//   KORVANE_AREA_RECORD_MODULE(sat_data, SatData, "doc")
#pragma once
#include "kvtk/module.hpp"
#include "kvtk/methodtype.hpp"

#define KORVANE_AREA_RECORD(Class) \
    struct Class##Object {         \
        PyObject_HEAD              \
    };

#define KORVANE_AREA_RECORD_MODULE(modname, Class, doc)                                             \
    namespace {                                                                                     \
    PyTypeObject type = kvtk::blank_type();                                                         \
    bool exec_module(PyObject *m) {                                                                 \
        type.tp_name = "korvane.data.sat." #modname "." #Class;                                     \
        type.tp_doc = doc;                                                                          \
        type.tp_basicsize = sizeof(Class##Object);                                                  \
        type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;                                   \
        type.tp_new = [](PyTypeObject *t, PyObject *, PyObject *) { return kvtk::new_instance(t); }; \
        return kvtk::ready_type(&type, kvtk::Signature()) &&                                        \
               PyModule_AddObject(m, #Class, kvtk::new_ref((PyObject *)&type)) == 0;                \
    }                                                                                               \
    }                                                                                               \
    KVTK_MODULE(modname, "korvane.data.sat", exec_module)
