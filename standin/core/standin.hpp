// The stand-in library's shared core, linked by every stand-in library file.
//
// Each export records its call in the journal and can have its next result
// forced by a test.  The journal and the last error message live once per
// process, in libstandin_core, so every library file writes to the same one.
#pragma once
#include <cstdint>
#include <string>

#if defined(_WIN32)
#define STANDIN_API extern "C" __declspec(dllexport)
#else
#define STANDIN_API extern "C" __attribute__((visibility("default")))
#endif

namespace standin {

// One journal line, built argument by argument and committed when the Call
// object goes out of scope:  Name(arg, arg, ...)
//   int32 / int64  decimal
//   double         shortest text that reads back to the same double
//   char           c<decimal code>            e.g. c65
//   text in        "the text" (no escaping)   a null pointer: null
//   out address    out                        a null pointer: null
class Call {
public:
    // With the journal off a call costs the one test of `on_`.
    explicit Call(const char *name) : on_(journal_enabled()) {
        if (on_) start(name);
    }
    ~Call() {
        if (on_) commit();
    }
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;
    Call &i(int32_t v) { if (on_) i_(v); return *this; }
    Call &l(int64_t v) { if (on_) l_(v); return *this; }
    Call &d(double v) { if (on_) d_(v); return *this; }
    Call &c(char v) { if (on_) c_(v); return *this; }
    Call &s(const char *text) { if (on_) s_(text); return *this; }
    Call &out(const void *p) { if (on_) out_(p); return *this; }
    // The raw 64-bit value of an argument that may be an integer or an address.
    Call &w(const void *p) { if (on_) w_(p); return *this; }
    // An array read by the library, `n` elements from `p`:  [e0 e1 e2 ... eLast]
    // (up to four elements in full; longer ones as the first three, "...", the
    // last; n <= 0: []; a null pointer: null).
    Call &ia(const int32_t *p, int64_t n) { if (on_) ia_(p, n); return *this; }
    Call &la(const int64_t *p, int64_t n) { if (on_) la_(p, n); return *this; }
    Call &da(const double *p, int64_t n) { if (on_) da_(p, n); return *this; }

    // Whether calls are journaled (kv_journal_enable; on at load).
    static bool journal_enabled();

private:
    std::string line_;
    bool first_ = true;
    bool on_;
    void start(const char *name);
    void commit();
    void sep();
    void i_(int32_t v);
    void l_(int64_t v);
    void d_(double v);
    void c_(char v);
    void s_(const char *text);
    void out_(const void *p);
    void w_(const void *p);
    void ia_(const int32_t *p, int64_t n);
    void la_(const int64_t *p, int64_t n);
    void da_(const double *p, int64_t n);
};

// A result forced by a test for the next call of `name`; true if one was set
// (it is then consumed).
bool forced_int(const char *name, int64_t *value);
bool forced_double(const char *name, double *value);

// The library's last error message (what GetLastErrMsg returns).
void set_last_error(const std::string &msg);
std::string last_error();

// Copies text into a buffer of `width` bytes the way the library does:
// no terminator when the text fills the width, zeros are not written past it.
void put_text(char *buf, int width, const std::string &text);

// A number that one export hands on to a later one (how many keys a count
// export announced, so the export that lists them writes that many).
// kv_journal_reset forgets them all.
void remember(const char *name, int64_t value);
int64_t recall(const char *name, int64_t fallback);

} // namespace standin

// Reached by tests through ctypes.
STANDIN_API void kv_journal_reset(void);
STANDIN_API int kv_journal_count(void);
STANDIN_API const char *kv_journal_line(int index);   // null when out of range
STANDIN_API void kv_force_int(const char *name, long long value);
STANDIN_API void kv_force_double(const char *name, double value);
STANDIN_API void kv_set_last_error(const char *msg);
STANDIN_API const char *kv_last_error(void);
// Turns journaling on (non-zero) or off; benchmarks time the wrapper, not the journal.
STANDIN_API void kv_journal_enable(int on);
STANDIN_API int kv_journal_enabled(void);

