// The implementation-service frame: an extension class with one field (its
// binding), the lifecycle methods through which the registry drives it, and
// one method per library export, each declared once:
//
//   #define TIMEKEEPING_OPS(X)
//       X(TimeFuncInit, int32_t, (Self *self, int64_t apPtr))
//       X(TConSaveFile, int32_t, (Self *self, kvtk::Text tConFile, int32_t saveMode, int32_t saveForm))
//   KVTK_DECLARE_SERVICE(_TimeFuncService, _timekeeping_binding, TIMEKEEPING_OPS)
//
// The module then names its Traits (KVTK_SERVICE_TRAITS: class, binding field,
// binding class, init export), defines each body (_TimeFuncServiceOps::TConSaveFile)
// and its documentation string (KVTK_DOC), and KVTK_SERVICE_MODULE derives the
// method table, the Python methods and the pickling support.
// Method-table order is the declaration order, checked slot for slot against
// the binding's table at compile time.
#pragma once
#include "extclass.hpp"
#include "method.hpp"
#include "module.hpp"
#include "pickle.hpp"
#include "typeimport.hpp"
#include <array>
#include <vector>
#include <structmember.h>

namespace kvtk {

struct Required {
    const char *module;
    const char *cls;
};

// What every service's Traits may leave as it is:
//   required   the load list after DllMainService, created in this order
//   imports    the module names imported after Services and DllMainService,
//              in this order (when it differs from `required`)
//   classes    the import-by-class list after the binding, with `captures`
//              naming the classes the service's code uses
//   functions  the C functions taken from other modules' tables
struct ServiceDefaults {
    static constexpr bool main_library = false;
    static constexpr std::array<Required, 0> required{};
    static constexpr std::array<TypeImport, 0> classes{};
    static constexpr std::array<Capture, 0> captures{};
    static inline std::array<FunctionImport, 0> functions{};
    static inline PyMemberDef *members = nullptr;
};

template <class T, class = void> struct HasImports : std::false_type {};
template <class T> struct HasImports<T, std::void_t<decltype(T::imports)>> : std::true_type {};

template <class Traits>
struct Service {
    using Object = typename Traits::Object;
    using VTab = typename Traits::VTab;
    using BObject = typename Traits::BindingObject;
    using BVTab = typename Traits::BindingVTab;

    static inline PyTypeObject type = blank_type();
    static inline VTab vtab{};
    static inline PyTypeObject *binding_type = nullptr;
    static inline PyObject *module = nullptr;  // owned
    static inline std::string owner;

    static PyObject *&binding(Object *self) { return self->*(Traits::field); }

    static PyObject *global(const char *name) { return module_global(module, name); }

    // The front class callers make this service from: its name without the underscore.
    static const char *front_name() { return Traits::cls + (Traits::cls[0] == '_'); }

    // A service that cannot reach its library says how to get one that can:
    // this object stays as it is, a new one from the front works.
    static KV_COLD void raise_unbound() {
        Ref cls(error_class("NotBoundError"));
        if (cls)
            PyErr_Format(cls.get(),
                         "%s is not bound to its library (never constructed, or torn down): "
                         "call Services().initialize(folder) and use a new %s() object",
                         Traits::cls, front_name());
    }

    // The binding of a constructed service, or null with that error.
    static KV_INLINE BObject *bound(Object *self) {
        PyObject *b = binding(self);
        if (KV_UNLIKELY(b == Py_None)) {
            raise_unbound();
            return nullptr;
        }
        return reinterpret_cast<BObject *>(b);
    }

    // Calls the export behind the binding's forwarder `Slot` (the export of
    // the same name) straight through its pointer, as the forwarder does.  A
    // binding whose library was released (or bound in part) refuses too, but
    // only the service knows the way out.
    template <auto Slot, class... A>
    static KV_INLINE auto call(Object *self, A... a) {
        using R = decltype((std::declval<BVTab>().*Slot)(nullptr, a...));
        auto *b = reinterpret_cast<BObject *>(binding(self));
        if (KV_UNLIKELY(binding(self) == Py_None || !b->state.ready)) {
            raise_unbound();
            return R();
        }
        constexpr auto field = BVTab::template field_of<Slot>();
        return (b->*field)(a...);
    }

