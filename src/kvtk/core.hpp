// kvtk: the small C++ toolkit over the CPython C API that every korvane module
// is built from.  Header-only; one header per mechanism.  This one holds the
// basics: owned references, traceback entries, module-level lookups.
#pragma once
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <frameobject.h>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <string>

#if defined(__GNUC__)
#define KV_LIKELY(x) __builtin_expect(!!(x), 1)
#define KV_UNLIKELY(x) __builtin_expect(!!(x), 0)
#define KV_INLINE inline __attribute__((always_inline))
#define KV_COLD __attribute__((noinline, cold))
#else
#define KV_INLINE inline
#define KV_COLD
#define KV_LIKELY(x) (x)
#define KV_UNLIKELY(x) (x)
#endif

namespace kvtk {

// An owned reference, released when it goes out of scope.
class Ref {
public:
    Ref() = default;
    explicit Ref(PyObject *o) : o_(o) {}  // steals
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    Ref(Ref &&r) noexcept : o_(r.o_) { r.o_ = nullptr; }
    Ref &operator=(Ref &&r) noexcept { std::swap(o_, r.o_); return *this; }
    ~Ref() { Py_XDECREF(o_); }
    static Ref borrow(PyObject *o) { Py_XINCREF(o); return Ref(o); }
    PyObject *get() const { return o_; }
    PyObject *release() { PyObject *o = o_; o_ = nullptr; return o; }
    explicit operator bool() const { return o_ != nullptr; }
    void reset(PyObject *o = nullptr) { Py_XDECREF(o_); o_ = o; }

private:
    PyObject *o_ = nullptr;
};

// A zeroed static type object with its header set, ready for its slots.
inline PyTypeObject blank_type() {
    PyTypeObject t;
    std::memset(static_cast<void *>(&t), 0, sizeof t);
    PyVarObject head = {PyObject_HEAD_INIT(nullptr) 0};
    std::memcpy(static_cast<void *>(&t), &head, sizeof head);
    return t;
}

inline PyObject *new_ref(PyObject *o) { Py_INCREF(o); return o; }

// `callable()`, through its vectorcall entry straight away where it has one
// (the toolkit's classes do): the internal creations of records and keys.
inline PyObject *call_no_args(PyObject *callable) {
    // A class whose metaclass is the host's own: its entry is its tp_vectorcall.
    vectorcallfunc f = Py_TYPE(callable) == &PyType_Type ? reinterpret_cast<PyTypeObject *>(callable)->tp_vectorcall
                                                          : PyVectorcall_Function(callable);
    if (!f) return PyObject_CallNoArgs(callable);
    PyObject *r = f(callable, nullptr, 0, nullptr);
    if (KV_UNLIKELY(!r) && !PyErr_Occurred())
        PyErr_Format(PyExc_SystemError, "%R returned NULL without setting an exception", callable);
    return r;
}

// A new instance of `t` as the host's object.__new__ makes it: besides the
// allocation, an interpreter-level subclass gets its instance attributes
// ready the way the host's fast attribute and method lookups expect (they
// are not, after a bare tp_alloc, on every interpreter version).
inline PyObject *new_instance(PyTypeObject *t) {
    static PyObject *empty = PyTuple_New(0);
    if (!empty) return nullptr;
    return PyBaseObject_Type.tp_new(t, empty, nullptr);
}

// Keeps a strong reference to `o` in a static that C code reads later (a
// module object, a class): what is remembered is owned, never borrowed.
inline void remember(PyObject *&slot, PyObject *o) {
    Py_XINCREF(o);
    Py_XSETREF(slot, o);
}
inline PyObject *none() { Py_RETURN_NONE; }

// Adds a traceback entry named `qualname` to the exception being raised, so
// that a failure inside C code shows which operation it came from.
inline void add_traceback(const char *qualname, const char *filename) {
    PyObject *type, *value, *tb;
    PyErr_Fetch(&type, &value, &tb);
    PyCodeObject *code = PyCode_NewEmpty(filename, qualname, 0);
    PyObject *globals = code ? PyDict_New() : nullptr;
    PyFrameObject *frame = globals ? PyFrame_New(PyThreadState_Get(), code, globals, nullptr) : nullptr;
    PyErr_Restore(type, value, tb);
    if (frame) PyTraceBack_Here(frame);
    Py_XDECREF(frame);
    Py_XDECREF(globals);
    Py_XDECREF(code);
}

// Interned text, made once per call site.
#define KV_STR(text)                                                      \
    ([]() -> PyObject * {                                                 \
        static PyObject *s_ = PyUnicode_InternFromString(text);           \
        return s_;                                                        \
    }())

// Looks up a global of `module` at the time of use (so that callers and
// tests see the module's current binding of the name).
inline PyObject *module_global(PyObject *module, const char *name) {
    PyObject *dict = PyModule_GetDict(module);
    PyObject *v = PyDict_GetItemString(dict, name);
    if (!v) {
        PyErr_Format(PyExc_NameError, "name '%s' is not defined", name);
        return nullptr;
    }
    return new_ref(v);
}

// Imports `module` and returns its attribute `name` (new reference).
inline PyObject *import_from(const char *module, const char *name) {
    Ref m(PyImport_ImportModule(module));
    if (!m) return nullptr;
    return PyObject_GetAttrString(m.get(), name);
}

// The package's shared exception classes (korvane.errors).
inline PyObject *error_class(const char *name) {
    return import_from("korvane.errors", name);
}

} // namespace kvtk
