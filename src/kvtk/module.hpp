// Module start-up in two steps (create, then exec), once per process:
//   - the first interpreter that imports a module keeps it: another one gets ImportError;
//   - importing again after the module left sys.modules gives back the first
//     module object, which the toolkit owns for the life of the process (C code
//     that remembers it can never see it freed);
//   - running the initialisation on another module object raises RuntimeError;
//   - an interpreter of another version than the one compiled for gets a warning;
//   - every module binds __test__ to an empty dictionary.
//
// A module is its exec function:
//   bool exec(PyObject *m) { ... add classes and names to m ... }
//   KVTK_MODULE(services, "korvane.services", exec)
#pragma once
#include "core.hpp"
#include <cstdio>
#include <cstdlib>

namespace kvtk {

using ExecFn = bool (*)(PyObject *module);

struct ModuleInfo {
    const char *name;        // full dotted import path
    const char *short_name;  // last part, as the host calls the extension
    ExecFn exec;
    PyObject *module = nullptr;  // the one module object, owned once its exec began
    int64_t interpreter = -1;    // the interpreter that imported it first
};

inline bool same_interpreter(ModuleInfo &M) {
    int64_t id = PyInterpreterState_GetID(PyInterpreterState_Get());
    if (id == -1 && PyErr_Occurred()) return false;
    if (M.interpreter == -1) {
        M.interpreter = id;
        return true;
    }
    if (M.interpreter == id) return true;
    PyErr_SetString(PyExc_ImportError,
                    "Interpreter change detected - this module can only be loaded into one interpreter per process.");
    return false;
}

// Warns when the running interpreter's major.minor differs from the one the
// module was compiled for.
inline bool check_version(const char *name) {
    const char *rt = Py_GetVersion();
    char *end = nullptr;
    long major = std::strtol(rt, &end, 10);
    long minor = (end && *end == '.') ? std::strtol(end + 1, nullptr, 10) : -1;
    if (major == PY_MAJOR_VERSION && minor == PY_MINOR_VERSION) return true;
    char compiled[32], running[32];
    std::snprintf(compiled, sizeof compiled, "%d.%d", PY_MAJOR_VERSION, PY_MINOR_VERSION);
    std::snprintf(running, sizeof running, "%ld.%ld", major, minor);
    return PyErr_WarnFormat(PyExc_RuntimeWarning, 1,
                            "compiletime version %s of module '%.100s' does not match runtime version %s", compiled,
                            name, running) == 0;
}

template <ModuleInfo &M>
PyObject *module_create(PyObject *found, PyModuleDef *) {
    if (!same_interpreter(M)) return nullptr;
    if (M.module) return new_ref(M.module);
    Ref name(PyObject_GetAttrString(found, "name"));
    return name ? PyModule_NewObject(name.get()) : nullptr;
}

template <ModuleInfo &M>
int module_exec(PyObject *m) {
    if (M.module) {
        if (M.module == m) return 0;  // imported again: the module is already whole
        PyErr_Format(PyExc_RuntimeError, "Module '%s' has already been imported. Re-initialisation is not supported.",
                     M.short_name);
        return -1;
    }
    if (!check_version(M.name)) return -1;
    M.module = new_ref(m);
    Ref test(PyDict_New());
    if (test && PyModule_AddObject(m, "__test__", test.release()) == 0 && M.exec(m)) return 0;
    // A failed start leaves nothing remembered, so a later import starts afresh.
    std::string where = std::string("init ") + M.name;
    add_traceback(where.c_str(), M.name);
    Py_CLEAR(M.module);
    return -1;
}

} // namespace kvtk

// The module definition and PyInit function of module `modname` of `package`,
// started by `exec_fn`.  The module object is then `kv_module.module`.
#define KVTK_MODULE(modname, package, exec_fn) KVTK_MODULE_AS(modname, package "." #modname, exec_fn)

// The same, with the full import path given as any C-string expression.
#define KVTK_MODULE_AS(modname, fullname, exec_fn)                                                      \
    namespace {                                                                                         \
    kvtk::ModuleInfo kv_module{fullname, #modname, exec_fn};                                           \
    PyModuleDef_Slot kv_slots[] = {                                                                     \
        {Py_mod_create, reinterpret_cast<void *>(&kvtk::module_create<kv_module>)},                     \
        {Py_mod_exec, reinterpret_cast<void *>(&kvtk::module_exec<kv_module>)},                         \
        {0, nullptr}};                                                                                  \
    PyModuleDef kv_def = {PyModuleDef_HEAD_INIT, #modname, nullptr, 0, nullptr, kv_slots, nullptr, nullptr, nullptr}; \
    }                                                                                                   \
    PyMODINIT_FUNC PyInit_##modname(void) { return PyModuleDef_Init(&kv_def); }
