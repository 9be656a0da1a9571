// Files of the library files' own formats: reading one line by line within
// bounds, why one did not open, writing one whole, and the saving rules that
// the parameter files share.  The messages are the ones every library file
// records as its last error.
#pragma once
#include "standin.hpp"
#include "text.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace standin {

// A text file read line by line, bounded so that no input keeps a reader busy
// or growing (/dev/zero is one endless line): a line longer than kMaxLine
// bytes or a file longer than kMaxTotal bytes ends the reading early, as does
// a read error.  Every library file reads its files through it.
class LineReader {
public:
    static constexpr size_t kMaxLine = 8192;
    static constexpr size_t kMaxTotal = size_t{64} << 20;
    enum Error { kNone, kCannotOpen, kLongLine, kLongFile, kReadError };

    explicit LineReader(const std::string &path);
    ~LineReader();
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    // The next line without its '\n' (and a '\r' before it).  False at the
    // end of the file and when the reading ended early: error() then says why.
    bool next(std::string &line);
    // The number of the line that next() returned last, from 1.
    int line_number() const { return lineNo_; }
    Error error() const { return error_; }
    // What went wrong, worded for the last error: `cannot open "<path>": ..`,
    // `<path>:<n>: line longer than 8192 bytes`, `"<path>" is longer than
    // 67108864 bytes`, `error reading "<path>"`.
    const std::string &why() const { return why_; }

private:
    bool stop(Error e, const std::string &why);
    std::FILE *f_;
    std::string path_, why_;
    size_t total_ = 0;
    int lineNo_ = 0;
    Error error_ = kNone;
};

// Why `path` did not open, from errno as fopen left it.
inline std::string cannot_open(const std::string &path) {
    return "cannot open \"" + path + "\": " + std::strerror(errno);
}

// Writes `text` to the file `path`, made anew or, with `append`, added to.
// Empty when it worked, else why not.
inline std::string write_file(const std::string &path, bool append, std::string_view text) {
    std::FILE *f = std::fopen(path.c_str(), append ? "a" : "w");
    if (!f) return cannot_open(path);
    const bool wrote = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !wrote) return "error writing \"" + path + "\"";
    return {};
}

// Saves `text` to `file` (read up to `width` bytes) for export `fn`, made
// anew (saveMode 0) or added to (1), as text (saveForm 0).  Codes: 1 the file
// cannot be opened or written, 2 saveForm other than 0, 3 no file name or
// saveMode other than 0 / 1; a failure sets the last error "<fn>: <why>".
inline int32_t save_text(const char *fn, const char *file, size_t width, int32_t saveMode, int32_t saveForm,
                         std::string_view text) {
    auto fail = [fn](int32_t code, const std::string &why) {
        set_last_error(std::string(fn) + ": " + why);
        return code;
    };
    if (!file) return fail(3, "no file name");
    if (saveMode != 0 && saveMode != 1) return fail(3, "saveMode must be 0 (create) or 1 (append)");
    if (saveForm != 0) return fail(2, "only saveForm 0 (text) is implemented");
    const std::string why = write_file(std::string(bounded(file, width)), saveMode == 1, text);
    return why.empty() ? 0 : fail(1, why);
}

} // namespace standin
