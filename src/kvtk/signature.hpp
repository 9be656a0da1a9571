// Documentation strings that carry their callable's parameters, in the host's
// own convention: a text that begins "name(parameters)\n--\n\n" gives
// inspect.signature and help() the parameters, and the host leaves that
// first line out of __doc__ (an empty rest reads as None).  Each frame forms
// the parameters from the same names and call kind its argument parsing uses.
#pragma once
#include "core.hpp"
#include <forward_list>
#include <string>
#include <type_traits>

namespace kvtk {

// A text kept for the life of the process: classes and method definitions
// point at their documentation for as long as they exist.
inline const char *lasting(std::string text) {
    static std::forward_list<std::string> kept;
    kept.push_front(std::move(text));
    return kept.front().c_str();
}

// A parameter list, written in order.  "$self" marks the bound object and
// "/" ends the parameters that are taken by position only.
class Signature {
public:
    Signature &self() { return add("$self"); }
    Signature &add(const std::string &name) {
        text_ += (text_.empty() ? "" : ", ") + name;
        return *this;
    }
    Signature &add(const std::string &name, const std::string &default_text) { return add(name + "=" + default_text); }
    Signature &add(PyObject *name) { return add(utf8(name)); }
    Signature &add(PyObject *name, const std::string &default_text) { return add(utf8(name), default_text); }
    Signature &positional_only() { return add("/"); }
    std::string text() const { return "(" + text_ + ")"; }

private:
    // A parameter's interned name; documentation is no reason to fail.
    static std::string utf8(PyObject *name) {
        const char *u = PyUnicode_AsUTF8(name);
        if (u) return u;
        PyErr_Clear();
        return "_";
    }

    std::string text_;
};

// Defaults as Python writes them: numbers by their repr, texts quoted.
template <class T>
inline std::enable_if_t<std::is_integral_v<T>, std::string> literal(T v) {
    return std::to_string(v);
}
inline std::string literal(double v) {
    char *text = PyOS_double_to_string(v, 'r', 0, Py_DTSF_ADD_DOT_0, nullptr);
    std::string s = text ? text : "nan";
    PyMem_Free(text);
    return s;
}
inline std::string literal(const char *text) {
    Ref t(PyUnicode_FromString(text));
    Ref r(t ? PyObject_Repr(t.get()) : nullptr);
    const char *u = r ? PyUnicode_AsUTF8(r.get()) : nullptr;
    if (!u) PyErr_Clear();
    return u ? u : "''";
}
// An optional parameter whose default is made anew for each call (a new
// object of a class): a signature can name no such value, so it shows the
// placeholder Python's stubs use for a default not written out.
constexpr const char *kMadeDefault = "...";

// The parameters of the call kinds of args.hpp, from the same interned names:
//   parse_none       ($self, /)
//   parse_one        ($self, x, /)
//   parse_several    ($self, a, b)          each by position or keyword
// A method's entry picks its kind by its count of parameters (method.hpp).
inline Signature call_signature(PyObject *const *names, size_t n) {
    Signature s;
    s.self();
    for (size_t i = 0; i < n; ++i) s.add(names[i]);
    if (n <= 1) s.positional_only();
    return s;
}

// The documentation text `doc` (null: none) under `name`'s signature.  The
// host matches the signature by the name after the last dot.
inline const char *signed_doc(const char *name, const Signature &sig, const char *doc) {
    const char *dot = std::strrchr(name, '.');
    return lasting(std::string(dot ? dot + 1 : name) + sig.text() + "\n--\n\n" + (doc ? doc : ""));
}

// A documentation literal under a signature written out, for a callable
// whose parsing is written by hand: KVTK_SIGNED("f", "(self, path)", "text").
#define KVTK_SIGNED(name, params, doc) name params "\n--\n\n" doc

// The two parts of a documentation string as the host splits one: the
// signature "(...)" (None without one) and the text after it (None when empty).
struct DocParts {
    Ref signature;
    Ref doc;
};

inline bool split_doc(const char *name, const char *doc, DocParts *out) {
    const char *text = doc;
    const char *start = nullptr, *end = nullptr;
    const char *dot = name ? std::strrchr(name, '.') : nullptr;
    const char *bare = dot ? dot + 1 : name;
    const size_t n = bare ? std::strlen(bare) : 0;
    if (doc && bare && std::strncmp(doc, bare, n) == 0 && doc[n] == '(') {
        start = doc + n;
        for (const char *p = start; *p; ++p) {
            if (std::strncmp(p, ")\n--\n\n", 6) == 0) {
                end = p + 1;
                text = p + 6;
                break;
            }
            if (p[0] == '\n' && p[1] == '\n') break;
        }
    }
    out->signature.reset(end ? PyUnicode_FromStringAndSize(start, end - start) : new_ref(Py_None));
    out->doc.reset(text && *text ? PyUnicode_FromString(text) : new_ref(Py_None));
    return out->signature && out->doc;
}

} // namespace kvtk
