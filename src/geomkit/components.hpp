// What every geomkit class shares: N components of one number type behind a
// method-table pointer, one read-write float property per component, and a
// constructor taking none (zeros) or the components by position or by name.
// A module declares its class as
//   using C = geomkit::Components<Vector2Object, Vector2VTab, 2>;
//   C::exec(m, "geomkit.vector2.Vector2", "Vector2", {"x", "y"}, doc, methods)
#pragma once
#include "kvtk/construct.hpp"
#include "kvtk/convert.hpp"
#include "kvtk/plainclass.hpp"
#include <array>
#include <cmath>
#include <string>
#include <type_traits>
#include <utility>

namespace geomkit {

template <class Object, class VTab, size_t N>
struct Components : kvtk::PlainClass<Object, VTab> {
    using Base = kvtk::PlainClass<Object, VTab>;
    using T = std::remove_extent_t<decltype(Object::data)>;
    static_assert(std::is_same_v<T, double> || std::is_same_v<T, float>, "components are doubles or floats");
    static_assert(sizeof(Object::data) == N * sizeof(T), "N components");

    static inline std::array<const char *, N> names{};
    static inline PyGetSetDef getset[N + 1] = {};
    static inline std::string format;  // "|ddd:__init__", one double per component

    static T *to_ptr(Object *self) { return self->data; }

    static PyObject *get(PyObject *self, void *k) {
        return PyFloat_FromDouble(static_cast<double>(reinterpret_cast<Object *>(self)->data[(size_t)k]));
    }

    // A double as a component: floats round to nearest, and beyond the
    // largest float to an infinity, as IEEE conversion does.
    static T narrow(double v) {
        if constexpr (std::is_same_v<T, float>) {
            constexpr double kOverflow = 0x1.ffffffp127;  // half a unit above the largest float
            if (std::fabs(v) >= kOverflow) return v > 0 ? HUGE_VALF : -HUGE_VALF;
        }
        return static_cast<T>(v);
    }

    static int set(PyObject *self, PyObject *value, void *k) {
        if (!value) return kvtk::refuse_delete();
        double v;
        if (!kvtk::to_c(value, &v)) return -1;
        reinterpret_cast<Object *>(self)->data[(size_t)k] = narrow(v);
        return 0;
    }

    template <size_t... I>
    static bool parse(PyObject *args, PyObject *kw, double *out, std::index_sequence<I...>) {
        char *kwlist[N + 1] = {const_cast<char *>(names[I])..., nullptr};
        return PyArg_ParseTupleAndKeywords(args, kw, format.c_str(), kwlist, &out[I]...) != 0;
    }

    // __init__(c0=0, c1=0, ...): the components, all or some, by position or
    // name; the object keeps its values when an argument is refused.  A
    // compiled subclass with an allocation of its own sets the components
    // there from arguments of its own kind, so for its instances (and those
    // of its Python subclasses) this does nothing.
    static int init(PyObject *self, PyObject *args, PyObject *kw) {
        PyTypeObject *compiled = Py_TYPE(self);
        while (compiled->tp_flags & Py_TPFLAGS_HEAPTYPE) compiled = compiled->tp_base;
        if (compiled->tp_new != &Base::tp_new) return 0;
        double v[N] = {};
        if (!parse(args, kw, v, std::make_index_sequence<N>{})) return -1;
        for (size_t i = 0; i < N; ++i) reinterpret_cast<Object *>(self)->data[i] = narrow(v[i]);
        return 0;
    }

    // The class called itself: the components given by position as floats
    // (the usual call) are taken here; any other call goes the host's way,
    // whose parse gives its own messages.
    static PyObject *construct(PyTypeObject *t, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
        if (KV_UNLIKELY(kwnames || nargs > (Py_ssize_t)N)) return kvtk::call_as_host((PyObject *)t, args, nargs, kwnames);
        double v[N] = {};
        for (Py_ssize_t i = 0; i < nargs; ++i) {
            if (KV_UNLIKELY(!PyFloat_CheckExact(args[i]))) return kvtk::call_as_host((PyObject *)t, args, nargs, kwnames);
            v[i] = PyFloat_AS_DOUBLE(args[i]);
        }
        PyObject *o = kvtk::allocate(t);
        if (!o) return nullptr;
        reinterpret_cast<Object *>(o)->vtab = &Base::vtab;
        for (size_t i = 0; i < N; ++i) reinterpret_cast<Object *>(o)->data[i] = narrow(v[i]);
        return o;
    }

    static PyObject *repr(PyObject *self) {
        kvtk::Ref items(PyTuple_New(N));
        if (!items) return nullptr;
        for (size_t i = 0; i < N; ++i) {
            PyObject *f = get(self, reinterpret_cast<void *>(i));
            if (!f) return nullptr;
            PyTuple_SET_ITEM(items.get(), i, f);
        }
        const char *name = Py_TYPE(self)->tp_name;
        const char *dot = std::strrchr(name, '.');
        return PyUnicode_FromFormat("%s%R", dot ? dot + 1 : name, items.get());
    }

    static bool exec(PyObject *m, const char *full_name, const char *short_name, std::array<const char *, N> component_names,
                     const char *doc, PyMethodDef *methods) {
        names = component_names;
        format = std::string("|") + std::string(N, 'd') + ":__init__";
        for (size_t i = 0; i < N; ++i)
            getset[i] = {names[i], get, set, nullptr, reinterpret_cast<void *>(i)};
        Base::vtab.to_ptr = &to_ptr;
        if (!Base::ready(m, full_name, short_name, doc, getset, methods, init, repr)) return false;
        kvtk::set_construct<&construct>(Base::type);
        return true;
    }
};

} // namespace geomkit

// A whole geomkit module of one class with no methods beyond its components.
#define GEOMKIT_MODULE(modname, Class, N, DOC, ...)                                           \
    namespace {                                                                                \
    using C = geomkit::Components<Class##Object, Class##VTab, N>;                             \
    bool exec_module(PyObject *m) {                                                            \
        return C::exec(m, "geomkit." #modname "." #Class, #Class, {__VA_ARGS__}, DOC, nullptr); \
    }                                                                                          \
    }                                                                                          \
    KVTK_MODULE(modname, "geomkit", exec_module)