// ---------------------------------------------------------------------------
// Writing an export in one line.  An export hands its arguments, each as it
// is or wrapped to say what the library does with it, to run() (or act() when
// it returns nothing); run() journals the call, fills every output and returns
// the forced result if a test set one, else the default given.
//
//   int32_t, int64_t, double, char   in by value
//   const char *                     text in
//   int32_t *, int64_t *, double *, char *   one number (or char) out
//   out(p, n)                        n numbers out
//   in(p, n[, first])                array in: elements first .. first+n-1 are read
//   buf(p, width, "name")            text out, `width` bytes
//
// Outputs are numbered k = 0, 1, ... in argument order; element j of output k
// gets a value that shows both (fill_value below); char k gets 'A' + k; a text
// buffer gets "<Export>.<name>" (or just the name when that does not fit)
// padded with blanks to its full width.  A null output is left alone.
#include <type_traits>

namespace standin {

template <class T> struct In { const T *p; int64_t n; int64_t first; };
template <class T> struct Out { T *p; int64_t n; };
struct Buf { char *p; int width; const char *name; };

template <class T> In<T> in(const T *p, int64_t n, int64_t first = 0) { return {p, n, first}; }
template <class T> Out<T> out(T *p, int64_t n) { return {p, n}; }
inline Buf buf(char *p, int width, const char *name) { return {p, width, name}; }

inline int32_t fill_value(int32_t *, int k, int64_t j) { return static_cast<int32_t>(1000 * (k + 1) + j); }
inline int64_t fill_value(int64_t *, int k, int64_t j) { return 5000000000LL + 1000LL * k + j; }
inline double fill_value(double *, int k, int64_t j) { return 1000.0 * k + static_cast<double>(j) + 0.25; }
inline char fill_value(char *, int k, int64_t) { return static_cast<char>('A' + k); }

// The text an export writes into the output buffer `name`, padded to `width`.
std::string fill_text(const char *exportName, const char *name, int width);

inline void note(Call &c, int32_t v) { c.i(v); }
inline void note(Call &c, int64_t v) { c.l(v); }
inline void note(Call &c, double v) { c.d(v); }
inline void note(Call &c, char v) { c.c(v); }
inline void note(Call &c, const char *text) { c.s(text); }
template <class T> void note(Call &c, T *p) { c.out(p); }
template <class T> void note(Call &c, const Out<T> &o) { c.out(o.p); }
inline void note(Call &c, const Buf &b) { c.out(b.p); }
template <class T> void note(Call &c, const In<T> &a) {
    // Reading starts at `first`: nothing is read for a negative start.
    const T *p = a.p ? a.p + (a.first > 0 ? a.first : 0) : nullptr;
    int64_t n = a.first < 0 ? 0 : a.n;
    if constexpr (std::is_same_v<T, int32_t>) c.ia(p, n);
    else if constexpr (std::is_same_v<T, int64_t>) c.la(p, n);
    else c.da(p, n);
}

struct Filler {
    const char *exportName;
    int k = 0;
    void operator()(int32_t) {}
    void operator()(int64_t) {}
    void operator()(double) {}
    void operator()(char) {}
    void operator()(const char *) {}
    template <class T> void operator()(const In<T> &) {}
    template <class T> void operator()(T *p) { (*this)(Out<T>{p, 1}); }
    template <class T> void operator()(const Out<T> &o) {
        if (o.p)
            for (int64_t j = 0; j < o.n; ++j) o.p[j] = fill_value(o.p, k, j);
        ++k;
    }
    void operator()(const Buf &b) {
        if (b.p) put_text(b.p, b.width, fill_text(exportName, b.name, b.width));
        ++k;
    }
};

// Journals the call and fills nothing: what exports that compute their
// outputs call; act() fills the outputs after it.
template <class... A> void note_call(const char *name, A... args) {
    if (Call::journal_enabled()) {
        Call c(name);
        (note(c, args), ...);
    }
}

// The result a test forced for the next call of `name`, else `value`.
template <class R> R forced_result(const char *name, R value) {
    if constexpr (std::is_floating_point_v<R>) {
        double v;
        if (forced_double(name, &v)) return static_cast<R>(v);
    } else {
        int64_t v;
        if (forced_int(name, &v)) return static_cast<R>(v);
    }
    return value;
}

template <class... A> void act(const char *name, A... args) {
    note_call(name, args...);
    Filler f{name};
    (f(args), ...);
    (void)f; // an export without arguments fills nothing
}

template <class R, class... A> R run(const char *name, R result, A... args) {
    act(name, args...);
    return forced_result(name, result);
}

} // namespace standin
