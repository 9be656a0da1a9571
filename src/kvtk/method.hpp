// One overridable method, derived from its C body's signature:
//   R body(Self *self, A... args)
// gives the Python-visible entry (argument parsing and conversion, result
// conversion, traceback entry) and the method-table slot (the override check,
// then the body).  Numbers are converted first, typed parameters after.
// A body fails by setting an exception and returning its result kind's
// failure value: null, Str{nullptr}, or zero for a number (a number result
// is looked at as a failure only when it is zero).
#pragma once
#include "args.hpp"
#include "convert.hpp"
#include "override.hpp"
#include "signature.hpp"
#include <string>
#include <tuple>

namespace kvtk {

// How a parameter of C++ type T is taken from Python.  `numeric` ones are
// converted before the typed ones are checked.  Further parameter kinds
// (records, keys, ...) add a specialisation.
template <class T, class = void> struct Param;

template <class T>
struct Param<T, std::enable_if_t<std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t> ||
                                 std::is_same_v<T, double>>> {
    static constexpr bool numeric = true;
    static KV_INLINE bool from_py(PyObject *o, T *out, PyObject *) { return to_c(o, out); }
};

// Text parameters: exactly a `str` or None at the entry.  `whole` runs
// before the body on every path (entry and method table): the library must
// get all of the text or none.
template <class T>
struct TextParam {
    static constexpr bool numeric = false;
    static bool from_py(PyObject *o, T *out, PyObject *name) {
        if (KV_UNLIKELY(!PyUnicode_CheckExact(o)) && !check_text(o, PyUnicode_AsUTF8(name))) return false;
        out->obj = o;
        return true;
    }
};

template <> struct Param<Text> : TextParam<Text> {
    static bool whole(Text t, PyObject *name) { return text_whole(t.obj, name, 0); }
};

template <Py_ssize_t Width> struct Param<BoundedText<Width>> : TextParam<BoundedText<Width>> {
    static bool whole(Text t, PyObject *name) { return text_whole(t.obj, name, Width); }
};

template <> struct Param<CharString> : TextParam<CharString> {};

template <class P, class = void> struct HasWhole : std::false_type {};
template <class P> struct HasWhole<P, std::void_t<decltype(&P::whole)>> : std::true_type {};

template <auto Body> struct Method;

template <class Self, class R, class... A, R (*Body)(Self *, A...)>
struct Method<Body> {
    static constexpr size_t N = sizeof...(A);
    static inline const char *name = nullptr;
    static inline PyObject *name_obj = nullptr;
    static inline std::string qualname;
    static inline ParamNames<N> params;
    static inline OverrideCache cache;

    // `decl` is the parameter list as written in the declaration.
    static bool init(const char *method, const char *decl, const std::string &owner) {
        name = method;
        qualname = owner + "." + method;
        name_obj = PyUnicode_InternFromString(method);
        return name_obj && params.init(decl);
    }

    static PyObject *fail() {
        add_traceback(qualname.c_str(), "korvane");
        return nullptr;
    }

    template <size_t... I>
    static KV_INLINE bool convert(PyObject *const *v, std::tuple<A...> &c, [[maybe_unused]] bool numeric,
                        std::index_sequence<I...>) {
        bool ok = true;
        (void)v;
        (void)c;
        ((ok = ok && (Param<A>::numeric != numeric ||
                      Param<A>::from_py(v[I], &std::get<I>(c), params.names[I]))),
         ...);
        return ok;
    }

    // The arguments the library would take only in part are refused.
    template <size_t... I>
    static bool whole(std::index_sequence<I...>, const A &...a) {
        return (whole_one(a, params.names[I]) && ...);
    }
    template <class T>
    static bool whole_one(const T &v, PyObject *name) {
        if constexpr (HasWhole<Param<T>>::value) return Param<T>::whole(v, name);
        else return true;
    }

    static R body(Self *self, A... a) {
        if (!whole(std::index_sequence_for<A...>{}, a...)) return failed<R>();
        return Body(self, a...);
    }

    static PyObject *entry(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kw) {
        PyObject *const *v = args;
        PyObject *named[N ? N : 1];
        if constexpr (N == 0) {
            if (!parse_none(name, nargs, kw)) return nullptr;
        } else if constexpr (N == 1) {
            if (!parse_one(name, nargs, kw)) return nullptr;
        } else if (KV_UNLIKELY(kw || nargs != (Py_ssize_t)N)) {
            // Keywords, or a count to complain about: the full parse (all
            // positional, the usual call, needs none).
            if (!parse_several(name, args, nargs, kw, params.names, N, named)) return nullptr;
            v = named;
        }
        (void)v;
        std::tuple<A...> c;
        if (!convert(v, c, true, std::index_sequence_for<A...>{}) ||
            !convert(v, c, false, std::index_sequence_for<A...>{}))
            return fail();
        R r = std::apply([self](auto... a) { return body(reinterpret_cast<Self *>(self), a...); }, c);
        if (is_failure(r)) return fail();
        return to_py(r);
    }

    // Reached through the method table: a Python override runs instead.
    static R slot(Self *self, A... a) {
        PyObject *found = nullptr;
        int k = find_override(reinterpret_cast<PyObject *>(self), name_obj,
                              reinterpret_cast<const void *>(&entry), cache, &found);
        if (KV_LIKELY(k == 0)) return body(self, a...);
        if (k < 0) return failed<R>();
        Ref f(found);
        PyObject *pyargs[N ? N : 1] = {to_py(a)...};
        bool ok = true;
        for (size_t i = 0; i < N; ++i) ok = ok && pyargs[i];
        Ref res(ok ? PyObject_Vectorcall(f.get(), pyargs, N, nullptr) : nullptr);
        for (size_t i = 0; i < N; ++i) Py_XDECREF(pyargs[i]);
        if (!res) return failed<R>();
        R out;
        if (!result_from_py(res.release(), &out)) return failed<R>();
        return out;
    }

    // `doc` goes under the signature of the parameters entry() takes.
    static PyMethodDef def(const char *doc) {
        register_direct_call<&entry>();
        return {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(&entry)),
                METH_FASTCALL | METH_KEYWORDS, signed_doc(name, call_signature(params.names, N), doc)};
    }
};

} // namespace kvtk
