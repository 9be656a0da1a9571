// The stand-in library's shared state: the journal, forced results, values
// handed between exports and the last error message, once per process.

// Every library file links these functions, so they stay visible although the
// build hides symbols by default.
#if defined(__GNUC__)
#pragma GCC visibility push(default)
#endif
#include "standin.hpp"
#if defined(__GNUC__)
#pragma GCC visibility pop
#endif

#include <charconv>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

struct State {
    std::mutex lock;
    std::vector<std::string> journal;
    std::map<std::string, int64_t> forcedInts;
    std::map<std::string, double> forcedDoubles;
    std::map<std::string, int64_t> remembered;
    std::string lastError;
};

State &state() {
    // Never destroyed: library files may still journal while the process exits.
    static State *s = new State;
    return *s;
}

std::string number(int64_t v) { return std::to_string(v); }
std::string number(int32_t v) { return std::to_string(v); }

std::string number(double v) {
    char text[64];
    auto r = std::to_chars(text, text + sizeof text, v);
    return std::string(text, r.ptr);
}

template <class T> std::string array(const T *p, int64_t n) {
    if (!p) return "null";
    std::string s = "[";
    auto add = [&](int64_t j) {
        if (s.size() > 1) s += ' ';
        s += number(p[j]);
    };
    if (n <= 4) {
        for (int64_t j = 0; j < n; ++j) add(j);
    } else {
        for (int64_t j = 0; j < 3; ++j) add(j);
        s += " ...";
        add(n - 1);
    }
    return s + "]";
}

} // namespace

namespace standin {

Call::Call(const char *name) : line_(name) { line_ += '('; }

Call::~Call() {
    line_ += ')';
    State &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.journal.push_back(std::move(line_));
}

void Call::sep() {
    if (!first_) line_ += ", ";
    first_ = false;
}

Call &Call::i(int32_t v) { sep(); line_ += number(v); return *this; }
Call &Call::l(int64_t v) { sep(); line_ += number(v); return *this; }
Call &Call::d(double v) { sep(); line_ += number(v); return *this; }

Call &Call::c(char v) {
    // The code as a signed byte, as the library reads a char.
    sep();
    line_ += 'c';
    line_ += number(int64_t{static_cast<signed char>(v)});
    return *this;
}

Call &Call::s(const char *text) {
    sep();
    if (text) {
        line_ += '"';
        line_ += text;
        line_ += '"';
    } else {
        line_ += "null";
    }
    return *this;
}

Call &Call::out(const void *p) { sep(); line_ += p ? "out" : "null"; return *this; }

Call &Call::w(const void *p) {
    int64_t bits;
    std::memcpy(&bits, &p, sizeof bits);
    sep();
    line_ += number(bits);
    return *this;
}

Call &Call::ia(const int32_t *p, int64_t n) { sep(); line_ += array(p, n); return *this; }
Call &Call::la(const int64_t *p, int64_t n) { sep(); line_ += array(p, n); return *this; }
Call &Call::da(const double *p, int64_t n) { sep(); line_ += array(p, n); return *this; }

bool forced_int(const char *name, int64_t *value) {
    State &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.forcedInts.find(name);
    if (it == s.forcedInts.end()) return false;
    *value = it->second;
    s.forcedInts.erase(it);
    return true;
}

bool forced_double(const char *name, double *value) {
    State &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.forcedDoubles.find(name);
    if (it == s.forcedDoubles.end()) return false;
    *value = it->second;
    s.forcedDoubles.erase(it);
    return true;
}

void set_last_error(const std::string &msg) {
    State &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.lastError = msg;
}

std::string last_error() {
    State &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.lastError;
}

void put_text(char *buf, int width, const std::string &text) {
    if (!buf || width <= 0) return;
    size_t n = text.size() < size_t(width) ? text.size() : size_t(width);
    std::memcpy(buf, text.data(), n);
    if (n < size_t(width)) buf[n] = '\0';
}

void remember(const char *name, int64_t value) {
    State &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.remembered[name] = value;
}

int64_t recall(const char *name, int64_t fallback) {
    State &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.remembered.find(name);
    return it == s.remembered.end() ? fallback : it->second;
}

std::string fill_text(const char *exportName, const char *name, int width) {
    if (width <= 0) return std::string();
    std::string text = std::string(exportName) + "." + name;
    if (text.size() > size_t(width)) text = name;
    text.resize(size_t(width), ' ');
    return text;
}

} // namespace standin

void kv_journal_reset(void) {
    State &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.journal.clear();
    s.forcedInts.clear();
    s.forcedDoubles.clear();
    s.remembered.clear();
    s.lastError.clear();
}

int kv_journal_count(void) {
    State &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return static_cast<int>(s.journal.size());
}

const char *kv_journal_line(int index) {
    State &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (index < 0 || size_t(index) >= s.journal.size()) return nullptr;
    return s.journal[size_t(index)].c_str();
}

void kv_force_int(const char *name, long long value) {
    if (!name) return;
    State &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.forcedInts[name] = value;
}

void kv_force_double(const char *name, double value) {
    if (!name) return;
    State &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.forcedDoubles[name] = value;
}

void kv_set_last_error(const char *msg) { standin::set_last_error(msg ? msg : ""); }

const char *kv_last_error(void) {
    // Stays valid until the message changes; ctypes copies it at once.
    static std::string copy;
    copy = standin::last_error();
    return copy.c_str();
}
