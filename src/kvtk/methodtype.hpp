// The toolkit's method objects, and readying extension classes.
//
// The host specialises a call of a method descriptor only when the instance's
// type is exactly the descriptor's class; every caller reaches a service
// through an instance of an interpreter-level subclass (a front), where the
// host's descriptors fall back to their slow generic path.  A method object of
// our own (a non-data descriptor flagged as a method descriptor, called by
// vectorcall, checking the instance's type itself) costs the same for the
// class and for every subclass.
//
// One type serves two kinds of callable:
//   - a method of an extension class: `entry(self, args, nargs, kwnames)`,
//     applying only to instances of `owner` (the host's messages otherwise);
//   - a function of an interpreter-level class: `impl(args, nargs, kwnames)`
//     receives every argument, the bound object first.
// Every korvane extension class is readied through ready_type, which puts such
// a method object in place of each vectorcall method the host made.
#pragma once
#include "core.hpp"
#include "signature.hpp"
#include <structmember.h>
#include <utility>
#include <vector>

namespace kvtk {

using Entry = PyObject *(*)(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames);
using Impl = PyObject *(*)(PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames);

struct MethodObject {
    PyObject_HEAD
    vectorcallfunc vectorcall;
    PyTypeObject *owner;  // methods: the class whose instances they apply to; functions: null
    PyMethodDef *def;     // methods: their definition, for the bound form
    PyTypeObject *seen;   // the last subclass of owner called with, and its version tag
    unsigned int seen_tag;
    Entry entry;
    Impl impl;
    PyObject *name;
    PyObject *qualname;
    PyObject *module;  // functions only (None for methods)
    PyObject *doc;     // the documentation without its signature line
    PyObject *text_signature;
};

inline PyObject *method_vectorcall(PyObject *callable, PyObject *const *args, size_t nargsf, PyObject *kwnames) {
    auto *m = reinterpret_cast<MethodObject *>(callable);
    Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
    if (KV_UNLIKELY(nargs < 1)) {
        PyErr_Format(PyExc_TypeError, "unbound method %U needs an argument", m->qualname);
        return nullptr;
    }
    PyObject *self = args[0];
    if (KV_UNLIKELY(Py_TYPE(self) != m->owner && !PyType_IsSubtype(Py_TYPE(self), m->owner))) {
        PyErr_Format(PyExc_TypeError, "descriptor '%U' for '%.100s' objects doesn't apply to a '%.100s' object",
                     m->name, m->owner->tp_name, Py_TYPE(self)->tp_name);
        return nullptr;
    }
    return m->entry(self, args + 1, nargs - 1, kwnames);
}

// The shared first step of every method call: the bound object is there
// and is an instance of the method's class.
inline bool method_applies_slow(MethodObject *m, PyObject *const *args, Py_ssize_t nargs);

// The usual case: the bound object is of the method's class or of the
// subclass seen last.
KV_INLINE bool method_applies_fast(PyObject *callable, PyObject *const *args, Py_ssize_t nargs) {
    auto *m = reinterpret_cast<MethodObject *>(callable);
    if (KV_LIKELY(nargs >= 1)) {
        PyTypeObject *tp = Py_TYPE(args[0]);
        // Callers come through one front class: the last subclass seen is
        // remembered by identity and version tag (a tag is never reused).
        if (KV_LIKELY(tp == m->owner) ||
            (tp == m->seen && (tp->tp_flags & Py_TPFLAGS_VALID_VERSION_TAG) && tp->tp_version_tag == m->seen_tag))
            return true;
    }
    return false;
}


inline bool method_applies_slow(MethodObject *m, PyObject *const *args, Py_ssize_t nargs) {
    if (nargs < 1) {
        PyErr_Format(PyExc_TypeError, "unbound method %U needs an argument", m->qualname);
        return false;
    }
    PyTypeObject *tp = Py_TYPE(args[0]);
    if (PyType_IsSubtype(tp, m->owner)) {
        if (tp->tp_flags & Py_TPFLAGS_VALID_VERSION_TAG) {
            m->seen = tp;
            m->seen_tag = tp->tp_version_tag;
        }
        return true;
    }
    PyErr_Format(PyExc_TypeError, "descriptor '%U' for '%.100s' objects doesn't apply to a '%.100s' object", m->name,
                 m->owner->tp_name, tp->tp_name);
    return false;
}

// Methods whose entry is known at compile time register a vectorcall that
// calls it directly (one indirect call fewer on every call).
inline std::vector<std::pair<Entry, vectorcallfunc>> &direct_calls() {
    static std::vector<std::pair<Entry, vectorcallfunc>> table;
    return table;
}

template <Entry E>
KV_COLD PyObject *direct_vectorcall_slow(PyObject *callable, PyObject *const *args, Py_ssize_t nargs,
                                         PyObject *kwnames) {
    if (!method_applies_slow(reinterpret_cast<MethodObject *>(callable), args, nargs)) return nullptr;
    return E(args[0], args + 1, nargs - 1, kwnames);
}

// Both ways end in a jump: the usual one keeps no frame of its own.
template <Entry E>
PyObject *direct_vectorcall(PyObject *callable, PyObject *const *args, size_t nargsf, PyObject *kwnames) {
    Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
    if (KV_LIKELY(method_applies_fast(callable, args, nargs))) return E(args[0], args + 1, nargs - 1, kwnames);
    return direct_vectorcall_slow<E>(callable, args, nargs, kwnames);
}

template <Entry E>
void register_direct_call() {
    for (auto &p : direct_calls())
        if (p.first == E) return;
    direct_calls().push_back({E, &direct_vectorcall<E>});
}

inline PyObject *function_vectorcall(PyObject *callable, PyObject *const *args, size_t nargsf, PyObject *kwnames) {
    return reinterpret_cast<MethodObject *>(callable)->impl(args, PyVectorcall_NARGS(nargsf), kwnames);
}

// Bound to an instance, a method is the host's own bound built-in method
// (which the host calls at full speed); a function is a bound method.
inline PyObject *method_get(PyObject *self, PyObject *obj, PyObject *) {
    auto *m = reinterpret_cast<MethodObject *>(self);
    if (!obj) return new_ref(self);
    if (!m->owner) return PyMethod_New(self, obj);
    if (Py_TYPE(obj) != m->owner && !PyType_IsSubtype(Py_TYPE(obj), m->owner)) {
        PyErr_Format(PyExc_TypeError, "descriptor '%U' for '%.100s' objects doesn't apply to a '%.100s' object",
                     m->name, m->owner->tp_name, Py_TYPE(obj)->tp_name);
        return nullptr;
    }
    return PyCFunction_NewEx(m->def, obj, nullptr);
}

inline int method_traverse(PyObject *self, visitproc visit, void *arg) {
    Py_VISIT(reinterpret_cast<MethodObject *>(self)->owner);
    return 0;
}

inline int method_clear(PyObject *self) {
    auto *m = reinterpret_cast<MethodObject *>(self);
    PyTypeObject *owner = m->owner;
    m->owner = nullptr;
    Py_XDECREF(owner);
    // A cleared method applies to nothing: calls then fail, never crash.
    m->vectorcall = nullptr;
    return 0;
}

inline void method_dealloc(PyObject *self) {
    auto *m = reinterpret_cast<MethodObject *>(self);
    PyObject_GC_UnTrack(self);
    Py_XDECREF(m->owner);
    Py_XDECREF(m->name);
    Py_XDECREF(m->qualname);
    Py_XDECREF(m->module);
    Py_XDECREF(m->doc);
    Py_XDECREF(m->text_signature);
    PyObject_GC_Del(self);
}

inline PyObject *method_call(PyObject *self, PyObject *args, PyObject *kwargs) {
    if (!reinterpret_cast<MethodObject *>(self)->vectorcall) {
        PyErr_SetString(PyExc_TypeError, "method no longer bound to a class");
        return nullptr;
    }
    return PyVectorcall_Call(self, args, kwargs);
}

inline PyObject *method_repr(PyObject *self) {
    auto *m = reinterpret_cast<MethodObject *>(self);
    if (m->owner) return PyUnicode_FromFormat("<method '%U' of '%s' objects>", m->name, m->owner->tp_name);
    return PyUnicode_FromFormat("<function %U at %p>", m->qualname, self);
}

// Pickles by name, as the host's descriptors do: getattr(owner, name).
inline PyObject *method_reduce(PyObject *self, PyObject *) {
    auto *m = reinterpret_cast<MethodObject *>(self);
    if (!m->owner) {
        PyErr_Format(PyExc_TypeError, "cannot pickle %U", m->qualname);
        return nullptr;
    }
    Ref builtins(PyImport_ImportModule("builtins"));
    Ref getattr(builtins ? PyObject_GetAttrString(builtins.get(), "getattr") : nullptr);
    if (!getattr) return nullptr;
    return Py_BuildValue("O(OO)", getattr.get(), (PyObject *)m->owner, m->name);
}

inline PyObject *method_objclass(PyObject *self, void *) {
    auto *m = reinterpret_cast<MethodObject *>(self);
    return new_ref(m->owner ? (PyObject *)m->owner : Py_None);
}

inline PyObject *method_text_signature(PyObject *self, void *) {
    return new_ref(reinterpret_cast<MethodObject *>(self)->text_signature);
}

inline PyMemberDef method_members[] = {
    {"__name__", T_OBJECT, offsetof(MethodObject, name), READONLY, nullptr},
    {"__qualname__", T_OBJECT, offsetof(MethodObject, qualname), READONLY, nullptr},
    {"__module__", T_OBJECT, offsetof(MethodObject, module), READONLY, nullptr},
    {"__doc__", T_OBJECT, offsetof(MethodObject, doc), READONLY, nullptr},
    {nullptr, 0, 0, 0, nullptr},
};

inline PyGetSetDef method_getset[] = {
    {"__objclass__", method_objclass, nullptr, nullptr, nullptr},
    {"__text_signature__", method_text_signature, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

inline PyMethodDef method_methods[] = {
    {"__reduce__", method_reduce, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

inline PyTypeObject MethodType = [] {
    PyTypeObject t = blank_type();
    t.tp_name = "korvane_method";
    t.tp_basicsize = sizeof(MethodObject);
    t.tp_dealloc = method_dealloc;
    t.tp_vectorcall_offset = offsetof(MethodObject, vectorcall);
    t.tp_repr = method_repr;
    t.tp_call = method_call;
    t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_VECTORCALL | Py_TPFLAGS_METHOD_DESCRIPTOR | Py_TPFLAGS_HAVE_GC;
    t.tp_traverse = method_traverse;
    t.tp_clear = method_clear;
    t.tp_members = method_members;
    t.tp_getset = method_getset;
    t.tp_methods = method_methods;
    t.tp_descr_get = method_get;
    return t;
}();

inline bool method_type_ready() {
    return (MethodType.tp_flags & Py_TPFLAGS_READY) || PyType_Ready(&MethodType) == 0;
}

inline MethodObject *new_method_object() {
    if (!method_type_ready()) return nullptr;
    auto *m = PyObject_GC_New(MethodObject, &MethodType);
    if (!m) return nullptr;
    m->vectorcall = nullptr;
    m->owner = nullptr;
    m->def = nullptr;
    m->seen = nullptr;
    m->seen_tag = 0;
    m->entry = nullptr;
    m->impl = nullptr;
    m->name = m->qualname = m->module = m->doc = m->text_signature = nullptr;
    return m;
}

// The documentation and signature as the host takes them from a method
// definition's text (signature.hpp).
inline void set_doc(MethodObject *m, const char *name, const char *doc) {
    DocParts parts;
    if (!split_doc(name, doc, &parts)) return;
    m->doc = parts.doc.release();
    m->text_signature = parts.signature.release();
}

inline PyObject *finish_method(MethodObject *m) {
    PyObject *o = reinterpret_cast<PyObject *>(m);
    if (!m->name || !m->qualname || !m->module || !m->doc || !m->text_signature) {
        Py_DECREF(o);
        return nullptr;
    }
    PyObject_GC_Track(o);
    return o;
}

// The method of extension class `owner` that `def` (which must outlive it)
// defines (new reference).
inline PyObject *make_method(PyTypeObject *owner, PyMethodDef *def, const char *qualname) {
    Entry entry = reinterpret_cast<Entry>(reinterpret_cast<void (*)(void)>(def->ml_meth));
    const char *name = def->ml_name, *doc = def->ml_doc;
    MethodObject *m = new_method_object();
    if (!m) return nullptr;
    m->vectorcall = method_vectorcall;
    m->def = def;
    for (auto &p : direct_calls())
        if (p.first == entry) m->vectorcall = p.second;
    m->owner = reinterpret_cast<PyTypeObject *>(new_ref(reinterpret_cast<PyObject *>(owner)));
    m->entry = entry;
    m->name = PyUnicode_InternFromString(name);
    m->qualname = PyUnicode_FromString(qualname);
    m->module = new_ref(Py_None);
    set_doc(m, name, doc);
    return finish_method(m);
}

// A function that binds as a method of an interpreter-level class (new reference).
inline PyObject *make_function(Impl impl, const char *name, const char *qualname, const char *module,
                               const char *doc) {
    MethodObject *m = new_method_object();
    if (!m) return nullptr;
    m->vectorcall = function_vectorcall;
    m->impl = impl;
    m->name = PyUnicode_InternFromString(name);
    m->qualname = PyUnicode_FromString(qualname);
    m->module = PyUnicode_FromString(module);
    set_doc(m, name, doc);
    return finish_method(m);
}

// Whether `found` (what an attribute lookup gave) is the method object whose
// entry is `entry`, bound or not: no override then.
inline bool is_own_method(PyObject *found, const void *entry) {
    if (PyCFunction_Check(found))
        return reinterpret_cast<const void *>(PyCFunction_GET_FUNCTION(found)) == entry;
    PyObject *f = PyMethod_Check(found) ? PyMethod_GET_FUNCTION(found) : found;
    return Py_TYPE(f) == &MethodType && reinterpret_cast<const void *>(reinterpret_cast<MethodObject *>(f)->entry) == entry;
}

// The short class name: what follows the last dot of tp_name.
inline const char *short_name(PyTypeObject *type) {
    const char *dot = std::strrchr(type->tp_name, '.');
    return dot ? dot + 1 : type->tp_name;
}

// Readies `type`, then replaces each vectorcall method the host made from
// tp_methods with the toolkit's method object.
inline bool ready_type(PyTypeObject *type) {
    if (PyType_Ready(type) < 0) return false;
    if (!type->tp_methods) return true;
    for (PyMethodDef *d = type->tp_methods; d->ml_name; ++d) {
        if ((d->ml_flags & (METH_FASTCALL | METH_KEYWORDS | METH_CLASS | METH_STATIC)) !=
            (METH_FASTCALL | METH_KEYWORDS))
            continue;
        std::string qualname = std::string(short_name(type)) + "." + d->ml_name;
        Ref m(make_method(type, d, qualname.c_str()));
        if (!m || PyDict_SetItemString(type->tp_dict, d->ml_name, m.get()) < 0) return false;
    }
    PyType_Modified(type);
    return true;
}

// The same for a class whose construction takes the parameters `sig`: its
// documentation goes under that signature (signature.hpp).
inline bool ready_type(PyTypeObject *type, const Signature &sig) {
    if (type->tp_flags & Py_TPFLAGS_READY) return true;
    type->tp_doc = signed_doc(type->tp_name, sig, type->tp_doc);
    if (!ready_type(type)) return false;
    DocParts parts;
    if (!split_doc(type->tp_name, type->tp_doc, &parts)) return false;
    // Nothing after the signature: __doc__ is None, as without a documentation string.
    if (parts.doc.get() == Py_None && PyDict_SetItemString(type->tp_dict, "__doc__", Py_None) < 0) return false;
    PyType_Modified(type);
    return true;
}

} // namespace kvtk
