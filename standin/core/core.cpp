// The stand-in library's shared state: the journal, forced results, values
// handed between exports and the last error message, once per process.

#include "standin.hpp"

#include <atomic>
#include <charconv>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

// One mutex guards every field. The forced maps and remembered values are keyed by export or value
// name.
struct State {
    std::mutex lock;
    std::vector<std::string> journal;
    std::map<std::string, int64_t> forcedInts;
    std::map<std::string, double> forcedDoubles;
    std::map<std::string, int64_t> remembered;
    std::string lastError;
};

// Journaling switch, and how many forced results wait: with the journal off
// and nothing forced an export pays two tests, no lock.
std::atomic<bool> journal_on{true};
// Counts entries across both forced maps. It goes up only when a new name is added, goes down when
// a value is taken, and is zeroed on reset.
std::atomic<int> forced_pending{0};

State &state() {
    // Never destroyed: library files may still journal while the process exits.
    static State *s = new State;
    return *s;
}

std::string number(int64_t v) { return std::to_string(v); }
std::string number(int32_t v) { return std::to_string(v); }

// to_chars without a precision writes the shortest text that reads back as the same double.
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
    // Arrays longer than four elements show the first three, "...", then the last. With 200 ints
    // this gives "[a b c ... z]".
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

bool Call::journal_enabled() { return journal_on.load(std::memory_order_relaxed); }

void Call::start(const char *name) {
    line_ = name;
    line_ += '(';
}

// line_ is moved into the journal, so its content afterwards must not be relied on.
void Call::commit() {
    line_ += ')';
    State &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.journal.push_back(std::move(line_));
}

// first_ keeps the comma off the first argument only.
void Call::sep() {
    if (!first_) line_ += ", ";
    first_ = false;
}

void Call::i_(int32_t v) { sep(); line_ += number(v); }
void Call::l_(int64_t v) { sep(); line_ += number(v); }
void Call::d_(double v) { sep(); line_ += number(v); }

void Call::c_(char v) {
    // The code as a signed byte, as the library reads a char.
    sep();
    line_ += 'c';
    line_ += number(int64_t{static_cast<signed char>(v)});
}

void Call::s_(const char *text) {
    sep();
    if (text) {
        line_ += '"';
        line_ += text;
        line_ += '"';
    } else {
        line_ += "null";
    }
}

void Call::out_(const void *p) { sep(); line_ += p ? "out" : "null"; }

void Call::w_(const void *p) {
    int64_t bits;
    std::memcpy(&bits, &p, sizeof bits);
    sep();
    line_ += number(bits);
}

void Call::ia_(const int32_t *p, int64_t n) { sep(); line_ += array(p, n); }
void Call::la_(const int64_t *p, int64_t n) { sep(); line_ += array(p, n); }
void Call::da_(const double *p, int64_t n) { sep(); line_ += array(p, n); }

bool forced_int(const char *name, int64_t *value) {
    // The relaxed counter check skips the lock when nothing is forced. A forced value is erased on
    // its first read, so the export's next call runs normally.
    if (forced_pending.load(std::memory_order_relaxed) == 0) return false;
    State &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.forcedInts.find(name);
    if (it == s.forcedInts.end()) return false;
    *value = it->second;
    s.forcedInts.erase(it);
    forced_pending.fetch_sub(1);
    return true;
}

bool forced_double(const char *name, double *value) {
    if (forced_pending.load(std::memory_order_relaxed) == 0) return false;
    State &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.forcedDoubles.find(name);
    if (it == s.forcedDoubles.end()) return false;
    *value = it->second;
    s.forcedDoubles.erase(it);
    forced_pending.fetch_sub(1);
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

// Copies at most width bytes and adds a zero only when the text is shorter. With width 5, "hello"
// fills the buffer with no terminator.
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

// Names never remembered, or cleared by reset, yield the fallback.
int64_t recall(const char *name, int64_t fallback) {
    State &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.remembered.find(name);
    return it == s.remembered.end() ? fallback : it->second;
}

// Prefers "export.name" and falls back to the bare name when that is too long. resize then pads
// with spaces or cuts to exactly width; width 8, "Foo" and "bar" give "Foo.bar ".
std::string fill_text(const char *exportName, const char *name, int width) {
    if (width <= 0) return std::string();
    std::string text = std::string(exportName) + "." + name;
    if (text.size() > size_t(width)) text = name;
    text.resize(size_t(width), ' ');
    return text;
}

} // namespace standin

// Clears everything but the journaling switch.
void kv_journal_reset(void) {
    State &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.journal.clear();
    s.forcedInts.clear();
    s.forcedDoubles.clear();
    forced_pending.store(0);
    s.remembered.clear();
    s.lastError.clear();
}

int kv_journal_count(void) {
    State &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return static_cast<int>(s.journal.size());
}

// The pointer points into the journal and stays valid only while the journal is left unchanged.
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
    // emplace fails for a name already present; the value is then replaced without counting again,
    // so the counter still matches the map entries.
    if (s.forcedInts.emplace(name, value).second) forced_pending.fetch_add(1);
    else s.forcedInts[name] = value;
}

void kv_force_double(const char *name, double value) {
    if (!name) return;
    State &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.forcedDoubles.emplace(name, value).second) forced_pending.fetch_add(1);
    else s.forcedDoubles[name] = value;
}

void kv_set_last_error(const char *msg) { standin::set_last_error(msg ? msg : ""); }

const char *kv_last_error(void) {
    // Stays valid until the message changes; ctypes copies it at once.
    static std::string copy;
    // One static copy is shared by all callers and is overwritten on each call.
    copy = standin::last_error();
    return copy.c_str();
}

// Any nonzero value turns journaling on.
void kv_journal_enable(int on) { journal_on.store(on != 0); }

int kv_journal_enabled(void) { return journal_on.load() ? 1 : 0; }
