// The binding class template: one class per library file, loading it through
// ctypes, keeping the entry address of every export in a C function-pointer
// field, and offering one C-level forwarder per export.
//
// A binding is declared by its export table, an X-macro of (name, C type):
//   #define ENVCONST_EXPORTS(X) X(EnvInit, int32_t(int64_t)) X(EnvGetInfo, void(char *)) ...
//   KVTK_DECLARE_BINDING(EnvConstWrapper, ENVCONST_EXPORTS)       // in the module's header
//   KVTK_BINDING_MODULE(earth_model_binding, "korvane.wrappers", EnvConstWrapper,
//                       "EnvConst", ENVCONST_EXPORTS)              // the whole module
// Fields, method-table order, binding order and the pickling message all come
// from that one table.
#pragma once
#include "extclass.hpp"
#include "method.hpp"
#include "module.hpp"
#include "pickle.hpp"
#include "typeimport.hpp"
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace kvtk {

// Whether forwarders may call through the pointers: every export of a loaded
// library bound, and that library not released as often as it was loaded.
struct BindingState {
    Py_ssize_t loads;  // loads not yet released
    int complete;      // the last binding of the pointers reached the end
    int ready;         // complete && loads > 0: what a forwarder checks
    void update() { ready = complete && loads > 0; }
};

template <class Sig> struct ForwarderOf;
template <class R, class... A> struct ForwarderOf<R(A...)> {
    template <class Object> using slot = R (*)(Object *, A...);
};

enum class Platform { Windows, MacOS, Linux };

constexpr Platform this_platform =
#if defined(_WIN32)
    Platform::Windows;
#elif defined(__APPLE__)
    Platform::MacOS;
#else
    Platform::Linux;
#endif

struct LibraryFile {
    std::string file;  // the file name: "EnvConst.dll", "libenvconst.dylib", "libenvconst.so"
    std::string path;  // that file in `folder`, what the loader is handed
};

// The file of library `name` ("EnvConst") on `platform`, and its path in the
// absolute folder `folder`.  Every platform loads by that absolute path: the
// host's safe search on Windows leaves the working directory out, and a
// loader matches an already loaded library by the name it was given, so a
// relative name could hand back a library of another folder.  Loading by
// path also lets the loader find a library's own dependencies beside it.
inline LibraryFile library_file(Platform platform, const std::string &name, const std::string &folder) {
    LibraryFile f;
    if (platform == Platform::Windows) {
        f.file = name + ".dll";
    } else {
        std::string lower(name);
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        f.file = "lib" + lower + (platform == Platform::MacOS ? ".dylib" : ".so");
    }
    const char separator = platform == Platform::Windows ? '\\' : '/';
    const bool ends = !folder.empty() && (folder.back() == separator || folder.back() == '/');
    f.path = folder + (ends ? "" : std::string(1, separator)) + f.file;
    return f;
}

// The path to load library `name` by on this platform: the file in the
// working directory, which the registry has made the library folder.
inline PyObject *library_load_path(const char *name) {
    Ref getcwd(import_from("os", "getcwd"));
    Ref cwd(getcwd ? PyObject_CallNoArgs(getcwd.get()) : nullptr);
    Ref bytes(cwd ? PyUnicode_EncodeFSDefault(cwd.get()) : nullptr);
    if (!bytes) return nullptr;
    const std::string folder(PyBytes_AS_STRING(bytes.get()), (size_t)PyBytes_GET_SIZE(bytes.get()));
    const std::string path = library_file(this_platform, name, folder).path;
    return PyUnicode_DecodeFSDefaultAndSize(path.data(), (Py_ssize_t)path.size());
}

// The function of _ctypes that releases a loaded library: FreeLibrary where
// the platform has it (Windows), dlclose elsewhere.
inline PyObject *library_release_function(PyObject *ctypes_module) {
    PyObject *f = PyObject_GetAttrString(ctypes_module, "FreeLibrary");
    if (f || !PyErr_ExceptionMatches(PyExc_AttributeError)) return f;
    PyErr_Clear();
    return PyObject_GetAttrString(ctypes_module, "dlclose");
}

// Static description of one binding class, filled by KVTK_BINDING_MODULE.
struct BindingInfo {
    const char *module;           // import path
    const char *cls;              // class name
    const char *const *names;     // export names in table order
    const size_t *offsets;        // offsets of their fp_ fields
    size_t count;
    PyObject *file = nullptr;     // the library file name, set at import
    PyObject *module_obj = nullptr;  // owned
    PyObject *pickle_message = nullptr;
};

template <BindingInfo &Info>
inline void raise_not_bound(size_t offset) {
    const char *export_name = "?";
    for (size_t i = 0; i < Info.count; ++i)
        if (Info.offsets[i] == offset) export_name = Info.names[i];
    Ref cls(error_class("NotBoundError"));
    if (!cls) return;
    PyErr_Format(cls.get(),
                 "%s of %U called while %s is not bound (new, partly bound or released): "
                 "call initialize() first",
                 export_name, Info.file, Info.cls);
}

template <auto Member, BindingInfo &Info> struct Forward;
template <class O, class R, class... A, R (*O::*M)(A...), BindingInfo &Info>
struct Forward<M, Info> {
    static R call(O *self, A... a) {
        if (KV_UNLIKELY(!self->state.ready)) {
            raise_not_bound<Info>(reinterpret_cast<char *>(&(self->*M)) - reinterpret_cast<char *>(self));
            return R();
        }
        return (self->*M)(a...);
    }
};

// The lifecycle and Python-visible part, shared by every binding class.
template <class Object, class VTab, BindingInfo &Info>
struct Binding {
    static inline PyTypeObject type = blank_type();
    static inline VTab vtab{};

    static PyObject *global(const char *name) { return module_global(Info.module_obj, name); }

    static PyObject *initialize(Object *self) {
        Ref ctypes(global("ctypes"));
        Ref cdll(ctypes ? PyObject_GetAttrString(ctypes.get(), "cdll") : nullptr);
        Ref load(cdll ? PyObject_GetAttrString(cdll.get(), "LoadLibrary") : nullptr);
        Ref where(load ? library_load_path(library_name) : nullptr);
        Ref lib(where ? PyObject_CallOneArg(load.get(), where.get()) : nullptr);
        if (!lib) return nullptr;
        Py_SETREF(self->_library, lib.release());
        self->state.loads += 1;
        self->state.complete = 0;
        self->state.update();
        Ref r(self->vtab->_initialize_function_pointers(self));
        if (!r) return nullptr;
        Py_RETURN_NONE;
    }

    static PyObject *deinitialize(Object *self) {
        Ref ctypes_(global("_ctypes"));
        Ref release(ctypes_ ? library_release_function(ctypes_.get()) : nullptr);
        if (!release) return nullptr;
        Ref library = Ref::borrow(self->_library);
        Ref handle(PyObject_GetAttrString(library.get(), "_handle"));
        if (!handle) return nullptr;
        // Releasing more often than loading would hand the loader a stale handle.
        if (self->state.loads <= 0) {
            Ref cls(error_class("NotBoundError"));
            if (cls) PyErr_Format(cls.get(), "%s: %U is already released", Info.cls, Info.file);
            return nullptr;
        }
        Ref r(PyObject_CallOneArg(release.get(), handle.get()));
        if (!r) return nullptr;
        if (self->state.loads > 0) self->state.loads -= 1;
        self->state.update();
        Py_RETURN_NONE;
    }

    static PyObject *_initialize_function_pointers(Object *self) {
        // A released library's handle is stale: looking an export up through
        // it would crash in the loader.
        if (self->_library != Py_None && self->state.loads <= 0) {
            Ref cls(error_class("NotBoundError"));
            if (cls)
                PyErr_Format(cls.get(), "%s: %U is released: initialize() loads it again", Info.cls, Info.file);
            return nullptr;
        }
        self->state.complete = 0;
        self->state.update();
        for (size_t i = 0; i < Info.count; ++i) {
            Ref ctypes(global("ctypes"));
            Ref addressof(ctypes ? PyObject_GetAttrString(ctypes.get(), "addressof") : nullptr);
            Ref fn(addressof ? PyObject_GetAttrString(self->_library, Info.names[i]) : nullptr);
            Ref addr(fn ? PyObject_CallOneArg(addressof.get(), fn.get()) : nullptr);
            if (!addr) return nullptr;
            if (!PyLong_Check(addr.get())) {
                PyErr_SetString(PyExc_TypeError, "an integer is required");
                return nullptr;
            }
            size_t where = PyLong_AsSize_t(addr.get());
            if (where == (size_t)-1 && PyErr_Occurred()) return nullptr;
            std::memcpy(reinterpret_cast<char *>(self) + Info.offsets[i], reinterpret_cast<void *>(where),
                        sizeof(void *));
        }
        self->state.complete = 1;
        self->state.update();
        Py_RETURN_NONE;
    }

    using Init = Method<&Binding::initialize>;
    using Deinit = Method<&Binding::deinitialize>;
    using Bind = Method<&Binding::_initialize_function_pointers>;

    static PyObject *refuse_pickle(PyObject *, PyObject *const *, Py_ssize_t, PyObject *) {
        PyErr_SetObject(PyExc_TypeError, Info.pickle_message);
        return nullptr;
    }

    static PyObject *tp_new(PyTypeObject *t, PyObject *, PyObject *) {
        PyObject *o = new_instance(t);
        if (!o) return nullptr;
        auto *self = reinterpret_cast<Object *>(o);
        self->vtab = &vtab;
        self->_library = new_ref(Py_None);
        return o;
    }

    static inline PyMethodDef methods[6] = {};

    static bool exec_module(PyObject *m) {
        // The refusal message lists every pointer field, sorted by name.
        std::vector<std::string> fields(Info.names, Info.names + Info.count);
        for (auto &f : fields) f = "self.fp_" + f;
        std::sort(fields.begin(), fields.end());
        std::string msg;
        for (size_t i = 0; i < fields.size(); ++i) msg += (i ? "," : "") + fields[i];
        msg += " cannot be converted to a Python object for pickling";
        Py_XSETREF(Info.pickle_message, PyUnicode_FromString(msg.c_str()));
        if (!Info.pickle_message) return false;

        std::string owner = std::string(Info.module) + "." + Info.cls;
        if (!Init::init("initialize", "(self)", owner) || !Deinit::init("deinitialize", "(self)", owner) ||
            !Bind::init("_initialize_function_pointers", "(self)", owner))
            return false;
        methods[0] = Init::def(nullptr);
        methods[1] = Deinit::def(nullptr);
        methods[2] = Bind::def(nullptr);
        methods[3] = {"__reduce__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(&refuse_pickle)),
                      METH_FASTCALL | METH_KEYWORDS, kReduceDoc};
        methods[4] = {"__setstate__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(&refuse_pickle)),
                      METH_FASTCALL | METH_KEYWORDS, kSetstateDoc};
        vtab.initialize = &Init::slot;
        vtab.deinitialize = &Deinit::slot;
        vtab._initialize_function_pointers = &Bind::slot;

        if (!ready_class<Object, &Object::_library>(type, owner, tp_new, methods, &vtab)) return false;

        if (PyModule_AddObject(m, Info.cls, new_ref((PyObject *)&type)) < 0) return false;
        Ref ctypes(PyImport_ImportModule("ctypes"));
        if (!ctypes || PyModule_AddObject(m, "ctypes", ctypes.release()) < 0) return false;
        Ref ctypes_(PyImport_ImportModule("_ctypes"));
        if (!ctypes_ || PyModule_AddObject(m, "_ctypes", ctypes_.release()) < 0) return false;
        Py_XSETREF(Info.file, PyUnicode_FromString(library_file(this_platform, library_name, "").file.c_str()));
        if (!Info.file) return false;
        remember(Info.module_obj, m);
        return true;
    }

    static inline const char *library_name = nullptr;
};

} // namespace kvtk

