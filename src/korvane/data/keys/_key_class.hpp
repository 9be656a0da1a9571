// What the key modules share: boolean flag properties, and the frame of the
// four library keys, each a _ZuredKey with a `key` of its width set through
// set_key_and_verify.  A key module is its declaration:
//
//   struct Decl : korvane::KeyDefaults {
//       using Object = SenKeyObject;
//       using VTab = SenKeyVTab;
//       static constexpr const char *cls = "korvane.data.keys.sensor_key.SenKey";
//       static constexpr const char *doc = "...", *key_doc = "...";
//   };
//   KVTK_MODULE(sensor_key, "korvane.data.keys", korvane::KeyClass<Decl>::exec_module)
#pragma once
#include "base_key.hpp"
#include "kvtk/callargs.hpp"
#include "kvtk/construct.hpp"
#include "kvtk/doc.hpp"
#include "kvtk/methodtype.hpp"
#include "kvtk/method.hpp"
#include "kvtk/module.hpp"
#include "kvtk/pickle.hpp"
#include "kvtk/typeimport.hpp"
#include <string>
#include <vector>

namespace korvane {

// A 32-bit field used as a boolean: reads a bool, stores the truth value of
// what is written; deleting raises NotImplementedError "__del__".
template <class Object, int32_t Object::*Field>
PyObject *get_flag(PyObject *o, void *) {
    return kvtk::new_ref(reinterpret_cast<Object *>(o)->*Field ? Py_True : Py_False);
}

template <class Object, int32_t Object::*Field>
int set_flag(PyObject *o, PyObject *value, void *) {
    if (!value) return kvtk::refuse_delete();
    int truth = value == Py_True ? 1 : (value == Py_False || value == Py_None) ? 0 : PyObject_IsTrue(value);
    if (truth < 0) return -1;
    reinterpret_cast<Object *>(o)->*Field = truth;
    return 0;
}

// The key fields every key shares with _ZuredKey, at the same places.
template <class Object>
constexpr bool has_key_head =
    offsetof(Object, vtab) == offsetof(_ZuredKeyObject, vtab) &&
    offsetof(Object, has_errors) == offsetof(_ZuredKeyObject, has_errors) &&
    offsetof(Object, is_loaded) == offsetof(_ZuredKeyObject, is_loaded) &&
    offsetof(Object, errors) == offsetof(_ZuredKeyObject, errors) &&
    offsetof(Object, key) >= sizeof(_ZuredKeyObject);

constexpr const char *kSetKeyDoc =
    DOC_HEAD("set_key_and_verify",
             "Used within the package to create the key when the named object is added to the library.\n"
             "Sets the key on this object: a valid key (greater than 0) marks it loaded and records no error;\n"
             "any other value is recorded as an error on the key.")
    DOC_PARAMS("key: int")
    DOC_ITEM("key", "int", "The library's key value.")
    DOC_RETURNS_NONE;

struct KeyDefaults {
    static void init_fields(void *) {}
    template <class VTab> static void extra_slots(VTab &) {}
    static inline PyGetSetDef *extra_getset = nullptr;  // null-terminated
};

template <class Decl>
struct KeyClass {
    using Object = typename Decl::Object;
    using VTab = typename Decl::VTab;
    using T = decltype(Object::key);
    static_assert(has_key_head<Object>, "a key begins with the fields of _ZuredKey");
    static_assert(offsetof(VTab, add_error) == 0 && offsetof(VTab, set_key_and_verify) == sizeof(void *),
                  "slot 0 is add_error, slot 1 set_key_and_verify");

    static inline PyTypeObject type = kvtk::blank_type();
    static inline VTab vtab{};
    static inline PyTypeObject *base = nullptr;  // _ZuredKey, owned
    static inline _ZuredKeyVTab *base_vtab = nullptr;

    static PyObject *tp_new(PyTypeObject *t, PyObject *args, PyObject *kwds) {
        return fresh(base->tp_new(t, args, kwds));
    }

    // A new key's own fields: no key yet, its class's table.
    static PyObject *fresh(PyObject *o) {
        if (!o) return nullptr;
        auto *self = reinterpret_cast<Object *>(o);
        self->vtab = &vtab;
        self->key = -1;
        Decl::init_fields(self);
        return o;
    }

    // The same for a call of the class itself, whose arguments are ignored as
    // the base's initialiser ignores them: a new key refers to nothing, so
    // the collector sees it only once it holds its error list.
    static PyObject *make(PyTypeObject *t, PyObject *const *, Py_ssize_t, PyObject *) {
        return fresh(kvtk::allocate_untracked<Object>(t));
    }

    // Stores `key`; a positive key marks the key loaded, any other value is
    // recorded through slot 0, so an add_error override receives it.
    static PyObject *set_key_and_verify(Object *self, T key) {
        self->key = key;
        if (key > 0) {
            self->is_loaded = 1;
            Py_RETURN_NONE;
        }
        kvtk::Ref value(kvtk::to_py(key));
        kvtk::Ref r(value ? key_add_error(reinterpret_cast<PyObject *>(self), value.get()) : nullptr);
        if (!r) return nullptr;
        Py_RETURN_NONE;
    }
    using SetKey = kvtk::Method<&KeyClass::set_key_and_verify>;

    static PyObject *get_key(PyObject *o, void *) { return kvtk::to_py(reinterpret_cast<Object *>(o)->key); }

    static inline std::vector<PyGetSetDef> getset;
    static inline PyMethodDef methods[2] = {};
    static inline std::string owner;

    static bool exec_module(PyObject *m) {
        PyTypeObject *b = kvtk::import_class("korvane.data.keys.base_key", "_ZuredKey", sizeof(_ZuredKeyObject),
                                             &base_vtab);
        if (!b) return false;
        Py_XSETREF(base, b);
        owner = Decl::cls;
        if (!SetKey::init("set_key_and_verify", "(Self *self, T key)", owner)) return false;
        vtab.add_error = base_vtab->add_error;
        vtab.set_key_and_verify = &SetKey::slot;
        Decl::extra_slots(vtab);
        methods[0] = SetKey::def(kSetKeyDoc);
        getset.clear();
        getset.push_back({"key", get_key, nullptr, Decl::key_doc, nullptr});
        for (PyGetSetDef *g = Decl::extra_getset; g && g->name; ++g) getset.push_back(*g);
        getset.push_back({nullptr, nullptr, nullptr, nullptr, nullptr});

        type.tp_name = owner.c_str();
        type.tp_doc = Decl::doc;
        type.tp_base = base;
        type.tp_basicsize = sizeof(Object);
        // The rest (collection through `errors`, release, pickling refusal, the
        // initialiser that ignores its arguments) is the base's.
        type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC;
        type.tp_traverse = base->tp_traverse;
        type.tp_clear = base->tp_clear;
        type.tp_new = tp_new;
        type.tp_methods = methods;
        type.tp_getset = getset.data();
        if (!kvtk::ready_type(&type, kvtk::Signature()) || !kvtk::publish_vtable(&type, &vtab)) return false;
        kvtk::set_construct<make>(type, true);  // a new key refers to nothing
        const char *short_name = std::strrchr(Decl::cls, '.') + 1;
        return PyModule_AddObject(m, short_name, kvtk::new_ref((PyObject *)&type)) == 0;
    }
};

} // namespace korvane
