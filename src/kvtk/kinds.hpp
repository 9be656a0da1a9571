// Parameter and result kinds of the service frame beyond numbers and text:
// classes another module defines (keys, records, vectors, buffers, lists),
// C chars in their two Python forms, and objects that overrides return.
//
// A class is reached through its handle, filled when the module imports it
// (a Capture of its import-by-class list):
//   using ObsKeyClass = kvtk::Imported<ObsKeyObject, ObsKeyVTab>;
//   kvtk::Capture{"ObsKey", ObsKeyClass::store}
// and named in the operation's declaration:
//   X(ObsRemove, PyObject *, (Self * self, kvtk::Key<ObsKeyClass> obsKey))
//   X(ObsGetAllFields, kvtk::Instance<BaseObClass>, (Self * self, kvtk::Key<ObsKeyClass> obsKey))
//   X(ObsFieldsToB3Card, kvtk::Str, (Self * self, kvtk::CharCode secClass, ..., kvtk::Record<Vector3Class> pos))
//
//   Key<C>       an instance of key class C or None; the body reads `key` by
//                attribute (None fails there) and records codes through the
//                key's `add_error` slot
//   Record<C>    an instance of C whose fields or storage the body uses; None
//                refused at the entry
//   Instance<C>  a result: an instance of C or None ("Cannot convert" for an
//                override's other result)
//   CharCode     a C char given as an integer code, -128..127 only
//   CharText     a C char given as a one-character text (ord), its low eight
//                bits; handed back as chr of the signed char
#pragma once
#include "construct.hpp"
#include "method.hpp"
#include "typeimport.hpp"

namespace kvtk {

// A class of another module, as this module imported it.  Classes that share
// their struct (a subclass adding no field) are told apart by `Tag`.
template <class ObjectT, class VTabT = void, class Tag = void>
struct Imported {
    using Object = ObjectT;
    using VTab = VTabT;
    static inline PyTypeObject *type = nullptr;  // owned once imported
    static inline VTab *vtab = nullptr;
    static inline const Construction *construction = nullptr;  // as the class publishes it

    static void store(PyTypeObject *t, void *table) {
        Py_XSETREF(type, t);
        vtab = static_cast<VTab *>(table);
        construction = construction_of(t);
    }
    static bool check(PyObject *o) { return Py_TYPE(o) == type || PyObject_TypeCheck(o, type); }
    static Object *of(PyObject *o) { return reinterpret_cast<Object *>(o); }
    // What calling the class with no arguments gives (new reference).
    static PyObject *make() { return make_instance<Object>(type, construction); }
};

// The type of the first parameter of a method-table slot: a subclass's table
// may declare the slots it inherits with the base's object type.
template <class F> struct FirstParam;
template <class R, class P, class... A> struct FirstParam<R (*)(P, A...)> { using type = P; };

// -- keys ---------------------------------------------------------------------------

template <class C>
struct Key {
    using Value = decltype(C::Object::key);
    PyObject *obj;  // borrowed: the key object or None

    // The key's `key`, read at the time of the call (so None raises
    // AttributeError here, before any library call).  The class itself (a
    // compiled class: its `key` property cannot be replaced, nor shadowed on
    // an instance) gives its field directly; any other object its attribute.
    KV_INLINE bool value(Value *out) const {
        if (KV_LIKELY(Py_TYPE(obj) == C::type)) {
            *out = C::of(obj)->key;
            return true;
        }
        return value_by_attribute(out);
    }
    bool value_by_attribute(Value *out) const {
        Ref v(PyObject_GetAttr(obj, KV_STR("key")));
        return v && to_c(v.get(), out);
    }
    // A non-zero library code recorded on the key through its `add_error`
    // slot (an override in a subclass runs).
    bool record(int32_t code) const { return code == 0 || add_error(obj, code); }

