// The common string helpers every implementation service builds in: text to
// the library (strict ASCII) and text from it (fixed-width buffers).
#pragma once
#include "kvtk/convert.hpp"
#include <cstdlib>
#include <memory>

namespace korvane {

// A file-name parameter: the library reads at most 512 characters of one, so
// a longer name would reach it cut, naming another file.
using FileName = kvtk::BoundedText<512>;

// Strict-ASCII bytes of `s` (new reference), or null with the error set.
inline PyObject *to_ascii(PyObject *s) {
    static PyObject *encode = PyObject_GetAttrString((PyObject *)&PyUnicode_Type, "encode");
    if (!encode) return nullptr;
    PyObject *args[] = {s, KV_STR("ascii"), KV_STR("strict")};
    PyObject *r = PyObject_Vectorcall(encode, args, 3, nullptr);
    if (r && !PyBytes_Check(r) && r != Py_None) {
        PyErr_Format(PyExc_TypeError, "Expected %.16s, got %.200s", "bytes", Py_TYPE(r)->tp_name);
        Py_CLEAR(r);
    }
    if (!r) kvtk::add_traceback("korvane.data._common.to_ascii", "_common");
    return r;
}

// A zero-filled buffer of `n` bytes for the library to write text into, with
// one spare zero byte so that a library expecting a terminator finds one.
inline char *cstring_malloc(size_t n) {
    char *p = static_cast<char *>(std::calloc(n + 1, 1));
    if (!p) {
        PyErr_NoMemory();
        kvtk::add_traceback("korvane.data._common.cstring_malloc", "_common");
    }
    return p;
}

// All `n` bytes of `s` decoded as UTF-8.
inline PyObject *decode_text(const char *s, Py_ssize_t n) {
    PyObject *r = kvtk::text_of_bytes(s, n);
    if (!r) kvtk::add_traceback("korvane.data._common.cstring_free", "_common");
    return r;
}

// All `n` bytes of `s` decoded as UTF-8; `s` is freed on every path.
inline PyObject *cstring_free(char *s, Py_ssize_t n) {
    PyObject *r = decode_text(s, n);
    std::free(s);
    return r;
}

// Text handed to the library: the ASCII bytes copied into a zero-filled
// buffer at least `Width` bytes wide (the width the library documents for
// that argument) and at least the text plus its terminator, so the library
// never reads past the caller's bytes.
template <size_t Width>
class TextIn {
public:
    explicit TextIn(kvtk::Text t) {
        kvtk::Ref bytes(to_ascii(t.obj));
        if (!bytes) return;
        const Py_ssize_t len = PyBytes_GET_SIZE(bytes.get());
        char *dst = local_;
        if ((size_t)len + 1 > Width) {
            heap_.reset(static_cast<char *>(std::calloc((size_t)len + 1, 1)));
            if (!heap_) { PyErr_NoMemory(); return; }
            dst = heap_.get();
        } else {
            std::memset(local_, 0, sizeof local_);
        }
        std::memcpy(dst, PyBytes_AS_STRING(bytes.get()), (size_t)len);
        ptr_ = dst;
    }
    bool ok() const { return ptr_ != nullptr; }
    char *get() const { return ptr_; }

private:
    struct Free { void operator()(char *p) const { std::free(p); } };
    char local_[Width];
    std::unique_ptr<char, Free> heap_;
    char *ptr_ = nullptr;
};

// An output buffer of `Width` bytes and the spare zero, zero-filled, for the
// library to write text into; decode() gives all `Width` bytes as text.  The
// widths are fixed and small: the buffer lives on the stack.
template <size_t Width>
class TextOut {
public:
    TextOut() { std::memset(buf_, 0, sizeof buf_); }
    TextOut(const TextOut &) = delete;
    TextOut &operator=(const TextOut &) = delete;
    bool ok() const { return true; }
    char *get() { return buf_; }
    PyObject *decode() const { return decode_text(buf_, (Py_ssize_t)Width); }

private:
    static_assert(Width <= 4096, "a text result that fits the stack");
    char buf_[Width + 1];
};

// The bounds [*start, *end) of `p[0..len)` without surrounding white space,
// white space as the host's str.isspace() tells it (beyond ASCII too).
template <class C>
inline void strip_bounds(const C *p, Py_ssize_t len, Py_ssize_t *start, Py_ssize_t *end) {
    Py_ssize_t i = 0, j = len;
    if constexpr (sizeof(C) == 1) {
        // Blank padding, the usual tail of a fixed-width field: eight at a time.
        const uint64_t blanks = 0x2020202020202020ull;
        uint64_t w;
        while (j >= 8) {
            std::memcpy(&w, p + j - 8, 8);
            if (w != blanks) break;
            j -= 8;
        }
    }
    while (j > i && Py_UNICODE_ISSPACE(p[j - 1])) --j;
    while (i < j && Py_UNICODE_ISSPACE(p[i])) ++i;
    *start = i;
    *end = j;
}

// The text without surrounding white space, exactly as the host's str.strip()
// gives it (zero characters are not white space and stay), and the text
// itself when there is none to strip.  Takes `s`.
inline kvtk::Str stripped(PyObject *s) {
    if (!s) return {nullptr};
    kvtk::Ref text(s);
    if (!PyUnicode_CheckExact(s)) return {PyObject_CallMethodNoArgs(s, KV_STR("strip"))};
#if PY_VERSION_HEX < 0x030C0000
    if (PyUnicode_READY(s) < 0) return {nullptr};
#endif
    const Py_ssize_t len = PyUnicode_GET_LENGTH(s);
    Py_ssize_t i, j;
    switch (PyUnicode_KIND(s)) {
    case PyUnicode_1BYTE_KIND: strip_bounds(PyUnicode_1BYTE_DATA(s), len, &i, &j); break;
    case PyUnicode_2BYTE_KIND: strip_bounds(PyUnicode_2BYTE_DATA(s), len, &i, &j); break;
    default: strip_bounds(PyUnicode_4BYTE_DATA(s), len, &i, &j); break;
    }
    if (i == 0 && j == len) return {text.release()};
    return {PyUnicode_Substring(s, i, j)};
}

// A text result of `Width` bytes: `fill(buffer)` lets the library write it;
// all `Width` bytes are decoded (a shorter text keeps its NUL tail).
template <size_t Width, class Fill>
inline kvtk::Str text_result(Fill &&fill) {
    TextOut<Width> buf;
    fill(buf.get());
    if (PyErr_Occurred()) return {nullptr};
    return {buf.decode()};
}

} // namespace korvane
