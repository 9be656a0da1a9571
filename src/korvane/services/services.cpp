// The registry: one object that knows the folder of the library files,
// initialises each service with that folder as the working directory, and
// tears the services down again in reverse order of registration.
#include "kvtk/args.hpp"
#include "kvtk/module.hpp"
#include "kvtk/pyclass.hpp"

using kvtk::Ref;

namespace {

// The module's dotted name. fail() puts it in front of Services.<method> in traceback entries, and
// make_class receives it as the Services class's module.
constexpr const char *kModule = "korvane.services.services";
// Set by exec_module only after "os" and "Metasingleton" have been added, so os_function can find
// the module global "os" through it.
PyObject *g_module = nullptr;  // owned

// A failure passing through a registry method names it in the traceback.
PyObject *fail(const char *method) {
    // For "initialize" this builds "korvane.services.services.Services.initialize". fail() raises
    // nothing of its own, so every caller reaches it with a Python error already set.
    std::string q = std::string(kModule) + ".Services." + method;
    kvtk::add_traceback(q.c_str(), "services.cpp");
    return nullptr;
}

// os.<name> or os.path.<name>, looked up at each use.
PyObject *os_function(const char *name, bool in_path) {
    // Because "os" is read from the module globals on each call, a replacement of the module's os
    // attribute is seen by the next call. With in_path the name is looked up on os.path instead.
    Ref os(kvtk::module_global(g_module, "os"));
    if (!os) return nullptr;
    if (!in_path) return PyObject_GetAttrString(os.get(), name);
    Ref path(PyObject_GetAttrString(os.get(), "path"));
    return path ? PyObject_GetAttrString(path.get(), name) : nullptr;
}

PyObject *call_os(const char *name, bool in_path, PyObject *arg) {
    Ref f(os_function(name, in_path));
    if (!f) return nullptr;
    // A null arg selects a call with no arguments, which only getcwd uses; every other caller
    // passes one path.
    return arg ? PyObject_CallOneArg(f.get(), arg) : PyObject_CallNoArgs(f.get());
}

// Returns 1 or 0 for the attribute's truth, or -1 with a Python error set if the attribute is
// missing or its truth test fails.
int attr_truth(PyObject *self, const char *name) {
    Ref v(PyObject_GetAttrString(self, name));
    return v ? PyObject_IsTrue(v.get()) : -1;
}

// Reports only success. The call's result is dropped when the Ref goes out of scope, and false
// means a Python error is set.
bool call_method(PyObject *obj, const char *name, PyObject *arg = nullptr) {
    Ref n(PyUnicode_FromString(name));
    if (!n) return false;
    Ref r(arg ? PyObject_CallMethodOneArg(obj, n.get(), arg) : PyObject_CallMethodNoArgs(obj, n.get()));
    return bool(r);
}

// Prints `message` with the built-in print, then raises Exception(message).
PyObject *print_and_raise(const char *message) {
    // Returns null on every path. If print cannot be found or called, the pending error comes from
    // that failure and not from Exception(message). Callers ignore the return and go to fail().
    Ref print(kvtk::import_from("builtins", "print"));
    Ref text(PyUnicode_FromString(message));
    if (!print || !text) return nullptr;
    Ref r(PyObject_CallOneArg(print.get(), text.get()));
    if (!r) return nullptr;
    PyErr_SetObject(PyExc_Exception, text.get());
    return nullptr;
}

// -- methods; each receives the registry object first --------------------------

PyObject *init(PyObject *const *args, Py_ssize_t nargs, PyObject *kw) {
    // Each instance gets its own empty list, so registrations are not shared between instances. If
    // one setattr fails, the attributes already set stay set.
    if (!kvtk::parse_one("__init__", nargs, kw)) return nullptr;
    PyObject *self = args[0];
    Ref list(PyList_New(0));
    if (!list || PyObject_SetAttrString(self, "_is_initialized", Py_False) < 0 ||
        PyObject_SetAttrString(self, "_service_bin_path", Py_None) < 0 ||
        PyObject_SetAttrString(self, "_current_path", Py_None) < 0 ||
        PyObject_SetAttrString(self, "_service_list", list.get()) < 0)
        return fail("__init__");
    Py_RETURN_NONE;
}

PyObject *initialize(PyObject *const *args, Py_ssize_t nargs, PyObject *kw) {
    static PyObject *names[] = {KV_STR("self"), KV_STR("service_bin_path")};
    PyObject *a[2];
    if (!kvtk::parse_several("initialize", args, nargs, kw, names, 2, a)) return nullptr;
    PyObject *self = a[0], *path = a[1];
    // A second initialize is refused while _is_initialized is true. Only deinitialize clears the
    // flag.
    int done = attr_truth(self, "_is_initialized");
    if (done < 0) return fail("initialize");
    if (done) {
        print_and_raise("TODO: Already Init");
        return fail("initialize");
    }
    // The check is called through attribute lookup on self. It runs before anything is recorded,
    // so a bad path leaves every attribute untouched.
    Ref ok(PyObject_CallMethodOneArg(self, KV_STR("_check_service_bin_path"), path));
    int found = ok ? PyObject_IsTrue(ok.get()) : -1;
    if (found < 0) return fail("initialize");
    if (!found) {
        print_and_raise("TODO: No Bin Found");
        return fail("initialize");
    }
    // The caller's directory is recorded before any chdir, because _reset_current_path returns to
    // exactly this value.
    Ref cwd(call_os("getcwd", false, nullptr));
    if (!cwd || PyObject_SetAttrString(self, "_current_path", cwd.get()) < 0) return fail("initialize");
    // abspath resolves against the current directory at this moment, so later chdir calls don't
    // change where the path points. For example, cwd /home/u with "bin" stores /home/u/bin.
    Ref abs(call_os("abspath", true, path));
    if (!abs || PyObject_SetAttrString(self, "_service_bin_path", abs.get()) < 0) return fail("initialize");
    // The flag is set last. A failure in the two steps above leaves it false, although
    // _current_path may already be set.
    if (PyObject_SetAttrString(self, "_is_initialized", Py_True) < 0) return fail("initialize");
    Py_RETURN_NONE;
}

PyObject *initialize_service(PyObject *const *args, Py_ssize_t nargs, PyObject *kw) {
    static PyObject *names[] = {KV_STR("self"), KV_STR("service")};
    PyObject *a[2];
    if (!kvtk::parse_several("initialize_service", args, nargs, kw, names, 2, a)) return nullptr;
    PyObject *self = a[0], *service = a[1];
    int ready = attr_truth(self, "_is_initialized");
    if (ready < 0) return fail("initialize_service");
    if (!ready) {
        PyErr_SetString(PyExc_Exception, "Services is not initialized, Call Services().initialize(...) first");
        return fail("initialize_service");
    }
    // The process changes into the library folder before service.initialize runs; the
    // _set_service_bin_path docstring below gives the reason.
    if (!call_method(self, "_set_service_bin_path")) return fail("initialize_service");
    if (!call_method(service, "initialize")) {
        // Back to the caller's directory on this path too: a process left in
        // the library folder resolves every relative path of the caller wrongly.
        PyObject *type, *value, *tb;
        // The pending error is put aside so _reset_current_path can run. If the reset fails, its
        // error is cleared so the caller still sees the initialize error.
        PyErr_Fetch(&type, &value, &tb);
        if (!call_method(self, "_reset_current_path")) PyErr_Clear();
        PyErr_Restore(type, value, tb);
        return fail("initialize_service");
    }
    // A service is registered only after its initialize succeeds and the directory is restored. A
    // failed service never enters the list, so deinitialize is never called on it.
    if (!call_method(self, "_reset_current_path")) return fail("initialize_service");
    if (!call_method(self, "_register_service", service)) return fail("initialize_service");
    Py_RETURN_NONE;
}

PyObject *deinitialize(PyObject *const *args, Py_ssize_t nargs, PyObject *kw) {
    if (!kvtk::parse_one("deinitialize", nargs, kw)) return nullptr;
    PyObject *self = args[0];
    // Services are torn down first. If one fails, the flag and paths keep their values and the
    // services not yet reached stay in the list.
    if (!call_method(self, "_deinitialize_services")) return fail("deinitialize");
    if (PyObject_SetAttrString(self, "_is_initialized", Py_False) < 0 ||
        PyObject_SetAttrString(self, "_service_bin_path", Py_None) < 0 ||
        PyObject_SetAttrString(self, "_current_path", Py_None) < 0)
        return fail("deinitialize");
    Py_RETURN_NONE;
}

PyObject *is_initialized(PyObject *const *args, Py_ssize_t nargs, PyObject *kw) {
    if (!kvtk::parse_one("is_initialized", nargs, kw)) return nullptr;
    // Returns the stored attribute as it is: False after __init__, True after a successful
    // initialize.
    PyObject *r = PyObject_GetAttrString(args[0], "_is_initialized");
    return r ? r : fail("is_initialized");
}

PyObject *service_bin_path(PyObject *const *args, Py_ssize_t nargs, PyObject *kw) {
    if (!kvtk::parse_one("service_bin_path", nargs, kw)) return nullptr;
    PyObject *r = PyObject_GetAttrString(args[0], "_service_bin_path");
    return r ? r : fail("service_bin_path");
}

PyObject *check_service_bin_path(PyObject *const *args, Py_ssize_t nargs, PyObject *kw) {
    static PyObject *names[] = {KV_STR("self"), KV_STR("service_bin_path")};
    PyObject *a[2];
    if (!kvtk::parse_several("_check_service_bin_path", args, nargs, kw, names, 2, a)) return nullptr;
    // The result is False for a missing path and also for an existing regular file. For a file,
    // exists is true but isdir is false, so the result is False.
    Ref abs(call_os("abspath", true, a[1]));
    if (!abs) return fail("_check_service_bin_path");
    Ref exists(call_os("exists", true, abs.get()));
    int e = exists ? PyObject_IsTrue(exists.get()) : -1;
    if (e < 0) return fail("_check_service_bin_path");
    if (!e) Py_RETURN_FALSE;
    Ref isdir(call_os("isdir", true, abs.get()));
    int d = isdir ? PyObject_IsTrue(isdir.get()) : -1;
    if (d < 0) return fail("_check_service_bin_path");
    return kvtk::new_ref(d ? Py_True : Py_False);
}

PyObject *chdir_to(PyObject *self, const char *attr, const char *method) {
    // The attribute is read at call time. Before initialize it holds None, and os.chdir(None)
    // raises TypeError; initialize_service checks the flag first to avoid this.
    Ref path(PyObject_GetAttrString(self, attr));
    if (!path) return fail(method);
    Ref r(call_os("chdir", false, path.get()));
    if (!r) return fail(method);
    Py_RETURN_NONE;
}

PyObject *set_service_bin_path(PyObject *const *args, Py_ssize_t nargs, PyObject *kw) {
    if (!kvtk::parse_one("_set_service_bin_path", nargs, kw)) return nullptr;
    return chdir_to(args[0], "_service_bin_path", "_set_service_bin_path");
}

PyObject *reset_current_path(PyObject *const *args, Py_ssize_t nargs, PyObject *kw) {
    if (!kvtk::parse_one("_reset_current_path", nargs, kw)) return nullptr;
    return chdir_to(args[0], "_current_path", "_reset_current_path");
}

PyObject *register_service(PyObject *const *args, Py_ssize_t nargs, PyObject *kw) {
    static PyObject *names[] = {KV_STR("self"), KV_STR("service")};
    PyObject *a[2];
    if (!kvtk::parse_several("_register_service", args, nargs, kw, names, 2, a)) return nullptr;
    // Duplicates are not filtered out. A service registered twice appears twice and has
    // deinitialize called twice.
    Ref list(PyObject_GetAttrString(a[0], "_service_list"));
    if (!list) return fail("_register_service");
    Ref r(PyObject_CallMethodOneArg(list.get(), KV_STR("append"), a[1]));
    if (!r) return fail("_register_service");
    Py_RETURN_NONE;
}

PyObject *deinitialize_services(PyObject *const *args, Py_ssize_t nargs, PyObject *kw) {
    if (!kvtk::parse_one("_deinitialize_services", nargs, kw)) return nullptr;
    // The list is read again on each pass. pop() takes the last item, so services registered as A,
    // B, C are torn down as C, B, A. A service leaves the list before its deinitialize runs, so
    // one that fails is not retried, and the ones after it stay in the list.
    for (;;) {
        Ref list(PyObject_GetAttrString(args[0], "_service_list"));
        int more = list ? PyObject_IsTrue(list.get()) : -1;
        if (more < 0) return fail("_deinitialize_services");
        if (!more) break;
        Ref service(PyObject_CallMethodNoArgs(list.get(), KV_STR("pop")));
        if (!service || !call_method(service.get(), "deinitialize")) return fail("_deinitialize_services");
    }
    Py_RETURN_NONE;
}

// Wraps one docstring line in a newline and eight spaces on each side, to match the indentation of
// the multi-line docstrings below.
#define DOC1(line) "\n        " line "\n        "
// The parameters each method's parsing names (the bound object first).
#define SIG_SELF "($self, /)"
// Names self and service_bin_path, the same keywords that initialize and _check_service_bin_path
// pass to parse_several.
#define SIG_PATH "(self, service_bin_path)"
#define SIG_SERVICE "(self, service)"

// The last field is true only for is_initialized and service_bin_path, the two entries that take
// just the bound object and return a stored attribute.
const kvtk::MethodEntry kMethods[] = {
    {"__init__", init, KVTK_SIGNED("__init__", SIG_SELF, ""), false},
    {"initialize", initialize,
     KVTK_SIGNED("initialize", SIG_PATH, DOC1("Initializes the library services using the path to the dlls.")), false},
    {"initialize_service", initialize_service,
     KVTK_SIGNED("initialize_service", SIG_SERVICE, DOC1("Initializes a library service")), false},
    {"deinitialize", deinitialize, KVTK_SIGNED("deinitialize", SIG_SELF, ""), false},
    {"is_initialized", is_initialized, DOC1("True if the services have been initialized successfully"), true},
    {"service_bin_path", service_bin_path, DOC1("The binary path the library Dlls are located at"), true},
    {"_check_service_bin_path", check_service_bin_path,
     KVTK_SIGNED("_check_service_bin_path", SIG_PATH, DOC1("Checks to see if the service bin path provided exists.")),
     false},
    {"_set_service_bin_path", set_service_bin_path,
     KVTK_SIGNED("_set_service_bin_path", SIG_SELF, "")
     "\n        Sets the service bin path as the current path."
     "\n        This is necessary to load the library dlls. Dlls"
     "\n        don't appear to load consistently when the directory the dlls"
     "\n        are located in is not the current directory.\n        ",
     false},
    {"_reset_current_path", reset_current_path,
     KVTK_SIGNED("_reset_current_path", SIG_SELF, "")
     "\n        Restores sets the current directory back to the original path"
     "\n        before set service bin path was called.\n        ",
     false},
    {"_register_service", register_service, KVTK_SIGNED("_register_service", SIG_SERVICE, DOC1("Registers a library service")),
     false},
    {"_deinitialize_services", deinitialize_services,
     KVTK_SIGNED("_deinitialize_services", SIG_SELF, DOC1("Unloads all of the library services, and deinitializes the dlls.")),
     false},
};

// "os" and "Metasingleton" are added as module globals before the class is built, and os_function
// later reads "os" from there.
bool exec_module(PyObject *m) {
    Ref os(PyImport_ImportModule("os"));
    Ref meta(os ? kvtk::import_from("korvane.metasingleton", "Metasingleton") : nullptr);
    if (!meta) return false;
    if (PyModule_AddObject(m, "os", kvtk::new_ref(os.get())) < 0 ||
        PyModule_AddObject(m, "Metasingleton", kvtk::new_ref(meta.get())) < 0)
        return false;
    // Must come after the globals are added and before any method runs, because every os helper
    // reaches the module through g_module.
    kvtk::remember(g_module, m);
    Ref bases(PyTuple_Pack(1, (PyObject *)&PyBaseObject_Type));
    // Services is built with Metasingleton as its metaclass and object as its only base.
    Ref cls(bases ? kvtk::make_class(meta.get(), "Services", bases.get(), kModule,
                                     "\n    Singleton Class used to initialize and load the library Dlls.\n    ",
                                     kMethods, sizeof kMethods / sizeof *kMethods)
                  : nullptr);
    // release() hands the class reference to the module when PyModule_AddObject succeeds.
    return cls && PyModule_AddObject(m, "Services", cls.release()) == 0;
}

} // namespace

// Registers exec_module as the setup step of the services module in package korvane.services.
KVTK_MODULE(services, "korvane.services", exec_module)