    static bool add_error(PyObject *key, int32_t code) {
        auto *k = C::of(key);
        using P = typename FirstParam<decltype(k->vtab->add_error)>::type;
        Ref value(PyLong_FromLong(code));
        Ref r(value ? k->vtab->add_error(reinterpret_cast<P>(key), value.get()) : nullptr);
        return bool(r);
    }
    // `value` given to the key through its `set_key_and_verify` slot.
    static bool set(PyObject *key, Value value) {
        auto *k = C::of(key);
        using P = typename FirstParam<decltype(k->vtab->set_key_and_verify)>::type;
        Ref r(k->vtab->set_key_and_verify(reinterpret_cast<P>(key), value));
        return bool(r);
    }
};

template <class C> struct Param<Key<C>> {
    static constexpr bool numeric = false;
    static bool from_py(PyObject *o, Key<C> *out, PyObject *name) {
        if (KV_UNLIKELY(Py_TYPE(o) != C::type) && !check_instance(o, C::type, PyUnicode_AsUTF8(name), true))
            return false;
        out->obj = o;
        return true;
    }
};

template <class C> inline PyObject *to_py(Key<C> k) { return new_ref(k.obj); }

// -- records, vectors, buffers, lists -------------------------------------------------

template <class C>
struct Record {
    PyObject *obj;  // borrowed, an instance of C
    typename C::Object *get() const { return C::of(obj); }
    typename C::Object *operator->() const { return get(); }
};

template <class C> struct Param<Record<C>> {
    static constexpr bool numeric = false;
    static bool from_py(PyObject *o, Record<C> *out, PyObject *name) {
        if (KV_UNLIKELY(Py_TYPE(o) != C::type) && !check_instance(o, C::type, PyUnicode_AsUTF8(name), false))
            return false;
        out->obj = o;
        return true;
    }
};

template <class C> inline PyObject *to_py(Record<C> r) { return new_ref(r.obj); }

// The object held in a record's field, checked as an instance of C before
// its storage is used: the field may have been cleared (None) or replaced.
template <class C>
inline typename C::Object *field_instance(PyObject *o, const char *name) {
    // A field the collector emptied reads as None.
    return check_instance(o ? o : Py_None, C::type, name, false) ? C::of(o) : nullptr;
}

// -- object results -------------------------------------------------------------------

template <class C>
struct Instance {
    static constexpr bool holds_object = true;
    PyObject *obj;  // new reference; null with an exception set
};

template <class C> inline PyObject *to_py(Instance<C> r) { return r.obj; }

template <class C> inline bool result_from_py(PyObject *o, Instance<C> *out) {
    if (!convertible(o, C::type, true)) {
        Py_DECREF(o);
        return false;
    }
    out->obj = o;
    return true;
}

// -- C chars --------------------------------------------------------------------------

struct CharCode {
    char v;
};

// An integer code for a C char: -128..127; text is no integer.
inline bool to_c(PyObject *o, CharCode *out) {
    int64_t v;
    if (!to_c(o, &v)) {
        if (!PyErr_ExceptionMatches(PyExc_OverflowError)) return false;
        PyErr_Clear();
        v = INT64_MAX;
    }
    if (v < -128 || v > 127) {
        PyErr_SetString(PyExc_OverflowError, "value too large to convert to char");
        return false;
    }
    out->v = (char)v;
    return true;
}

inline PyObject *to_py(CharCode c) { return PyLong_FromLong((signed char)c.v); }

template <> struct Param<CharCode> {
    static constexpr bool numeric = true;
    static bool from_py(PyObject *o, CharCode *out, PyObject *) { return to_c(o, out); }
};

struct CharText {
    char v;
};

// The code of a one-character text as the host's ord() takes it (a
// one-byte bytes or bytearray gives its byte), with the messages of a
// conversion to one character; the C char keeps the low eight bits.
inline bool to_c(PyObject *o, CharText *out) {
    long code;
    if (PyUnicode_Check(o)) {
        Py_ssize_t n = PyUnicode_GET_LENGTH(o);
        if (n != 1) {
            PyErr_Format(PyExc_ValueError,
                         "only single character unicode strings can be converted to Py_UCS4, got length %zd", n);
            return false;
        }
        code = (long)PyUnicode_READ_CHAR(o, 0);
    } else if (PyBytes_Check(o) || PyByteArray_Check(o)) {
        Py_ssize_t n = PyBytes_Check(o) ? PyBytes_GET_SIZE(o) : PyByteArray_GET_SIZE(o);
        if (n != 1) {
            PyErr_Format(PyExc_TypeError, "ord() expected a character, but string of length %zd found", n);
            return false;
        }
        code = (unsigned char)(PyBytes_Check(o) ? PyBytes_AS_STRING(o)[0] : PyByteArray_AS_STRING(o)[0]);
    } else {
        PyErr_Format(PyExc_TypeError, "ord() expected string of length 1, but %.200s found", Py_TYPE(o)->tp_name);
        return false;
    }
    out->v = (char)(unsigned char)(code & 0xFF);
    return true;
}

// chr of the char taken as signed: a byte of 128 or more raises ValueError.
inline PyObject *to_py(CharText c) { return PyUnicode_FromOrdinal((signed char)c.v); }

template <> struct Param<CharText> {
    static constexpr bool numeric = true;
    static bool from_py(PyObject *o, CharText *out, PyObject *) { return to_c(o, out); }
};

} // namespace kvtk