    // The same, for bodies that must know whether the export ran without
    // looking at the error indicator: false, with the exception set, when
    // it could not be called; else true, with its result in *out (null: the
    // result is not kept).
    template <auto Slot, class Out, class... A>
    static KV_INLINE bool try_call(Out out, Object *self, A... a) {
        using R = decltype((std::declval<BVTab>().*Slot)(nullptr, a...));
        auto *b = reinterpret_cast<BObject *>(binding(self));
        if (KV_UNLIKELY(binding(self) == Py_None || !b->state.ready)) {
            raise_unbound();
            return false;
        }
        constexpr auto field = BVTab::template field_of<Slot>();
        if constexpr (std::is_null_pointer_v<Out>) {
            (void)out;
            (b->*field)(a...);
        } else {
            static_assert(!std::is_void_v<R>, "an export without a result gives none to keep");
            *out = (b->*field)(a...);
        }
        return true;
    }

    // -- lifecycle ------------------------------------------------------------

    static PyObject *call_front(const char *name) {
        Ref cls(global(name));
        return cls ? PyObject_CallNoArgs(cls.get()) : nullptr;
    }

    // The first two steps of every initialisation: the binding loads the
    // library, then the services this one needs are created.  Both are
    // reached through the method tables, so overrides run; they may replace
    // this service's binding, so the one loaded here is held until the end.
    static bool load_and_require(Object *self, Ref &held) {
        BObject *b = bound(self);
        if (!b) return false;
        held = Ref::borrow(reinterpret_cast<PyObject *>(b));
        Ref r(b->vtab->initialize(b));
        if (r) r.reset(self->vtab->_load_required_services(self));
        return bool(r);
    }

    static PyObject *initialize(Object *self) {
        Ref held;
        if (!load_and_require(self, held)) return nullptr;
        auto *b = reinterpret_cast<BObject *>(held.get());
        Ref main(call_front("DllMainService"));
        Ref apptr(main ? PyObject_GetAttrString(main.get(), "apptr") : nullptr);
        int64_t handle;
        if (!apptr || !to_c(apptr.get(), &handle)) return nullptr;
        int32_t code = (b->vtab->*Traits::init_export)(b, handle);
        if (PyErr_Occurred()) return nullptr;
        if (code != 0) return init_failed(b, code, main.get());
        Py_RETURN_NONE;
    }

    // The main library hands out the handle instead of taking it.
    static PyObject *initialize_main(Object *self) {
        Ref held;
        if (!load_and_require(self, held)) return nullptr;
        auto *b = reinterpret_cast<BObject *>(held.get());
        int64_t handle = (b->vtab->*Traits::init_export)(b);
        if (PyErr_Occurred()) return nullptr;
        self->apptr = handle;
        Py_RETURN_NONE;
    }

    // A library that reports a failed initialisation is released again and
    // the construction fails with its code and last error message.
    static PyObject *init_failed(BObject *b, int32_t code, PyObject *main) {
        Ref msg(PyObject_CallMethod(main, "GetLastErrMsg", nullptr));
        if (msg && PyUnicode_Check(msg.get()))  // the message without its buffer's NUL tail
            msg.reset(PyObject_CallMethod(msg.get(), "rstrip", "s#", "\0", (Py_ssize_t)1));
        if (!msg) {
            PyErr_Clear();
            msg.reset(PyUnicode_FromString(""));
        }
        Ref released(b->vtab->deinitialize(b));
        if (!released) PyErr_Clear();
        Ref cls(error_class("LibraryInitError"));
        if (!cls) return nullptr;
        Ref err(PyObject_CallFunction(cls.get(), "siO", Traits::init_name, (int)code, msg.get()));
        if (err) PyErr_SetObject(cls.get(), err.get());
        return nullptr;
    }

    static PyObject *deinitialize(Object *self) {
        BObject *b = bound(self);
        if (!b) return nullptr;
        Ref held = Ref::borrow(reinterpret_cast<PyObject *>(b));
        Ref r(b->vtab->deinitialize(b));
        if (!r) return nullptr;
        Py_RETURN_NONE;
    }

    // A service never constructed creates nothing: the services it would
    // create would be registered for a library it never loads.
    static PyObject *_load_required_services(Object *self) {
        if (!bound(self)) return nullptr;
        if constexpr (Traits::main_library) Py_RETURN_NONE;
        Ref main(call_front("DllMainService"));
        if (!main) return nullptr;
        for (const Required &r : Traits::required) {
            Ref front(call_front(r.cls));
            if (!front) return nullptr;
        }
        Py_RETURN_NONE;
    }

    static constexpr auto initialize_body = [] {
        if constexpr (Traits::main_library) return &Service::initialize_main;
        else return &Service::initialize;
    }();
    using Init = Method<initialize_body>;
    using Deinit = Method<&Service::deinitialize>;
    using Load = Method<&Service::_load_required_services>;

