// Stand-in for the batch differential correction library file: the parameters
// (200 integers, 200 doubles and a text) with a file of our own, and a solve
// that echoes the parameters in force, so a test sees what the correction used.
#include "files.hpp"
#include "standin.hpp"
#include "text.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

using namespace standin;

namespace {

const int kCount = 200;        // the documented length of each parameter array
const size_t kWidth = 512;     // file names, cards, the parameter text

struct Params {
    int32_t ints[kCount] = {};
    double reals[kCount] = {};
    std::string text;
};

Params g_params;

int32_t fail(const char *fn, int32_t code, const std::string &why) {
    set_last_error(std::string(fn) + ": " + why);
    return code;
}

// --------------------------------------------------------------- file
//
// One block per save, the last complete one wins on load:
//   BATCHDC
//   text <the text in hex, two digits a byte>
//   ints <200 integers>
//   reals <200 doubles, shortest round-trip form>

const char kHex[] = "0123456789abcdef";

std::string block(const Params &p) {
    std::string s = "BATCHDC\ntext";
    if (!p.text.empty()) s += ' ';
    for (unsigned char ch : p.text) {
        s += kHex[ch >> 4];
        s += kHex[ch & 15];
    }
    s += "\nints";
    for (int32_t v : p.ints) s += ' ' + num(v);
    s += "\nreals";
    for (double v : p.reals) s += ' ' + num(v);
    return s + "\n";
}

int hex_digit(char c) {
    const char *at = c ? std::strchr(kHex, c) : nullptr;
    return at ? static_cast<int>(at - kHex) : -1;
}

bool parse_text(std::string_view line, std::string &text) {
    Cursor c(line);
    if (!c.literal("text")) return false;
    text.clear();
    if (c.at_end()) return true;
    if (!c.blank()) return false;
    const std::string_view hex = c.rest();
    if (hex.size() % 2 != 0 || hex.size() > 2 * kWidth) return false;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = hex_digit(hex[i]), lo = hex_digit(hex[i + 1]);
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return false;
        text += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

template <class T> bool parse_values(std::string_view line, const char *name, T (&values)[kCount]) {
    Cursor c(line);
    bool ok = c.literal(name);
    for (int i = 0; ok && i < kCount; ++i) ok = c.next(values[i]);
    return ok && c.at_end();
}

// Code 1 for a missing file, one without a complete block or with a line
// that does not fit the layout; nothing changes then.
int32_t load(const char *fn, const char *file) {
    if (!file) return fail(fn, 1, "no file name");
    const std::string path(bounded(file, kWidth));
    LineReader in(path);
    Params read, last;
    bool any = false, ok = true;
    int step = 0;   // what the next line is: 0 BATCHDC, 1 text, 2 ints, 3 reals
    std::string line;
    while (ok && in.next(line)) {
        if (step == 0 && trim_blanks(line).empty()) continue;
        else if (step == 0) ok = line == "BATCHDC";
        else if (step == 1) ok = parse_text(line, read.text);
        else if (step == 2) ok = parse_values(line, "ints", read.ints);
        else ok = parse_values(line, "reals", read.reals);
        if (ok && ++step == 4) {
            last = read;
            any = true;
            step = 0;
        }
    }
    if (in.error() != LineReader::kNone) return fail(fn, 1, in.why());
    if (!ok || step != 0) return fail(fn, 1, "\"" + path + "\" is not a BatchDC parameter file");
    if (!any) return fail(fn, 1, "\"" + path + "\" holds no parameters");
    g_params = last;
    return 0;
}

} // namespace

// ================================================================ exports

STANDIN_API int32_t BatchDCInit(int64_t apPtr) {
    note_call(__func__, apPtr);
    g_params = Params();
    return forced_result(__func__, 0);
}

STANDIN_API void BatchDCGetInfo(char *infoStr) {
    note_call(__func__, buf(infoStr, 128, "infoStr"));
    if (!infoStr) return (void)fail(__func__, 0, "no output buffer");
    write_text(infoStr, 128, "korvane stand-in BatchDC 1.0 (test fixture)", ' ');
}

STANDIN_API int32_t BatchDCLoadFile(const char *batchDCInputFile) {
    note_call(__func__, batchDCInputFile);
    return forced_result(__func__, load(__func__, batchDCInputFile));
}

// A non-empty card becomes the parameter text; code 1 for an empty one.
STANDIN_API int32_t BatchDCLoadCard(const char *card) {
    note_call(__func__, card);
    const std::string_view text = bounded(card, kWidth);
    int32_t code = 0;
    if (text.empty()) code = fail(__func__, 1, "empty card");
    else g_params.text = std::string(text);
    return forced_result(__func__, code);
}

// Codes: 1 the file cannot be opened or written, 2 saveForm other than 0
// (text), 3 no file name or saveMode other than 0 (create) / 1 (append).
STANDIN_API int32_t BatchDCSaveFile(const char *batchDCFile, int32_t saveMode, int32_t saveForm) {
    note_call(__func__, batchDCFile, saveMode, saveForm);
    return forced_result(__func__, save_text(__func__, batchDCFile, kWidth, saveMode, saveForm, block(g_params)));
}

// Exactly 200 elements of each array are written; the text gets a zero tail.
STANDIN_API void BatchDCGetParams(int32_t *paramInts, double *paramReals, char *paramStr) {
    note_call(__func__, out(paramInts, kCount), out(paramReals, kCount), buf(paramStr, 512, "paramStr"));
    if (paramInts) std::memcpy(paramInts, g_params.ints, sizeof g_params.ints);
    if (paramReals) std::memcpy(paramReals, g_params.reals, sizeof g_params.reals);
    write_text(paramStr, 512, g_params.text, '\0');
}

// Exactly 200 elements of each array are read; without any of the three
// nothing changes.
STANDIN_API void BatchDCSetParams(const int32_t *paramInts, const double *paramReals, const char *paramStr) {
    note_call(__func__, in(paramInts, kCount), in(paramReals, kCount), paramStr);
    if (!paramInts || !paramReals || !paramStr)
        return (void)fail(__func__, 0, "paramInts, paramReals and paramStr are needed");
    std::memcpy(g_params.ints, paramInts, sizeof g_params.ints);
    std::memcpy(g_params.reals, paramReals, sizeof g_params.reals);
    g_params.text = std::string(bounded(paramStr, kWidth));
}

#ifndef STANDIN_OMIT_BatchDCSolve
// A recording fake: code 1 and nothing written for a key of 0 or below;
// otherwise the parameters in force and a text naming the satellite key.
STANDIN_API int32_t BatchDCSolve(int64_t satKey, int32_t *dcEltInts, double *dcEltReals, char *dcEltStrs) {
    note_call(__func__, satKey, out(dcEltInts, kCount), out(dcEltReals, kCount), buf(dcEltStrs, 512, "dcEltStrs"));
    int32_t code = 0;
    if (satKey <= 0) {
        code = fail(__func__, 1, "satellite key " + std::to_string(satKey) + " is not a loaded satellite");
    } else {
        if (dcEltInts) std::memcpy(dcEltInts, g_params.ints, sizeof g_params.ints);
        if (dcEltReals) std::memcpy(dcEltReals, g_params.reals, sizeof g_params.reals);
        write_text(dcEltStrs, 512, "BatchDC solution for satellite " + std::to_string(satKey), '\0');
    }
    return forced_result(__func__, code);
}
#endif
