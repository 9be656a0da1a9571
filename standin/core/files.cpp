// Bounded reading of the library files' own text files (files.hpp).

#include "files.hpp"

namespace standin {

LineReader::LineReader(const std::string &path) : f_(std::fopen(path.c_str(), "r")), path_(path) {
    if (!f_) stop(kCannotOpen, cannot_open(path));
}

LineReader::~LineReader() {
    if (f_) std::fclose(f_);
}

bool LineReader::stop(Error e, const std::string &why) {
    error_ = e;
    why_ = why;
    return false;
}

bool LineReader::next(std::string &line) {
    line.clear();
    if (error_ != kNone) return false;
    auto tooLong = [this] {
        return stop(kLongLine, path_ + ":" + std::to_string(lineNo_ + 1) + ": line longer than " +
                                   std::to_string(kMaxLine) + " bytes");
    };
    int ch;
    while ((ch = std::fgetc(f_)) != EOF) {
        if (++total_ > kMaxTotal)
            return stop(kLongFile, "\"" + path_ + "\" is longer than " + std::to_string(kMaxTotal) + " bytes");
        if (ch == '\n') break;
        // One byte over the bound is kept: it may be the '\r' of a "\r\n".
        if (line.size() > kMaxLine) return tooLong();
        line.push_back(static_cast<char>(ch));
    }
    if (ch == EOF) {
        if (std::ferror(f_)) return stop(kReadError, "error reading \"" + path_ + "\"");
        if (line.empty()) return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLine) return tooLong();
    ++lineNo_;
    return true;
}

} // namespace standin
