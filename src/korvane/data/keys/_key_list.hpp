// What the three key lists share: the key class each builds, imported with
// its instance size and method table, and the making of one key from a value.
#pragma once
#include "base_key.hpp"
#include "kvtk/construct.hpp"
#include "kvtk/listrecord.hpp"
#include <type_traits>

namespace korvane {

template <class KeyObject>
struct ListKeys {
    using KeyVTab = std::remove_pointer_t<decltype(KeyObject::vtab)>;
    using Value = decltype(KeyObject::key);

    static inline PyTypeObject *type = nullptr;  // owned
    static inline KeyVTab *vtab = nullptr;
    static inline const kvtk::Construction *construction = nullptr;

    // _ZuredKey first (the key module needs it too), then the list's key class.
    static bool import(const char *module, const char *cls) {
        _ZuredKeyVTab *base_vtab;
        kvtk::Ref base((PyObject *)kvtk::import_class("korvane.data.keys.base_key", "_ZuredKey",
                                                      sizeof(_ZuredKeyObject), &base_vtab));
        if (!base) return false;
        PyTypeObject *t = kvtk::import_class(module, cls, sizeof(KeyObject), &vtab);
        if (!t) return false;
        Py_XSETREF(type, t);
        construction = kvtk::construction_of(t);
        return true;
    }

    // A new key (what the class called with no arguments gives, made as the
    // class publishes) given value `i` through its slot 1, set_key_and_verify.
    static PyObject *make(const kvtk::View &v, Py_ssize_t i) {
        kvtk::Ref key(kvtk::make_instance<KeyObject>(type, construction));
        if (!key) return nullptr;
        kvtk::Ref r(vtab->set_key_and_verify(reinterpret_cast<KeyObject *>(key.get()), kvtk::item<Value>(v, i)));
        return r ? key.release() : nullptr;
    }
};

} // namespace korvane