#define KVTK_FP_FIELD(name, sig) std::add_pointer_t<sig> fp_##name;
#define KVTK_FWD_SLOT(name, sig) typename kvtk::ForwarderOf<sig>::template slot<Object> name;
#define KVTK_FIELD_OF(name, sig)                                               \
    if constexpr (std::is_same_v<decltype(Slot), decltype(&VTab::name)>)      \
        if (Slot == &VTab::name) return &Object::fp_##name;

// The object and method-table structs of binding `Class`, for its module and
// for the services that call it.
#define KVTK_DECLARE_BINDING(Class, EXPORTS) KVTK_DECLARE_BINDING_RESERVING(Class, EXPORTS, 0)

// A binding that also reserves `reserved` pointer fields after its exports:
// room for exports of the library that nothing here binds or calls.
#define KVTK_DECLARE_BINDING_RESERVING(Class, EXPORTS, reserved)               \
    struct Class##VTab;                                                        \
    struct Class##Object {                                                     \
        PyObject_HEAD                                                          \
        Class##VTab *vtab;                                                     \
        PyObject *_library;                                                    \
        EXPORTS(KVTK_FP_FIELD)                                                 \
        void *fp_reserved[reserved ? reserved : 1];                            \
        kvtk::BindingState state;                                              \
    };                                                                         \
    struct Class##VTab {                                                       \
        using Object = Class##Object;                                          \
        using VTab = Class##VTab;                                              \
        PyObject *(*initialize)(Object *);                                     \
        PyObject *(*deinitialize)(Object *);                                   \
        PyObject *(*_initialize_function_pointers)(Object *);                  \
        EXPORTS(KVTK_FWD_SLOT)                                                 \
        /* The pointer field behind forwarder slot `Slot`. */                  \
        template <auto Slot> static constexpr auto field_of() {               \
            EXPORTS(KVTK_FIELD_OF)                                             \
        }                                                                      \
    };