    // -- construction ---------------------------------------------------------

    static PyObject *tp_new(PyTypeObject *t, PyObject *, PyObject *) {
        PyObject *o = new_instance(t);
        if (!o) return nullptr;
        auto *self = reinterpret_cast<Object *>(o);
        self->vtab = &vtab;
        binding(self) = new_ref(Py_None);
        return o;
    }

    static int tp_init(PyObject *o, PyObject *args, PyObject *kwds) {
        if (PyTuple_GET_SIZE(args) != 0) {
            raise_count("__init__", 0, PyTuple_GET_SIZE(args));
            return -1;
        }
        if (kwds && PyDict_GET_SIZE(kwds) > 0) {
            PyObject *key;
            Py_ssize_t pos = 0;
            PyDict_Next(kwds, &pos, &key, nullptr);
            if (!PyUnicode_Check(key))
                PyErr_Format(PyExc_TypeError, "%.200s() keywords must be strings", "__init__");
            else
                PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", "__init__", key);
            return -1;
        }
        auto *self = reinterpret_cast<Object *>(o);
        PyObject *b = PyObject_CallNoArgs((PyObject *)binding_type);
        if (!b) return init_fail();
        Py_SETREF(binding(self), b);
        Ref services(global("Services"));
        Ref registry(services ? PyObject_CallNoArgs(services.get()) : nullptr);
        Ref r(registry ? PyObject_CallMethodOneArg(registry.get(), KV_STR("initialize_service"), o) : nullptr);
        return r ? 0 : init_fail();
    }

    static int init_fail() {
        add_traceback((owner + ".__init__").c_str(), "korvane");
        return -1;
    }

    // -- pickling: the state is the binding (which refuses) ---------------------

    struct PickleLayout {
        static PyTypeObject *type() { return &Service::type; }
        static inline const char *cls = Traits::cls;
        static std::vector<std::string> fields() { return {Traits::field_name}; }
        static PyObject *get_fields(PyObject *o) { return PyTuple_Pack(1, binding(reinterpret_cast<Object *>(o))); }
        static bool set_fields(PyObject *o, PyObject *state) {
            if (PyTuple_GET_SIZE(state) < 1) {
                PyErr_SetString(PyExc_IndexError, "tuple index out of range");
                return false;
            }
            PyObject *b = PyTuple_GET_ITEM(state, 0);
            if (!check_instance(b, binding_type, Traits::field_name, true)) return false;
            Py_SETREF(binding(reinterpret_cast<Object *>(o)), new_ref(b));
            return true;
        }
    };
    using Pickle = Pickling<PickleLayout>;

    // -- the class and its module ---------------------------------------------

    static inline std::vector<PyMethodDef> methods;

    template <class M>
    static void add(const char *name, const char *decl, const char *doc) {
        M::init(name, decl, owner);
        methods.push_back(M::def(doc));
    }

    static bool exec_module(PyObject *m) {
        owner = std::string(Traits::module) + "." + Traits::cls;
        methods.clear();
        add<Init>("initialize", "(self)", nullptr);
        add<Deinit>("deinitialize", "(self)", nullptr);
        add<Load>("_load_required_services", "(self)", nullptr);
        vtab.initialize = &Init::slot;
        vtab.deinitialize = &Deinit::slot;
        vtab._load_required_services = &Load::slot;
        Traits::add_operations();
        for (PyMethodDef &def : methods)
            if (!def.ml_name) return false;
        methods.push_back(Pickle::reduce_def());
        methods.push_back(Pickle::setstate_def());
        methods.push_back({nullptr, nullptr, 0, nullptr});

        type.tp_init = tp_init;
        type.tp_members = Traits::members;
        if (!ready_class<Object, Traits::field>(type, owner, tp_new, methods.data(), &vtab)) return false;
        remember(module, m);
        return bind_module(m) && Pickle::init(m);
    }

    static bool bind_module(PyObject *m) {
        if (PyModule_AddObject(m, Traits::cls, new_ref((PyObject *)&type)) < 0) return false;
        BVTab *bvtab = nullptr;
        PyTypeObject *bt = import_class(Traits::binding_module, Traits::binding_cls, sizeof(BObject), &bvtab);
        if (!bt) return false;
        Py_XSETREF(binding_type, bt);
        if (PyModule_AddObject(m, Traits::binding_cls, new_ref((PyObject *)binding_type)) < 0) return false;
        if (!import_types(Traits::classes.data(), Traits::classes.size(), Traits::captures.data(),
                          Traits::captures.size()) ||
            !import_functions(Traits::functions.data(), Traits::functions.size()))
            return false;
        const Required fixed[] = {{"korvane.services.services", "Services"},
                                  {"korvane.services.library_main_front", "DllMainService"}};
        // The main library's own service is what the library-main front is made from.
        for (const Required &r : fixed)
            if (!(Traits::main_library && r.cls == fixed[1].cls) && !bind_import(m, r)) return false;
        const auto &names = [] () -> const auto & {
            if constexpr (HasImports<Traits>::value) return Traits::imports;
            else return Traits::required;
        }();
        for (const Required &r : names)
            if (!bind_import(m, r)) return false;
        return true;
    }

