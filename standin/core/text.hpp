// Text helpers of the library files that read and write formats of their own:
// numbers in shortest round-trip form, strict number parsing, text bounded by
// the library's documented widths.  Every parser here works in one pass over
// text of known length.
#pragma once
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace standin {

// Shortest text that reads back to the same double.
inline std::string num(double v) {
    char text[64];
    auto r = std::to_chars(text, text + sizeof text, v);
    return std::string(text, r.ptr);
}

inline std::string num(int64_t v) { return std::to_string(v); }
inline std::string num(int32_t v) { return std::to_string(v); }

// The whole of `s` as a number: no blanks, no sign '+', nothing after it.
// `v` changes only when the text reads.
template <class T> bool parse_number(std::string_view s, T &v) {
    static_assert(std::is_same_v<T, double> || std::is_same_v<T, int32_t>, "double or int32_t");
    T x{};
    auto r = std::from_chars(s.data(), s.data() + s.size(), x);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    v = x;
    return true;
}

inline std::string_view trim_blanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

// A terminated text read no further than `width` bytes (a null pointer: empty).
inline std::string_view bounded(const char *s, size_t width) {
    if (!s) return {};
    size_t n = 0;
    while (n < width && s[n] != '\0') ++n;
    return {s, n};
}

// Fills all `width` bytes of `buf`: the text (cut at the width), then `fill`.
inline void write_text(char *buf, int width, std::string_view text, char fill) {
    if (!buf || width <= 0) return;
    const size_t w = static_cast<size_t>(width);
    const size_t n = text.size() < w ? text.size() : w;
    std::memcpy(buf, text.data(), n);
    std::memset(buf + n, fill, w - n);
}

// Reads a text left to right: literals, single characters, blank-separated
// tokens.
class Cursor {
public:
    explicit Cursor(std::string_view s) : s_(s) {}
    bool literal(std::string_view t) {
        if (s_.substr(at_, t.size()) != t) return false;
        at_ += t.size();
        return true;
    }
    bool character(char &c) {
        if (at_ >= s_.size()) return false;
        c = s_[at_++];
        return true;
    }
    // Up to the next blank or the end.
    std::string_view token() {
        const size_t b = at_;
        while (at_ < s_.size() && s_[at_] != ' ') ++at_;
        return s_.substr(b, at_ - b);
    }
    bool blank() { return literal(" "); }
    template <class T> bool number(T &v) { return parse_number(token(), v); }
    // A blank, then a number.
    template <class T> bool next(T &v) { return blank() && number(v); }
    bool at_end() const { return at_ == s_.size(); }
    std::string_view rest() const { return s_.substr(at_); }

private:
    std::string_view s_;
    size_t at_ = 0;
};

} // namespace standin
