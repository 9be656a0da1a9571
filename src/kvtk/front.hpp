// Singleton fronts: an interpreter-level class made by Metasingleton over an
// implementation class, whose deinitialize tears the service down and then
// forgets the singleton instance.
//
// A front module is a declaration: its module, its class, and the classes it
// imports by class (the binding first, the implementation class, its base,
// last):
//   KVTK_FRONT_MODULE(sensor_front, "korvane.services", SensorService,
//                     {"korvane.wrappers.sensor_binding", "SensorWrapper", sizeof(SensorWrapperObject)},
//                     ..., {"korvane.services._sensor_core", "_SensorService", sizeof(...)})
#pragma once
#include "args.hpp"
#include "module.hpp"
#include "pyclass.hpp"
#include "typeimport.hpp"
#include <initializer_list>
#include <iterator>

namespace kvtk {

struct FrontInfo {
    const char *module;         // import path of the front module
    const char *cls;            // the front class
    bool bind_imports = false;  // whether the imported classes become module names too
    PyObject *module_obj = nullptr;  // owned
    PyObject *super_fn = nullptr;    // the built-in super, kept at load
};

// A name of the front module, else of the built-ins, at the time of the call.
inline PyObject *front_global(PyObject *module, const char *name) {
    PyObject *v = PyDict_GetItemString(PyModule_GetDict(module), name);
    if (!v) v = PyDict_GetItemString(PyEval_GetBuiltins(), name);
    if (!v) {
        PyErr_Format(PyExc_NameError, "name '%s' is not defined", name);
        return nullptr;
    }
    return new_ref(v);
}

template <FrontInfo &F>
PyObject *front_deinitialize(PyObject *const *args, Py_ssize_t nargs, PyObject *kw) {
    if (!parse_one("deinitialize", nargs, kw)) return nullptr;
    PyObject *self = args[0];
    // The class is looked up at each of its uses, so a rebinding counts.
    Ref cls(front_global(F.module_obj, F.cls));
    Ref base(cls ? PyObject_CallFunctionObjArgs(F.super_fn, cls.get(), self, nullptr) : nullptr);
    Ref r(base ? PyObject_CallMethod(base.get(), "deinitialize", nullptr) : nullptr);
    if (r) {
        cls.reset(front_global(F.module_obj, F.cls));
        Ref forget(cls ? PyObject_GetAttrString(cls.get(), "_deleteInstance") : nullptr);
        cls.reset(forget ? front_global(F.module_obj, F.cls) : nullptr);
        r.reset(cls ? PyObject_CallOneArg(forget.get(), cls.get()) : nullptr);
    }
    if (!r) {
        std::string q = std::string(F.module) + "." + F.cls + ".deinitialize";
        add_traceback(q.c_str(), F.module);
        return nullptr;
    }
    Py_RETURN_NONE;
}

// The front module: imports each class of `types` by class (the last one is
// the base), then Metasingleton, then makes the front class.
template <FrontInfo &F>
bool front_module(PyObject *m, const TypeImport *types, size_t count) {
    Ref super_fn(front_global(m, "super"));
    if (!super_fn) return false;
    remember(F.super_fn, super_fn.get());
    PyTypeObject *last = nullptr;
    for (size_t i = 0; i < count; ++i) {
        if (!import_types(&types[i], 1, nullptr, 0, &last)) {
            Py_XDECREF(last);
            return false;
        }
        if (F.bind_imports && PyModule_AddObject(m, types[i].cls, new_ref((PyObject *)last)) < 0) {
            Py_DECREF(last);
            return false;
        }
    }
    Ref base((PyObject *)last);
    Ref meta(from_import("korvane.metasingleton", "Metasingleton"));
    if (!meta || PyModule_AddObject(m, "Metasingleton", new_ref(meta.get())) < 0) return false;
    remember(F.module_obj, m);
    static const MethodEntry methods[] = {
        {"deinitialize", &front_deinitialize<F>, KVTK_SIGNED("deinitialize", "($self, /)", ""), false}};
    Ref bases(PyTuple_Pack(1, base.get()));
    Ref current_meta(bases ? front_global(m, "Metasingleton") : nullptr);
    Ref cls(current_meta ? make_class(current_meta.get(), F.cls, bases.get(), F.module, nullptr, methods, 1)
                         : nullptr);
    return cls && PyModule_AddObject(m, F.cls, cls.release()) == 0;
}

} // namespace kvtk

#define KVTK_FRONT_MODULE_EX(modname, package, Front, bind, ...)                \
    KVTK_FRONT_MODULE_LIST_EX(modname, package, Front, bind, (std::array<kvtk::TypeImport, \
        std::size(std::initializer_list<kvtk::TypeImport>{__VA_ARGS__})>{{__VA_ARGS__}}))

// The same with the import-by-class list given as one std::array expression
// (composed with kvtk::join from shared groups).
#define KVTK_FRONT_MODULE_LIST_EX(modname, package, Front, bind, list)          \
    namespace {                                                                 \
    kvtk::FrontInfo front_info{package "." #modname, #Front, bind};             \
    constexpr auto front_imports = list;                                        \
    bool exec_front(PyObject *m) {                                              \
        return kvtk::front_module<front_info>(m, front_imports.data(), front_imports.size()); \
    }                                                                           \
    }                                                                           \
    KVTK_MODULE(modname, package, exec_front)
#define KVTK_FRONT_MODULE_LIST(modname, package, Front, list) \
    KVTK_FRONT_MODULE_LIST_EX(modname, package, Front, false, list)

// A front module whose namespace holds Metasingleton, the front class and
// __test__ only.
#define KVTK_FRONT_MODULE(modname, package, Front, ...) \
    KVTK_FRONT_MODULE_EX(modname, package, Front, false, __VA_ARGS__)
