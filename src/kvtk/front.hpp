// Singleton fronts: an interpreter-level class made by Metasingleton over an
// implementation class, whose deinitialize tears the service down and then
// forgets the singleton instance.
#pragma once
#include "args.hpp"
#include "module.hpp"
#include "pyclass.hpp"
#include "typeimport.hpp"

namespace kvtk {

struct TypeImport {
    const char *module;
    const char *cls;
    size_t size;
};

struct FrontInfo {
    const char *module;       // import path of the front module
    const char *cls;          // the front class
    PyObject *module_obj = nullptr;  // owned
};

template <FrontInfo &F>
PyObject *front_deinitialize(PyObject *const *args, Py_ssize_t nargs, PyObject *kw) {
    if (!parse_one("deinitialize", nargs, kw)) return nullptr;
    PyObject *self = args[0];
    Ref cls(module_global(F.module_obj, F.cls));
    Ref base(cls ? PyObject_CallFunctionObjArgs((PyObject *)&PySuper_Type, cls.get(), self, nullptr) : nullptr);
    Ref r(base ? PyObject_CallMethod(base.get(), "deinitialize", nullptr) : nullptr);
    if (r) {
        cls.reset(module_global(F.module_obj, F.cls));
        Ref forget(cls ? PyObject_GetAttrString(cls.get(), "_deleteInstance") : nullptr);
        r.reset(forget ? PyObject_CallOneArg(forget.get(), cls.get()) : nullptr);
    }
    if (!r) {
        std::string q = std::string(F.module) + "." + F.cls + ".deinitialize";
        add_traceback(q.c_str(), "korvane");
        return nullptr;
    }
    Py_RETURN_NONE;
}

// The front module: imports each class of `types` (the last one is the base)
// by type with its method table, then Metasingleton, then makes the front.
template <FrontInfo &F>
bool front_module(PyObject *m, const TypeImport *types, size_t count) {
    Ref base;
    for (size_t i = 0; i < count; ++i) {
        void *vtab;
        PyTypeObject *t = import_class(types[i].module, types[i].cls, types[i].size, &vtab);
        if (!t) return false;
        base.reset((PyObject *)t);
        if (PyModule_AddObject(m, types[i].cls, new_ref(base.get())) < 0) return false;
    }
    Ref meta(import_from("korvane.metasingleton", "Metasingleton"));
    if (!meta || PyModule_AddObject(m, "Metasingleton", new_ref(meta.get())) < 0) return false;
    remember(F.module_obj, m);
    static const MethodSpec methods[] = {{"deinitialize", &front_deinitialize<F>, nullptr, false}};
    Ref bases(PyTuple_Pack(1, base.get()));
    Ref cls(bases ? make_class(meta.get(), F.cls, bases.get(), F.module, nullptr, methods, 1) : nullptr);
    return cls && PyModule_AddObject(m, F.cls, cls.release()) == 0;
}

} // namespace kvtk

// A front module: KVTK_FRONT_MODULE(library_main_front, "korvane.services", DllMainService, imports...)
#define KVTK_FRONT_MODULE(modname, package, Front, ...)                         \
    namespace {                                                                 \
    kvtk::FrontInfo front_info{package "." #modname, #Front};                   \
    const kvtk::TypeImport front_imports[] = {__VA_ARGS__};                     \
    bool exec_front(PyObject *m) {                                              \
        return kvtk::front_module<front_info>(m, front_imports,                 \
                                              sizeof front_imports / sizeof *front_imports); \
    }                                                                           \
    }                                                                           \
    KVTK_MODULE(modname, package, exec_front)