    static bool bind_import(PyObject *m, const Required &r) {
        Ref v(from_import(r.module, r.cls));
        return v && PyModule_AddObject(m, r.cls, v.release()) == 0;
    }
};

} // namespace kvtk

#define KVTK_OP_DECL(name, R, params) static inline R name params;
#define KVTK_OP_SLOT(name, R, params) decltype(&Ops::name) name;

#define KVTK_DECLARE_SERVICE(Class, field, OPS) KVTK_DECLARE_SERVICE_EX(Class, field, OPS, )

// `extra` declares fields that follow the binding.
#define KVTK_DECLARE_SERVICE_EX(Class, field, OPS, extra)                      \
    struct Class##VTab;                                                        \
    struct Class##Object {                                                     \
        PyObject_HEAD                                                          \
        Class##VTab *vtab;                                                     \
        PyObject *field;                                                       \
        extra                                                                  \
    };                                                                         \
    struct Class##Ops {                                                        \
        using Self = Class##Object;                                            \
        OPS(KVTK_OP_DECL)                                                      \
    };                                                                         \
    struct Class##VTab {                                                       \
        using Self = Class##Object;                                            \
        using Ops = Class##Ops;                                                \
        PyObject *(*initialize)(Self *);                                       \
        PyObject *(*deinitialize)(Self *);                                     \
        PyObject *(*_load_required_services)(Self *);                          \
        OPS(KVTK_OP_SLOT)                                                      \
    };

// Documentation string of operation `name`.
#define KVTK_DOC(name, text) [[maybe_unused]] constexpr const char *doc_##name = text;

// Each operation stands at the same place as the binding's forwarder of the same name.
#define KVTK_SAME_SLOT(name, R, params)                                        \
    static_assert(offsetof(VTab, name) == offsetof(BVTab, name),               \
                  #name ": method-table slot differs from the binding's");
#define KVTK_ADD_OP(name, R, params)                                           \
    S::add<kvtk::Method<&Ops::name>>(#name, #params, doc_##name);              \
    S::vtab.name = &kvtk::Method<&Ops::name>::slot;

// A service's Traits (and the names Self, Ops, VTab, BVTab and S of its
// module), from its class, binding field, binding class and init export;
// `...` adds members to Traits.  Also checks the slot order against the binding.
#define KVTK_SERVICE_TRAITS(module_path, Class, field_, binding_path, Binding, init_, OPS, ...) \
    using Self = Class##Object;                                                \
    using Ops = Class##Ops;                                                    \
    using VTab = Class##VTab;                                                  \
    using BVTab = Binding##VTab;                                               \
    struct Traits : kvtk::ServiceDefaults {                                    \
        using Object = Class##Object;                                          \
        using VTab = Class##VTab;                                              \
        using BindingObject = Binding##Object;                                 \
        using BindingVTab = Binding##VTab;                                     \
        static constexpr const char *module = module_path;                     \
        static constexpr const char *cls = #Class;                             \
        static constexpr auto field = &Class##Object::field_;                  \
        static constexpr const char *field_name = #field_;                     \
        static constexpr const char *binding_module = binding_path;            \
        static constexpr const char *binding_cls = #Binding;                   \
        static constexpr auto init_export = &Binding##VTab::init_;             \
        static constexpr const char *init_name = #init_;                       \
        static void add_operations();                                          \
        __VA_ARGS__                                                            \
    };                                                                         \
    using S = kvtk::Service<Traits>;                                           \
    OPS(KVTK_SAME_SLOT)

#define KVTK_SERVICE_MODULE(modname, Traits, OPS)                              \
    void Traits::add_operations() {                                            \
        using S = kvtk::Service<Traits>;                                       \
        OPS(KVTK_ADD_OP)                                                       \
    }                                                                          \
    namespace {                                                                \
    bool exec_service(PyObject *m) { return kvtk::Service<Traits>::exec_module(m); } \
    }                                                                          \
    KVTK_MODULE_AS(modname, Traits::module, exec_service)