#define KVTK_EXPORT_NAME(name, sig) #name,
#define KVTK_EXPORT_OFFSET(name, sig) offsetof(Object, fp_##name),
#define KVTK_EXPORT_FORWARDER(name, sig) B::vtab.name = &kvtk::Forward<&Object::fp_##name, info>::call;

// A whole binding module: `modname` is the last part of its import path.
#define KVTK_BINDING_MODULE(modname, package, Class, LIBRARY, EXPORTS)          \
    namespace {                                                                 \
    using Object = Class##Object;                                               \
    const char *const export_names[] = {EXPORTS(KVTK_EXPORT_NAME)};             \
    const size_t export_offsets[] = {EXPORTS(KVTK_EXPORT_OFFSET)};              \
    constexpr kvtk::BindingInfo info_init{package "." #modname, #Class, export_names, export_offsets, \
                                          sizeof export_names / sizeof *export_names}; \
    kvtk::BindingInfo info = info_init;                                         \
    using B = kvtk::Binding<Class##Object, Class##VTab, info>;                  \
    bool exec_binding(PyObject *m) {                                            \
        B::library_name = LIBRARY;                                              \
        EXPORTS(KVTK_EXPORT_FORWARDER)                                          \
        return B::exec_module(m);                                               \
    }                                                                           \
    }                                                                           \
    KVTK_MODULE(modname, package, exec_binding)
