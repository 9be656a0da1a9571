// Stand-in TimeFunc library file: calendar, date-time groups, the timing
// constants table, time scales, the Greenwich angle and the 6P settings, with
// real arithmetic so the time service can be tested end to end.
//
// Time is days since 1950 UTC, 1950 Jan 1 00:00:00 being day 1.0.
// Two-digit years: 50..99 are 19xx, 00..49 are 20xx.
#include "calendar.hpp"
#include "files.hpp"
#include "standin.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

// The FK data block that EnvConst's EnvGetFkPtr hands out by address.
// Keep in step with envconst.cpp: the two files only share the address.
struct StandinFkData {
    int32_t fkIdx;   // 4 or 5
    double c1;       // rad/day beyond one turn per day
    double c1dot;    // rad/day^2
    double thgr70;   // rad, Greenwich angle at 1970 Jan 1 00:00 UT1
};

namespace {

// ---------------------------------------------------------------- results

int32_t forced_or(const char *name, int32_t value) {
    int64_t v;
    return standin::forced_int(name, &v) ? static_cast<int32_t>(v) : value;
}

bool forced_dbl(const char *name, double *value) {
    return standin::forced_double(name, value);
}

void fail(const char *fn, const std::string &why) {
    standin::set_last_error(std::string(fn) + ": " + why);
}

// --------------------------------------------------------------- calendar

using standin::Date;
using standin::date_of;
using standin::day_number;
using standin::days_in_month;
using standin::is_leap;

int64_t full_year(int64_t y) {
    if (y >= 0 && y < 50) return 2000 + y;
    if (y >= 50 && y < 100) return 1900 + y;
    return y;
}

// About 27000 years either side of 1950: keeps every integer step exact.
const double kMaxDs50 = 1.0e7;

bool usable(double ds50) { return std::isfinite(ds50) && std::fabs(ds50) <= kMaxDs50; }

// Splits a time into its day number and the time of day in `perDay` ticks,
// rounded to the nearest tick (a full day carries into the next).
bool split(double ds50, int64_t perDay, int64_t &day, int64_t &tick) {
    if (!usable(ds50)) return false;
    const double whole = std::floor(ds50);
    day = static_cast<int64_t>(whole);
    tick = std::llround((ds50 - whole) * static_cast<double>(perDay));
    if (tick >= perDay) {
        tick -= perDay;
        day += 1;
    }
    return true;
}

double from_parts(int64_t dayNumber, double secondsOfDay) {
    return static_cast<double>(dayNumber) + secondsOfDay / 86400.0;
}

const int64_t kMicrosPerDay = 86400000000LL;
const int64_t kMillisPerDay = 86400000LL;

const char *const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Shortest text that reads back to the same double.
std::string num(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// ------------------------------------------------------ date-time groups

// Writes one group; `pattern` picks the layout.  False if the year cannot be
// shown in four digits.
enum class Dtg { d20, d19, d17, d15 };

bool format_dtg(double ds50, Dtg form, std::string &out) {
    int64_t day, tick;
    const int64_t perDay = form == Dtg::d17 ? 100000000LL : kMillisPerDay;
    if (!split(ds50, perDay, day, tick)) return false;
    const Date t = date_of(day);
    if (t.year < 0 || t.year > 9999) return false;
    char buf[64];
    const long long yr = t.year;
    if (form == Dtg::d17) {
        std::snprintf(buf, sizeof buf, "%04lld/%03d.%08lld", yr, t.doy, static_cast<long long>(tick));
    } else {
        const int ms = static_cast<int>(tick % 1000);
        const int ss = static_cast<int>(tick / 1000 % 60);
        const int mm = static_cast<int>(tick / 60000 % 60);
        const int hh = static_cast<int>(tick / 3600000);
        if (form == Dtg::d20)
            std::snprintf(buf, sizeof buf, "%04lld/%03d %02d%02d %02d.%03d", yr, t.doy, hh, mm, ss, ms);
        else if (form == Dtg::d19)
            std::snprintf(buf, sizeof buf, "%04lld%s%02d%02d%02d%02d.%03d", yr, kMonths[t.month - 1],
                          t.dom, hh, mm, ss, ms);
        else
            std::snprintf(buf, sizeof buf, "%02lld%03d%02d%02d%02d.%03d", yr % 100, t.doy, hh, mm, ss, ms);
    }
    out = buf;
    return true;
}

void write_dtg(const char *fn, double ds50, char *buf, int width, Dtg form) {
    if (!buf) return fail(fn, "no output buffer");
    std::string text;
    if (!format_dtg(ds50, form, text)) return fail(fn, "time " + num(ds50) + " has no date-time group");
    standin::put_text(buf, width, text);
}

int64_t digits(const std::string &s) { return s.empty() ? 0 : std::strtoll(s.c_str(), nullptr, 10); }

int64_t year_of(const std::string &s) {
    const int64_t y = digits(s);
    return s.size() == 2 ? full_year(y) : y;
}

// A date-time group is at most this wide; nothing past it is read.
const size_t kDtgWidth = 20;

// A cursor over the group's text.  Each form is read by hand, left to right
// without backtracking or recursion, so no input can exhaust the stack.
struct Scan {
    const std::string &s;
    size_t i = 0;
    bool end() const { return i == s.size(); }
    bool digit() const { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }
    bool letter() const {
        return i < s.size() && ((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z'));
    }
    bool space() const { return i < s.size() && std::isspace(static_cast<unsigned char>(s[i])); }
    bool take(char c) { return i < s.size() && s[i] == c ? (++i, true) : false; }
    // The run of digits here (possibly empty).
    std::string digits() {
        const size_t b = i;
        while (digit()) ++i;
        return s.substr(b, i - b);
    }
    void spaces() { while (space()) ++i; }
    // ".ddd" (the digits may be missing); empty text when there is no point.
    std::string fraction() {
        const size_t b = i;
        if (take('.')) digits();
        return s.substr(b, i - b);
    }
};

// The number in `n` digits from `from`; 0 for a field the text leaves off.
int64_t number_of(const std::string &s, size_t from, size_t n) {
    return from < s.size() ? digits(s.substr(from, n)) : 0;
}

// Reads the groups of every width and their shorter forms (2- or 4-digit
// year, trailing fields left off, a fraction of the day after YYDDD):
//   YY[YY]/D[D[D]][.fff]              year, day of year, fraction of the day
//   YY[YY]/DDD HH[MM][ SS[.sss]]      DTG20
//   YY[YY]MonDD[HH[MM[SS[.sss]]]]     DTG19
//   YYDDD[HH[MM[SS[.sss]]]]           DTG15
//   YYDDD.fff                         fraction of the day
bool parse_dtg(const char *raw, double &ds50, std::string &why) {
    size_t n = 0;
    while (n < kDtgWidth && raw[n]) ++n;
    size_t b = 0, e = n;
    while (b < e && std::isspace(static_cast<unsigned char>(raw[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(raw[e - 1]))) --e;
    const std::string s(raw + b, e - b);
    const auto unreadable = [&] { return why = "unreadable date-time group \"" + s + "\"", false; };

    int64_t year = 0, month = 0, dom = 0, doy = 0, hh = 0, mm = 0;
    double sec = 0.0, dayFrac = 0.0;
    bool byMonth = false;
    Scan c{s};
    const std::string lead = c.digits();
    if (c.take('/')) {
        if (lead.size() != 2 && lead.size() != 4) return unreadable();
        year = year_of(lead);
        const std::string day = c.digits();
        if (day.empty() || day.size() > 3) return unreadable();
        doy = digits(day);
        const std::string frac = c.fraction();
        if (c.end()) {
            if (!frac.empty()) dayFrac = std::strtod(("0" + frac).c_str(), nullptr);
        } else {
            // DTG20: hhmm after blanks, seconds after more blanks
            if (!frac.empty() || day.size() != 3 || !c.space()) return unreadable();
            c.spaces();
            const std::string hm = c.digits();
            if (hm.size() != 2 && hm.size() != 4) return unreadable();
            hh = number_of(hm, 0, 2);
            if (hm.size() == 4) mm = number_of(hm, 2, 2);
            if (c.space()) {
                c.spaces();
                const std::string ss = c.digits();
                if (ss.size() != 2) return unreadable();
                sec = std::strtod((ss + c.fraction()).c_str(), nullptr);
            }
            if (!c.end()) return unreadable();
        }
    } else if (c.letter()) {
        // DTG19: a month name between the year and the day of the month
        if (lead.size() != 2 && lead.size() != 4) return unreadable();
        byMonth = true;
        year = year_of(lead);
        const size_t at = c.i;
        while (c.letter() && c.i - at < 3) ++c.i;
        if (c.i - at != 3) return unreadable();
        const std::string mon = s.substr(at, 3);
        const std::string rest = c.digits();
        const std::string frac = c.fraction();
        if (!c.end() || rest.size() % 2 != 0 || rest.size() < 2 || rest.size() > 8 ||
            (!frac.empty() && rest.size() != 8))
            return unreadable();
        for (int k = 0; k < 12; ++k) {
            const char *name = kMonths[k];
            if (std::tolower(static_cast<unsigned char>(mon[0])) == std::tolower(name[0]) &&
                std::tolower(static_cast<unsigned char>(mon[1])) == name[1] &&
                std::tolower(static_cast<unsigned char>(mon[2])) == name[2])
                month = k + 1;
        }
        if (month == 0) return why = "unknown month \"" + mon + "\"", false;
        dom = number_of(rest, 0, 2);
        hh = number_of(rest, 2, 2);
        mm = number_of(rest, 4, 2);
        if (rest.size() == 8) sec = std::strtod((rest.substr(6) + frac).c_str(), nullptr);
    } else {
        // DTG15 and YYDDD.fff: digits only
        const std::string frac = c.fraction();
        if (!c.end()) return unreadable();
        if (!frac.empty() && lead.size() == 5) {
            dayFrac = std::strtod(("0" + frac).c_str(), nullptr);
        } else if (lead.size() % 2 == 0 || lead.size() < 5 || lead.size() > 11 ||
                   (!frac.empty() && lead.size() != 11)) {
            return unreadable();
        } else {
            hh = number_of(lead, 5, 2);
            mm = number_of(lead, 7, 2);
            if (lead.size() == 11) sec = std::strtod((lead.substr(9) + frac).c_str(), nullptr);
        }
        year = full_year(number_of(lead, 0, 2));
        doy = number_of(lead, 2, 3);
    }

    if (byMonth) {
        if (dom < 1 || dom > days_in_month(year, static_cast<int>(month)))
            return why = "day of month out of range in \"" + s + "\"", false;
        doy = day_number(year, month, dom) - day_number(year, 1, 1) + 1;
    } else if (doy < 1 || doy > (is_leap(year) ? 366 : 365)) {
        return why = "day of year out of range in \"" + s + "\"", false;
    }
    if (hh > 23 || mm > 59 || !(sec < 60.0))
        return why = "time of day out of range in \"" + s + "\"", false;

    const int64_t day = day_number(year, 1, 1) + doy - 1;
    ds50 = dayFrac != 0.0 ? static_cast<double>(day) + dayFrac
                          : from_parts(day, static_cast<double>(hh * 3600 + mm * 60) + sec);
    return true;
}

// ------------------------------------------------- timing-constants table

struct TCon {
    double ref, leap, taiMinusUTC, ut1MinusUTC, ut1Rate, polarX, polarY;
};

std::vector<TCon> g_tcon;   // sorted by ref, one record per ref

void add_tcon(const TCon &r) {
    auto at = std::lower_bound(g_tcon.begin(), g_tcon.end(), r.ref,
                               [](const TCon &a, double ref) { return a.ref < ref; });
    if (at != g_tcon.end() && at->ref == r.ref)
        *at = r;
    else
        g_tcon.insert(at, r);
}

// The record in force at a UTC time: the latest whose reference time is not
// after it; before the first record the first one applies.
const TCon *tcon_at(double ds50UTC) {
    if (g_tcon.empty()) return nullptr;
    auto after = std::upper_bound(g_tcon.begin(), g_tcon.end(), ds50UTC,
                                  [](double t, const TCon &a) { return t < a.ref; });
    return after == g_tcon.begin() ? &g_tcon.front() : &*(after - 1);
}

double tai_offset(double ds50UTC) {
    const TCon *r = tcon_at(ds50UTC);
    return r ? r->taiMinusUTC : 0.0;
}

double utc_to_ut1(double ds50UTC) {
    const TCon *r = tcon_at(ds50UTC);
    return ds50UTC + (r ? r->ut1MinusUTC : 0.0) / 86400.0;
}

double tai_to_utc(double ds50TAI) {
    const size_t n = g_tcon.size();
    if (n == 0) return ds50TAI;
    // Record i governs UTC in [ref_i, ref_i+1); the first one also before.
    for (size_t i = n; i-- > 0;) {
        const double utc = ds50TAI - g_tcon[i].taiMinusUTC / 86400.0;
        if ((i == 0 || utc >= g_tcon[i].ref) && (i + 1 == n || utc < g_tcon[i + 1].ref)) return utc;
    }
    // TAI inside an inserted leap second: UTC has no value there; give the
    // instant the step completes.
    for (size_t i = 1; i < n; ++i) {
        if (ds50TAI - g_tcon[i - 1].taiMinusUTC / 86400.0 >= g_tcon[i].ref &&
            ds50TAI - g_tcon[i].taiMinusUTC / 86400.0 < g_tcon[i].ref)
            return g_tcon[i].ref;
    }
    return ds50TAI - g_tcon.front().taiMinusUTC / 86400.0;
}

// ----------------------------------------------------------- 6P settings

struct SixP {
    int32_t startFrEpoch = 0, stopFrEpoch = 0;
    double startTime = 0.0, stopTime = 0.0, interval = 0.0;
};

SixP g_6p;

std::string card_6p(const SixP &p) {
    return "6P " + std::to_string(p.startFrEpoch) + " " + std::to_string(p.stopFrEpoch) + " " +
           num(p.startTime) + " " + num(p.stopTime) + " " + num(p.interval);
}

// ----------------------------------------------------------------- files

// Characters of a file line that are read, as of an input card.
const size_t kLineWidth = 512;

bool read_number(const std::string &tok, double &v) {
    if (tok.empty()) return false;
    char *end = nullptr;
    errno = 0;
    v = std::strtod(tok.c_str(), &end);
    return *end == '\0' && errno == 0 && std::isfinite(v);
}

bool read_int(const std::string &tok, int32_t &v) {
    if (tok.empty()) return false;
    char *end = nullptr;
    errno = 0;
    const long x = std::strtol(tok.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || x < INT32_MIN || x > INT32_MAX) return false;
    v = static_cast<int32_t>(x);
    return true;
}

// Reads a timing-constants file: one record per line (refDs50UTC leapDs50UTC
// taiMinusUTC ut1MinusUTC ut1Rate polarX polarY) or a 6P line; '#' starts a
// comment.  Nothing is applied unless the whole file reads.
// Codes: 1 file not readable, 2 bad content, 3 bad argument.
int32_t load_file(const char *fn, const char *path, bool take6P) {
    if (!path) return fail(fn, "no file name"), 3;
    standin::LineReader in(path);
    std::vector<TCon> recs;
    SixP p = g_6p;
    bool have6P = false;
    std::string line;
    while (in.next(line)) {
        // A line is read up to the card width; the rest of it is skipped.
        if (line.size() > kLineWidth) line.resize(kLineWidth);
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> tok;
        for (std::string t; words >> t;) tok.push_back(t);
        if (tok.empty()) continue;
        const std::string where = std::string(path) + ":" + std::to_string(in.line_number()) + ": ";
        if (tok[0] == "6P" || tok[0] == "6p") {
            if (tok.size() != 6 || !read_int(tok[1], p.startFrEpoch) || !read_int(tok[2], p.stopFrEpoch) ||
                !read_number(tok[3], p.startTime) || !read_number(tok[4], p.stopTime) ||
                !read_number(tok[5], p.interval))
                return fail(fn, where + "bad 6P line"), 2;
            have6P = true;
            continue;
        }
        double v[7];
        bool ok = tok.size() == 7;
        for (size_t i = 0; ok && i < 7; ++i) ok = read_number(tok[i], v[i]);
        if (!ok) return fail(fn, where + "expected 7 numbers"), 2;
        recs.push_back(TCon{v[0], v[1], v[2], v[3], v[4], v[5], v[6]});
    }
    if (in.error() != standin::LineReader::kNone)
        return fail(fn, in.why()), in.error() == standin::LineReader::kLongLine ? 2 : 1;
    for (const TCon &r : recs) add_tcon(r);
    if (take6P && have6P) g_6p = p;
    return 0;
}

} // namespace

// ================================================================ exports

STANDIN_API int32_t TimeFuncInit(int64_t apPtr) {
    standin::Call("TimeFuncInit").l(apPtr);
    return forced_or("TimeFuncInit", 0);
}

STANDIN_API void TimeFuncGetInfo(char *infoStr) {
    standin::Call("TimeFuncGetInfo").out(infoStr);
    if (!infoStr) return fail("TimeFuncGetInfo", "no output buffer");
    standin::put_text(infoStr, 128, "korvane stand-in TimeFunc 1.0 (test fixture)");
}

STANDIN_API int32_t TConLoadFile(const char *tconFile) {
    standin::Call("TConLoadFile").s(tconFile);
    int64_t v;
    if (standin::forced_int("TConLoadFile", &v)) return static_cast<int32_t>(v);
    return load_file("TConLoadFile", tconFile, false);
}

STANDIN_API int32_t TimeFuncLoadFile(const char *tconFile) {
    standin::Call("TimeFuncLoadFile").s(tconFile);
    int64_t v;
    if (standin::forced_int("TimeFuncLoadFile", &v)) return static_cast<int32_t>(v);
    return load_file("TimeFuncLoadFile", tconFile, true);
}

STANDIN_API int32_t IsTConFileLoaded(void) {
    standin::Call("IsTConFileLoaded");
    return forced_or("IsTConFileLoaded", g_tcon.empty() ? 0 : 1);
}

// Codes: 1 file not writable, 3 bad argument (saveMode other than 0 create /
// 1 append, saveForm other than 0 text).
STANDIN_API int32_t TConSaveFile(const char *tconFile, int32_t saveMode, int32_t saveForm) {
    standin::Call("TConSaveFile").s(tconFile).i(saveMode).i(saveForm);
    const char *fn = "TConSaveFile";
    int64_t v;
    if (standin::forced_int(fn, &v)) return static_cast<int32_t>(v);
    if (!tconFile) return fail(fn, "no file name"), 3;
    if (saveMode != 0 && saveMode != 1) return fail(fn, "saveMode must be 0 or 1"), 3;
    if (saveForm != 0) return fail(fn, "only saveForm 0 (text) is implemented"), 3;
    std::string text = "# refDs50UTC leapDs50UTC taiMinusUTC ut1MinusUTC ut1Rate polarX polarY\n";
    for (const TCon &r : g_tcon)
        text += num(r.ref) + " " + num(r.leap) + " " + num(r.taiMinusUTC) + " " + num(r.ut1MinusUTC) + " " +
                num(r.ut1Rate) + " " + num(r.polarX) + " " + num(r.polarY) + "\n";
    const std::string why = standin::write_file(tconFile, saveMode == 1, text);
    if (!why.empty()) return fail(fn, why), 1;
    return 0;
}

namespace {
int32_t add_record(const char *fn, const TCon &r) {
    const double all[7] = {r.ref, r.leap, r.taiMinusUTC, r.ut1MinusUTC, r.ut1Rate, r.polarX, r.polarY};
    for (double x : all)
        if (!std::isfinite(x)) return fail(fn, "values must be finite"), 3;
    add_tcon(r);
    return 0;
}
} // namespace

STANDIN_API int32_t TConAddARec(double refDs50UTC, double leapDs50UTC, double taiMinusUTC, double ut1MinusUTC,
                                double ut1Rate, double polarX, double polarY) {
    standin::Call("TConAddARec").d(refDs50UTC).d(leapDs50UTC).d(taiMinusUTC).d(ut1MinusUTC).d(ut1Rate).d(polarX).d(
        polarY);
    int64_t v;
    if (standin::forced_int("TConAddARec", &v)) return static_cast<int32_t>(v);
    return add_record("TConAddARec",
                      TCon{refDs50UTC, leapDs50UTC, taiMinusUTC, ut1MinusUTC, ut1Rate, polarX, polarY});
}

STANDIN_API int32_t TConAddOne(double refDs50UTC, double taiMinusUTC, double ut1MinusUTC, double ut1Rate,
                               double polarX, double polarY) {
    standin::Call("TConAddOne").d(refDs50UTC).d(taiMinusUTC).d(ut1MinusUTC).d(ut1Rate).d(polarX).d(polarY);
    int64_t v;
    if (standin::forced_int("TConAddOne", &v)) return static_cast<int32_t>(v);
    return add_record("TConAddOne", TCon{refDs50UTC, 0.0, taiMinusUTC, ut1MinusUTC, ut1Rate, polarX, polarY});
}

STANDIN_API void UTCToTConRec(double ds50UTC, double *taiMinusUTC, double *ut1MinusUTC, double *ut1Rate,
                              double *polarX, double *polarY) {
    standin::Call("UTCToTConRec").d(ds50UTC).out(taiMinusUTC).out(ut1MinusUTC).out(ut1Rate).out(polarX).out(polarY);
    const TCon none{0, 0, 0, 0, 0, 0, 0};
    const TCon *r = std::isnan(ds50UTC) ? nullptr : tcon_at(ds50UTC);
    if (!r) r = &none;
    if (taiMinusUTC) *taiMinusUTC = r->taiMinusUTC;
    if (ut1MinusUTC) *ut1MinusUTC = r->ut1MinusUTC;
    if (ut1Rate) *ut1Rate = r->ut1Rate;
    if (polarX) *polarX = r->polarX;
    if (polarY) *polarY = r->polarY;
}

STANDIN_API int32_t TConRemoveAll(void) {
    standin::Call("TConRemoveAll");
    int64_t v;
    if (standin::forced_int("TConRemoveAll", &v)) return static_cast<int32_t>(v);
    g_tcon.clear();
    return 0;
}

STANDIN_API void UTCToDTG20(double ds50UTC, char *dtg20) {
    standin::Call("UTCToDTG20").d(ds50UTC).out(dtg20);
    write_dtg("UTCToDTG20", ds50UTC, dtg20, 20, Dtg::d20);
}

STANDIN_API void UTCToDTG19(double ds50UTC, char *dtg19) {
    standin::Call("UTCToDTG19").d(ds50UTC).out(dtg19);
    write_dtg("UTCToDTG19", ds50UTC, dtg19, 19, Dtg::d19);
}

STANDIN_API void UTCToDTG17(double ds50UTC, char *dtg17) {
    standin::Call("UTCToDTG17").d(ds50UTC).out(dtg17);
    write_dtg("UTCToDTG17", ds50UTC, dtg17, 17, Dtg::d17);
}

STANDIN_API void UTCToDTG15(double ds50UTC, char *dtg15) {
    standin::Call("UTCToDTG15").d(ds50UTC).out(dtg15);
    write_dtg("UTCToDTG15", ds50UTC, dtg15, 15, Dtg::d15);
}

// An unreadable group gives 0.0 and sets the last error.
STANDIN_API double DTGToUTC(const char *dtg) {
    standin::Call("DTGToUTC").s(dtg);
    double forced;
    if (forced_dbl("DTGToUTC", &forced)) return forced;
    if (!dtg) return fail("DTGToUTC", "no text"), 0.0;
    double ds50 = 0.0;
    std::string why;
    if (!parse_dtg(dtg, ds50, why)) return fail("DTGToUTC", why), 0.0;
    return ds50;
}

STANDIN_API double UTCToTAI(double ds50UTC) {
    standin::Call("UTCToTAI").d(ds50UTC);
    double forced;
    if (forced_dbl("UTCToTAI", &forced)) return forced;
    return ds50UTC + tai_offset(ds50UTC) / 86400.0;
}

STANDIN_API double UTCToUT1(double ds50UTC) {
    standin::Call("UTCToUT1").d(ds50UTC);
    double forced;
    if (forced_dbl("UTCToUT1", &forced)) return forced;
    return utc_to_ut1(ds50UTC);
}

// ET runs 32.184 s ahead of TAI.
STANDIN_API double UTCToET(double ds50UTC) {
    standin::Call("UTCToET").d(ds50UTC);
    double forced;
    if (forced_dbl("UTCToET", &forced)) return forced;
    return ds50UTC + (tai_offset(ds50UTC) + 32.184) / 86400.0;
}

STANDIN_API double TAIToUTC(double ds50TAI) {
    standin::Call("TAIToUTC").d(ds50TAI);
    double forced;
    if (forced_dbl("TAIToUTC", &forced)) return forced;
    return tai_to_utc(ds50TAI);
}

STANDIN_API double TAIToUT1(double ds50TAI) {
    standin::Call("TAIToUT1").d(ds50TAI);
    double forced;
    if (forced_dbl("TAIToUT1", &forced)) return forced;
    return utc_to_ut1(tai_to_utc(ds50TAI));
}

// dayOfYear 1.0 is Jan 1 00:00; a 2-digit year is read as above.
STANDIN_API double YrDaysToUTC(int32_t year, double dayOfYear) {
    standin::Call("YrDaysToUTC").i(year).d(dayOfYear);
    double forced;
    if (forced_dbl("YrDaysToUTC", &forced)) return forced;
    return static_cast<double>(day_number(full_year(year), 1, 1) - 1) + dayOfYear;
}

STANDIN_API void UTCToYrDays(double ds50UTC, int32_t *year, double *dayOfYear) {
    standin::Call("UTCToYrDays").d(ds50UTC).out(year).out(dayOfYear);
    if (!usable(ds50UTC)) return fail("UTCToYrDays", "time " + num(ds50UTC) + " out of range");
    const double whole = std::floor(ds50UTC);
    const Date t = date_of(static_cast<int64_t>(whole));
    if (year) *year = static_cast<int32_t>(t.year);
    if (dayOfYear) *dayOfYear = t.doy + (ds50UTC - whole);
}

// Components that run over (day 0, 75 seconds, month 13) carry into the
// neighbouring units.
STANDIN_API double TimeComps1ToUTC(int32_t year, int32_t dayOfYear, int32_t hh, int32_t mm, double sss) {
    standin::Call("TimeComps1ToUTC").i(year).i(dayOfYear).i(hh).i(mm).d(sss);
    double forced;
    if (forced_dbl("TimeComps1ToUTC", &forced)) return forced;
    return from_parts(day_number(full_year(year), 1, dayOfYear),
                      static_cast<double>(int64_t{hh} * 3600 + int64_t{mm} * 60) + sss);
}

namespace {
// Time of day rounded to the microsecond.
bool comps(const char *fn, double ds50, Date &t, int32_t &hh, int32_t &mm, double &sss) {
    int64_t day, us;
    if (!split(ds50, kMicrosPerDay, day, us)) return fail(fn, "time " + num(ds50) + " out of range"), false;
    t = date_of(day);
    hh = static_cast<int32_t>(us / 3600000000LL);
    mm = static_cast<int32_t>(us / 60000000LL % 60);
    sss = static_cast<double>(us % 60000000LL) / 1e6;
    return true;
}
} // namespace

STANDIN_API void UTCToTimeComps1(double ds50UTC, int32_t *year, int32_t *dayOfYear, int32_t *hh, int32_t *mm,
                                 double *sss) {
    standin::Call("UTCToTimeComps1").d(ds50UTC).out(year).out(dayOfYear).out(hh).out(mm).out(sss);
    Date t;
    int32_t h, m;
    double s;
    if (!comps("UTCToTimeComps1", ds50UTC, t, h, m, s)) return;
    if (year) *year = static_cast<int32_t>(t.year);
    if (dayOfYear) *dayOfYear = t.doy;
    if (hh) *hh = h;
    if (mm) *mm = m;
    if (sss) *sss = s;
}

STANDIN_API double TimeComps2ToUTC(int32_t year, int32_t mon, int32_t dayOfMonth, int32_t hh, int32_t mm,
                                   double sss) {
    standin::Call("TimeComps2ToUTC").i(year).i(mon).i(dayOfMonth).i(hh).i(mm).d(sss);
    double forced;
    if (forced_dbl("TimeComps2ToUTC", &forced)) return forced;
    return from_parts(day_number(full_year(year), mon, dayOfMonth),
                      static_cast<double>(int64_t{hh} * 3600 + int64_t{mm} * 60) + sss);
}

STANDIN_API void UTCToTimeComps2(double ds50UTC, int32_t *year, int32_t *month, int32_t *dayOfMonth, int32_t *hh,
                                 int32_t *mm, double *sss) {
    standin::Call("UTCToTimeComps2").d(ds50UTC).out(year).out(month).out(dayOfMonth).out(hh).out(mm).out(sss);
    Date t;
    int32_t h, m;
    double s;
    if (!comps("UTCToTimeComps2", ds50UTC, t, h, m, s)) return;
    if (year) *year = static_cast<int32_t>(t.year);
    if (month) *month = t.month;
    if (dayOfMonth) *dayOfMonth = t.dom;
    if (hh) *hh = h;
    if (mm) *mm = m;
    if (sss) *sss = s;
}

namespace {
const double kTwoPi = 6.283185307179586476925286766559;
const double kC1 = 1.72027916940703639e-2;
const double kThgr70 = 1.7321343856509374;
const double kC1DotFK5 = 5.07551419432269442e-15;
const double kC1DotFK4 = 0.0;   // the older catalogue has no quadratic term

// Right ascension of Greenwich, radians in [0, 2pi).
double theta_g(double ds50UT1, double c1, double c1dot, double thgr70) {
    const double ts70 = ds50UT1 - 7305.0;
    const double ds70 = std::floor(ts70 + 1.0e-8);
    const double tfrac = ts70 - ds70;
    double th = std::fmod(thgr70 + c1 * ds70 + (c1 + kTwoPi) * tfrac + ts70 * ts70 * c1dot, kTwoPi);
    if (th < 0.0) th += kTwoPi;
    return th >= kTwoPi ? 0.0 : th;
}
} // namespace

// envFk is the address EnvConst's EnvGetFkPtr gives; 0 or a block that is
// not FK data gives 0.0 and sets the last error.
STANDIN_API double ThetaGrnwch(double ds50UT1, int64_t envFk) {
    standin::Call("ThetaGrnwch").d(ds50UT1).l(envFk);
    double forced;
    if (forced_dbl("ThetaGrnwch", &forced)) return forced;
    if (envFk == 0) return fail("ThetaGrnwch", "no FK data (envFk is 0)"), 0.0;
    const auto *fk = reinterpret_cast<const StandinFkData *>(static_cast<intptr_t>(envFk));
    if (fk->fkIdx != 4 && fk->fkIdx != 5) return fail("ThetaGrnwch", "envFk does not hold FK data"), 0.0;
    return theta_g(ds50UT1, fk->c1, fk->c1dot, fk->thgr70);
}

STANDIN_API double ThetaGrnwchFK4(double ds50UT1) {
    standin::Call("ThetaGrnwchFK4").d(ds50UT1);
    double forced;
    if (forced_dbl("ThetaGrnwchFK4", &forced)) return forced;
    return theta_g(ds50UT1, kC1, kC1DotFK4, kThgr70);
}

STANDIN_API double ThetaGrnwchFK5(double ds50UT1) {
    standin::Call("ThetaGrnwchFK5").d(ds50UT1);
    double forced;
    if (forced_dbl("ThetaGrnwchFK5", &forced)) return forced;
    return theta_g(ds50UT1, kC1, kC1DotFK5, kThgr70);
}

// Reserved: nothing in the system calls it.
STANDIN_API void TimeConvFrTo(int32_t funcIdx, double *frArr, double *toArr) {
    standin::Call("TimeConvFrTo").i(funcIdx).out(frArr).out(toArr);
    fail("TimeConvFrTo", "not implemented");
}

STANDIN_API void Get6P(int32_t *startFrEpoch, int32_t *stopFrEpoch, double *startTime, double *stopTime,
                       double *interval) {
    standin::Call("Get6P").out(startFrEpoch).out(stopFrEpoch).out(startTime).out(stopTime).out(interval);
    if (startFrEpoch) *startFrEpoch = g_6p.startFrEpoch;
    if (stopFrEpoch) *stopFrEpoch = g_6p.stopFrEpoch;
    if (startTime) *startTime = g_6p.startTime;
    if (stopTime) *stopTime = g_6p.stopTime;
    if (interval) *interval = g_6p.interval;
}

STANDIN_API void Set6P(int32_t startFrEpoch, int32_t stopFrEpoch, double startTime, double stopTime,
                       double interval) {
    standin::Call("Set6P").i(startFrEpoch).i(stopFrEpoch).d(startTime).d(stopTime).d(interval);
    g_6p = SixP{startFrEpoch, stopFrEpoch, startTime, stopTime, interval};
}

// "6P <startFrEpoch> <stopFrEpoch> <startTime> <stopTime> <interval>", the
// line TimeFuncLoadFile reads back.
STANDIN_API void Get6PCardLine(char *card6PLine) {
    standin::Call("Get6PCardLine").out(card6PLine);
    if (!card6PLine) return fail("Get6PCardLine", "no output buffer");
    standin::put_text(card6PLine, 512, card_6p(g_6p));
}
