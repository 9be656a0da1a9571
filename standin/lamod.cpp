// Stand-in for the look-angle library file: sensors and satellites read from
// our own cards, sensor-satellite pairs, look angles, passes and generated
// observations over small real geometry, so the look-angle service can be
// tested end to end.
//
// Input, one card a line ('#' starts a comment, blank lines are skipped):
//   SENSOR <number> <latitude deg> <longitude deg> <height km> [<minimum elevation deg>]
//   SATELLITE <number> <altitude km> <inclination deg> <node longitude deg> <argument of latitude deg> <epoch ds50>
//   1P <timeFlg> <startTime> <stopTime> <interval> <prtOpt> <punchObs> <visFlg> <stepMode> <schedMode code> <diagMode> <solAspAngle>
// The 1P card is what LamodGet1pCard builds.
//
// Geometry, all earth-fixed: a sphere turning once a sidereal day; each
// satellite on a circle at its altitude, its node fixed in space (so drifting
// west over the turning earth).  UTC is taken as TAI.
//
// Pair keys handed out start at kFirstPairKey.  A pair key that was never
// handed out gets the generic behaviour of every stand-in export (outputs
// filled with the pattern of standin.hpp, code 0, 2 passes), since tests call
// these exports with keys of their own; the concurrent-view (3P) exports and
// the orbiting-sensor view data are always generic.
//
// Codes: 1 file not readable or writable, 2 bad card, 3 bad argument,
// 4 pair not loaded (removed, or gone with LamodInit), 5 no look computed yet.
// Every export journals its call; a forced result replaces the computed one,
// the outputs are written all the same.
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
#include <map>
#include <string>
#include <vector>

using namespace standin;

namespace {

// ------------------------------------------------------------ constants

const double kPi = 3.14159265358979323846;
const double kDeg = kPi / 180.0;
const double kRadius = 6378.135;          // km
const double kMu = 398600.4418;           // km^3/s^2
const double kTurn = 360.98564736629;     // degrees a day
const double kDaySec = 86400.0;
const double kRefineDays = 0.1 / kDaySec; // rise, culmination and set to 0.1 s
const int64_t kMaxSteps = 1000000;        // a span longer than this many intervals has no passes
const int64_t kFirstPairKey = 7000000001LL;
const size_t kTextWidth = 512;            // cards, file lines, field texts, file names
const int32_t kNoLook = 3;                // look code of a look that could not be computed
const char *const kInfo = "Stand-in Lamod 1.0";

// ---------------------------------------------------------------- state

struct Sensor {
    int32_t num;
    double lat, lon, height, minEl;
};

struct Satellite {
    int32_t num;
    double alt, incl, node, argLat, epoch;
};

struct OneP {
    int32_t timeFlg = 1;
    double startTime = 0.0, stopTime = 0.0, interval = 1.0;
    int32_t prtOpt = 0, punchObs = 0, visFlg = 0, stepMode = 0;
    char schedMode = 'O';
    int32_t diagMode = 0;
    double solAspAngle = 0.0;
};

// What the input cards set; a file is read into a copy and taken whole.
struct Input {
    std::vector<Sensor> sensors;      // in load order
    std::vector<Satellite> satellites;
    OneP p;
};

struct LookData {
    double time, el, az, rng;
};

struct Pair {
    Sensor sen;
    Satellite sat;
    int32_t stepMode, visFlg;
    double start, stop, interval;     // ds50 TAI, ds50 TAI, minutes
    int32_t announced = -1;           // the last pass count handed out for it
    bool hasLook = false;
    LookData look{};
};

Input g_in;
std::string g_obsFile;
std::map<int64_t, Pair> g_pairs;
int64_t g_nextKey = kFirstPairKey;    // never goes back, so old keys stay invalid

// ------------------------------------------------------ exports' plumbing

void error(const char *fn, const std::string &why) { set_last_error(std::string(fn) + ": " + why); }

template <class R> R fail(const char *fn, const std::string &why, R code) {
    error(fn, why);
    return code;
}

// Keys the stand-in never handed out, keys of loaded pairs, keys of removed ones.
enum class KeyKind { generic, live, gone };

KeyKind pair_kind(int64_t key) {
    if (g_pairs.count(key)) return KeyKind::live;
    return key >= kFirstPairKey && key < g_nextKey ? KeyKind::gone : KeyKind::generic;
}

// ---------------------------------------------------------------- text

// At most kTextWidth characters of outside text.
std::string bounded(const char *text) {
    size_t n = 0;
    while (n < kTextWidth && text[n]) ++n;
    return std::string(text, n);
}

std::vector<std::string> tokens(const std::string &line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        const size_t b = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i > b) out.push_back(line.substr(b, i - b));
    }
    return out;
}

bool read_double(const std::string &tok, double &v) {
    char *end = nullptr;
    errno = 0;
    v = std::strtod(tok.c_str(), &end);
    return !tok.empty() && *end == '\0' && errno != ERANGE;
}

bool read_int(const std::string &tok, int64_t lo, int64_t hi, int64_t &v) {
    char *end = nullptr;
    errno = 0;
    const long long x = std::strtoll(tok.c_str(), &end, 10);
    if (tok.empty() || *end != '\0' || errno != 0 || x < lo || x > hi) return false;
    v = x;
    return true;
}

bool read_i32(const std::string &tok, int32_t &v) {
    int64_t x;
    if (!read_int(tok, INT32_MIN, INT32_MAX, x)) return false;
    v = static_cast<int32_t>(x);
    return true;
}

std::string card_1p(const OneP &p) {
    return "1P " + std::to_string(p.timeFlg) + " " + num(p.startTime) + " " + num(p.stopTime) + " " +
           num(p.interval) + " " + std::to_string(p.prtOpt) + " " + std::to_string(p.punchObs) + " " +
           std::to_string(p.visFlg) + " " + std::to_string(p.stepMode) + " " +
           std::to_string(static_cast<int>(static_cast<signed char>(p.schedMode))) + " " +
           std::to_string(p.diagMode) + " " + num(p.solAspAngle);
}

// One 1P field (1 to 11, in the order of LamodGet1pAll) as text.
bool get_1p_field(const OneP &p, int32_t field, std::string &text) {
    switch (field) {
    case 1: text = std::to_string(p.timeFlg); return true;
    case 2: text = num(p.startTime); return true;
    case 3: text = num(p.stopTime); return true;
    case 4: text = num(p.interval); return true;
    case 5: text = std::to_string(p.prtOpt); return true;
    case 6: text = std::to_string(p.punchObs); return true;
    case 7: text = std::to_string(p.visFlg); return true;
    case 8: text = std::to_string(p.stepMode); return true;
    case 9: text = std::to_string(static_cast<int>(static_cast<signed char>(p.schedMode))); return true;
    case 10: text = std::to_string(p.diagMode); return true;
    case 11: text = num(p.solAspAngle); return true;
    default: return false;
    }
}

bool set_1p_field(OneP &p, int32_t field, const std::string &tok) {
    int64_t code;
    switch (field) {
    case 1: return read_i32(tok, p.timeFlg);
    case 2: return read_double(tok, p.startTime);
    case 3: return read_double(tok, p.stopTime);
    case 4: return read_double(tok, p.interval);
    case 5: return read_i32(tok, p.prtOpt);
    case 6: return read_i32(tok, p.punchObs);
    case 7: return read_i32(tok, p.visFlg);
    case 8: return read_i32(tok, p.stepMode);
    case 9:
        if (!read_int(tok, -128, 127, code)) return false;
        p.schedMode = static_cast<char>(code);
        return true;
    case 10: return read_i32(tok, p.diagMode);
    case 11: return read_double(tok, p.solAspAngle);
    default: return false;
    }
}

// A number loaded again replaces its earlier card in place.
template <class T> void put_in_order(std::vector<T> &list, const T &item) {
    for (T &old : list)
        if (old.num == item.num) {
            old = item;
            return;
        }
    list.push_back(item);
}

// Applies one card to `in`; blank and comment lines change nothing.
bool read_card(Input &in, std::string line, std::string &why) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    const std::vector<std::string> t = tokens(line);
    if (t.empty()) return true;
    auto finite = [](std::initializer_list<double> vs) {
        for (double v : vs)
            if (!std::isfinite(v)) return false;
        return true;
    };
    if (t[0] == "SENSOR") {
        Sensor s{0, 0, 0, 0, 0};
        int64_t n;
        const bool ok = (t.size() == 5 || t.size() == 6) && read_int(t[1], 1, INT32_MAX, n) &&
                        read_double(t[2], s.lat) && read_double(t[3], s.lon) && read_double(t[4], s.height) &&
                        (t.size() == 5 || read_double(t[5], s.minEl)) &&
                        finite({s.lat, s.lon, s.height, s.minEl}) && std::fabs(s.lat) <= 90.0 &&
                        std::fabs(s.minEl) <= 90.0 && s.height > -kRadius;
        if (!ok) return why = "bad SENSOR card", false;
        s.num = static_cast<int32_t>(n);
        put_in_order(in.sensors, s);
        return true;
    }
    if (t[0] == "SATELLITE") {
        Satellite s{0, 0, 0, 0, 0, 0};
        int64_t n;
        const bool ok = t.size() == 7 && read_int(t[1], 1, INT32_MAX, n) && read_double(t[2], s.alt) &&
                        read_double(t[3], s.incl) && read_double(t[4], s.node) && read_double(t[5], s.argLat) &&
                        read_double(t[6], s.epoch) && finite({s.alt, s.incl, s.node, s.argLat, s.epoch}) &&
                        s.alt > 0.0 && s.incl >= 0.0 && s.incl <= 180.0;
        if (!ok) return why = "bad SATELLITE card", false;
        s.num = static_cast<int32_t>(n);
        put_in_order(in.satellites, s);
        return true;
    }
    if (t[0] == "1P") {
        OneP p;
        bool ok = t.size() == 12;
        for (int32_t field = 1; ok && field <= 11; ++field) ok = set_1p_field(p, field, t[field]);
        if (!ok) return why = "bad 1P card", false;
        in.p = p;
        return true;
    }
    return why = "unknown card \"" + t[0] + "\"", false;
}

const Sensor *find_sensor(int32_t num) {
    for (const Sensor &s : g_in.sensors)
        if (s.num == num) return &s;
    return nullptr;
}

const Satellite *find_satellite(int64_t num) {
    for (const Satellite &s : g_in.satellites)
        if (s.num == num) return &s;
    return nullptr;
}

// ------------------------------------------------------------ geometry

struct Vec {
    double x, y, z;
};

Vec operator-(const Vec &a, const Vec &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const Vec &a, const Vec &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double norm(const Vec &a) { return std::sqrt(dot(a, a)); }

// Earth-fixed position (km) and velocity (km/s).
struct State {
    Vec r, v;
};

double mean_motion(const Satellite &s) {   // rad/s
    const double a = kRadius + s.alt;
    return std::sqrt(kMu / (a * a * a));
}

double period_minutes(const Satellite &s) { return 2.0 * kPi / mean_motion(s) / 60.0; }

State satellite_at(const Satellite &s, double t) {
    const double a = kRadius + s.alt, n = mean_motion(s), turn = kTurn * kDeg / kDaySec;
    const double u = s.argLat * kDeg + n * (t - s.epoch) * kDaySec;
    const double node = (s.node - kTurn * (t - s.epoch)) * kDeg;
    const double cu = std::cos(u), su = std::sin(u), cn = std::cos(node), sn = std::sin(node);
    const double ci = std::cos(s.incl * kDeg), si = std::sin(s.incl * kDeg);
    State st;
    st.r = {a * (cn * cu - sn * su * ci), a * (sn * cu + cn * su * ci), a * su * si};
    // Along the circle, plus the earth turning under it.
    st.v = {n * a * (-cn * su - sn * cu * ci) + turn * st.r.y, n * a * (-sn * su + cn * cu * ci) - turn * st.r.x,
            n * a * cu * si};
    return st;
}

// Whether the sensor's latitude is within reach of the satellite's ground
// track, widened by the horizon seen from its altitude.
bool ever_visible(const Sensor &sen, const Satellite &sat) {
    const double reach = std::min(sat.incl, 180.0 - sat.incl) + std::acos(kRadius / (kRadius + sat.alt)) / kDeg;
    return std::fabs(sen.lat) <= reach;
}

Vec sensor_position(const Sensor &s) {
    const double rho = kRadius + s.height, la = s.lat * kDeg, lo = s.lon * kDeg;
    return {rho * std::cos(la) * std::cos(lo), rho * std::cos(la) * std::sin(lo), rho * std::sin(la)};
}

// Elevation, azimuth (degrees), range (km) and range rate (km/s) of the
// satellite seen from the sensor.
struct Topo {
    double el, az, rng, rate;
};

Topo topo(const Sensor &sen, const State &sat) {
    const Vec d = sat.r - sensor_position(sen);
    const double la = sen.lat * kDeg, lo = sen.lon * kDeg;
    const Vec up{std::cos(la) * std::cos(lo), std::cos(la) * std::sin(lo), std::sin(la)};
    const Vec east{-std::sin(lo), std::cos(lo), 0.0};
    const Vec north{-std::sin(la) * std::cos(lo), -std::sin(la) * std::sin(lo), std::cos(la)};
    const double e = dot(d, east), nn = dot(d, north), u = dot(d, up);
    Topo t;
    t.rng = norm(d);
    t.el = std::atan2(u, std::hypot(e, nn)) / kDeg;
    t.az = std::atan2(e, nn) / kDeg;
    if (t.az < 0.0) t.az += 360.0;
    if (t.az >= 360.0) t.az -= 360.0;
    t.rate = dot(d, sat.v) / t.rng;
    return t;
}

double elevation(const Pair &p, double t) { return topo(p.sen, satellite_at(p.sat, t)).el; }

// ---------------------------------------------------------------- passes

struct Pass {
    double rise, culm, set;
};

// The crossing of the minimum elevation between a and b, to 0.1 s: the
// end of the last bracket that is at or above it, so a look there is valid.
double crossing(const Pair &p, double a, double b) {
    const bool upAtA = elevation(p, a) >= p.sen.minEl;
    while (b - a > kRefineDays) {
        const double m = 0.5 * (a + b);
        if (m <= a || m >= b) break;   // far from 1950 the doubles are coarser than 0.1 s
        if ((elevation(p, m) >= p.sen.minEl) == upAtA)
            a = m;
        else
            b = m;
    }
    return upAtA ? a : b;
}

// The highest elevation between a and b (golden section), to 0.1 s.
double culmination(const Pair &p, double a, double b) {
    const double g = 0.5 * (std::sqrt(5.0) - 1.0);
    double x1 = b - g * (b - a), x2 = a + g * (b - a);
    double f1 = elevation(p, x1), f2 = elevation(p, x2);
    while (b - a > kRefineDays) {
        const double width = b - a;
        if (f1 < f2) {
            a = x1, x1 = x2, f1 = f2, x2 = a + g * (b - a), f2 = elevation(p, x2);
        } else {
            b = x2, x2 = x1, f2 = f1, x1 = b - g * (b - a), f1 = elevation(p, x1);
        }
        if (!(b - a < width)) break;   // as in crossing(): no narrower bracket to be had
    }
    return 0.5 * (a + b);
}

// Whole passes inside the pair's span, stepping at its interval: a pass that
// is already up at the start or still up at the stop is not counted.
std::vector<Pass> passes(const Pair &p) {
    std::vector<Pass> out;
    const double step = p.interval / 1440.0;
    if (!(step > 0.0) || !(p.stop > p.start) || (p.stop - p.start) / step > double(kMaxSteps)) return out;
    const int64_t steps = static_cast<int64_t>(std::ceil((p.stop - p.start) / step));
    double before = p.start, rise = 0.0, best = 0.0, bestEl = 0.0;
    bool wasUp = elevation(p, p.start) >= p.sen.minEl, inPass = false;
    for (int64_t k = 1; k <= steps; ++k) {
        const double t = std::min(p.start + double(k) * step, p.stop);
        const double el = elevation(p, t);
        const bool up = el >= p.sen.minEl;
        if (up && !wasUp) {
            rise = crossing(p, before, t);
            inPass = true, best = t, bestEl = el;
        } else if (up && inPass && el > bestEl) {
            best = t, bestEl = el;
        }
        if (!up && wasUp && inPass) {
            const double set = crossing(p, before, t);
            out.push_back({rise, culmination(p, std::max(rise, best - step), std::min(set, best + step)), set});
            inPass = false;
        }
        wasUp = up, before = t;
    }
    return out;
}

} // namespace

// ================================================================ exports

// Forgets everything: input, settings and pairs.
STANDIN_API int32_t LamodInit(int64_t apPtr) {
    note_call(__func__, apPtr);
    g_in = Input();
    g_obsFile.clear();
    g_pairs.clear();
    return forced_result<int32_t>(__func__, 0);
}

STANDIN_API void LamodGetInfo(char *infoStr) {
    note_call(__func__, buf(infoStr, 128, "infoStr"));
    put_text(infoStr, 128, kInfo);
}

// Takes the file whole or not at all.
STANDIN_API int32_t LamodLoadFile(const char *lamodInputFile) {
    note_call(__func__, lamodInputFile);
    const char *fn = __func__;
    auto load = [&]() -> int32_t {
        if (!lamodInputFile) return fail(fn, "no file name", 3);
        const std::string name = bounded(lamodInputFile);
        LineReader f(name);
        Input in = g_in;
        std::string line, why;
        while (f.next(line)) {
            // A card is read up to its width; the rest of the line is skipped.
            if (line.size() > kTextWidth) line.resize(kTextWidth);
            if (!read_card(in, line, why))
                return fail(fn, name + ":" + std::to_string(f.line_number()) + ": " + why, 2);
        }
        if (f.error() != LineReader::kNone) return fail(fn, f.why(), f.error() == LineReader::kLongLine ? 2 : 1);
        g_in = in;
        return 0;
    };
    const int32_t code = load();
    return forced_result(__func__, code);
}

STANDIN_API int32_t LamodLoadCard(const char *card) {
    note_call(__func__, card);
    std::string why;
    int32_t code = 0;
    if (!card)
        code = fail(__func__, "no card", 3);
    else if (!read_card(g_in, bounded(card), why))
        code = fail(__func__, why, 2);
    return forced_result(__func__, code);
}

// Writes the sensors, satellites and the 1P card in the input format.
STANDIN_API int32_t LamodSaveFile(const char *lamodFile, int32_t saveMode, int32_t saveForm) {
    note_call(__func__, lamodFile, saveMode, saveForm);
    const char *fn = __func__;
    auto save = [&]() -> int32_t {
        if (!lamodFile) return fail(fn, "no file name", 3);
        if (saveMode != 0 && saveMode != 1) return fail(fn, "saveMode must be 0 or 1", 3);
        if (saveForm != 0) return fail(fn, "only saveForm 0 (text) is implemented", 3);
        std::string text;
        for (const Sensor &s : g_in.sensors)
            text += "SENSOR " + std::to_string(s.num) + " " + num(s.lat) + " " + num(s.lon) + " " + num(s.height) +
                    " " + num(s.minEl) + "\n";
        for (const Satellite &s : g_in.satellites)
            text += "SATELLITE " + std::to_string(s.num) + " " + num(s.alt) + " " + num(s.incl) + " " + num(s.node) +
                    " " + num(s.argLat) + " " + num(s.epoch) + "\n";
        text += card_1p(g_in.p) + "\n";
        const std::string why = write_file(bounded(lamodFile), saveMode == 1, text);
        return why.empty() ? 0 : fail(fn, why, 1);
    };
    const int32_t code = save();
    return forced_result(__func__, code);
}

STANDIN_API void LamodGetNumOfSensSats(int32_t *numSens, int32_t *numSats) {
    note_call(__func__, numSens, numSats);
    if (numSens) *numSens = static_cast<int32_t>(g_in.sensors.size());
    if (numSats) *numSats = static_cast<int32_t>(g_in.satellites.size());
}

// As many numbers as LamodGetNumOfSensSats reports, in load order.
STANDIN_API void LamodGetSenNums(int32_t *senNums) {
    note_call(__func__, senNums);
    if (senNums)
        for (size_t i = 0; i < g_in.sensors.size(); ++i) senNums[i] = g_in.sensors[i].num;
}

STANDIN_API void LamodGetSatNums(int32_t *satNums) {
    note_call(__func__, satNums);
    if (satNums)
        for (size_t i = 0; i < g_in.satellites.size(); ++i) satNums[i] = g_in.satellites[i].num;
}

STANDIN_API void LamodGet1pCard(char *lamod1PCard) {
    note_call(__func__, buf(lamod1PCard, 512, "lamod1PCard"));
    put_text(lamod1PCard, 512, card_1p(g_in.p));
}

STANDIN_API void LamodGet1pAll(int32_t *timeFlg, double *startTime, double *stopTime, double *interval,
                               int32_t *prtOpt, int32_t *punchObs, int32_t *visFlg, int32_t *stepMode,
                               char *schedMode, int32_t *diagMode, double *solAspAngle) {
    note_call(__func__, timeFlg, startTime, stopTime, interval, prtOpt, punchObs, visFlg, stepMode, schedMode, diagMode,
            solAspAngle);
    const OneP &p = g_in.p;
    if (timeFlg) *timeFlg = p.timeFlg;
    if (startTime) *startTime = p.startTime;
    if (stopTime) *stopTime = p.stopTime;
    if (interval) *interval = p.interval;
    if (prtOpt) *prtOpt = p.prtOpt;
    if (punchObs) *punchObs = p.punchObs;
    if (visFlg) *visFlg = p.visFlg;
    if (stepMode) *stepMode = p.stepMode;
    if (schedMode) *schedMode = p.schedMode;
    if (diagMode) *diagMode = p.diagMode;
    if (solAspAngle) *solAspAngle = p.solAspAngle;
}

STANDIN_API void LamodSet1pAll(int32_t timeFlg, double startTime, double stopTime, double interval, int32_t prtOpt,
                               int32_t punchObs, int32_t visFlg, int32_t stepMode, char schedMode, int32_t diagMode,
                               double solAspAngle) {
    note_call(__func__, timeFlg, startTime, stopTime, interval, prtOpt, punchObs, visFlg, stepMode, schedMode, diagMode,
            solAspAngle);
    g_in.p = OneP{timeFlg, startTime, stopTime, interval, prtOpt, punchObs, visFlg, stepMode, schedMode, diagMode,
                  solAspAngle};
}

// Fields 1 to 11 in the order of LamodGet1pAll; another field writes nothing.
STANDIN_API void LamodGet1pField(int32_t xf_1P, char *retVal) {
    note_call(__func__, xf_1P, buf(retVal, 512, "retVal"));
    std::string text;
    if (!get_1p_field(g_in.p, xf_1P, text)) return error(__func__, "unknown 1P field " + std::to_string(xf_1P));
    put_text(retVal, 512, text);
}

// A value that does not read keeps the field as it was.
STANDIN_API void LamodSet1pField(int32_t xf_1P, const char *valueStr) {
    note_call(__func__, xf_1P, valueStr);
    if (!valueStr) return error(__func__, "no value");
    const std::vector<std::string> t = tokens(bounded(valueStr));
    OneP p = g_in.p;
    if (t.size() != 1 || !set_1p_field(p, xf_1P, t[0]))
        return error(__func__, "cannot set 1P field " + std::to_string(xf_1P));
    g_in.p = p;
}

STANDIN_API void LamodGet3pAll(int32_t *viewOption, int32_t *senNums) { act(__func__, viewOption, out(senNums, 3)); }
STANDIN_API void LamodSet3pAll(int32_t viewOption, const int32_t *senNums) { act(__func__, viewOption, in(senNums, 3)); }

STANDIN_API void LamodGetObsFileName(char *obsFile) {
    note_call(__func__, buf(obsFile, 512, "obsFile"));
    put_text(obsFile, 512, g_obsFile);
}

STANDIN_API void LamodSetObsFileName(const char *obsFile) {
    note_call(__func__, obsFile);
    if (!obsFile) return error(__func__, "no file name");
    g_obsFile = bounded(obsFile);
}

STANDIN_API int32_t LamodSenSatVisible(int32_t senKey, int64_t satKey) {
    note_call(__func__, senKey, satKey);
    const Sensor *sen = find_sensor(senKey);
    const Satellite *sat = find_satellite(satKey);
    if (!sen || !sat)
        error(__func__, !sen ? "unknown sensor " + std::to_string(senKey) : "unknown satellite " + std::to_string(satKey));
    return forced_result(__func__, sen && sat && ever_visible(*sen, *sat) ? 1 : 0);
}

// -1 unknown sensor, -2 unknown satellite, 0 never visible, else a new pair
// key; the pair keeps the 1P span, interval, step mode and visibility flag.
STANDIN_API int64_t LamodInitSenSat(int32_t senKey, int64_t satKey) {
    note_call(__func__, senKey, satKey);
    const char *fn = __func__;
    auto pair = [&]() -> int64_t {
        const Sensor *sen = find_sensor(senKey);
        if (!sen) return fail(fn, "unknown sensor " + std::to_string(senKey), int64_t{-1});
        const Satellite *sat = find_satellite(satKey);
        if (!sat) return fail(fn, "unknown satellite " + std::to_string(satKey), int64_t{-2});
        if (!ever_visible(*sen, *sat))
            return fail(fn, "satellite " + std::to_string(satKey) + " never visible to sensor " +
                                      std::to_string(senKey), int64_t{0});
        const OneP &p = g_in.p;
        // timeFlg 0: minutes from the satellite's epoch, else days since 1950.
        const double start = p.timeFlg == 0 ? sat->epoch + p.startTime / 1440.0 : p.startTime;
        const double stop = p.timeFlg == 0 ? sat->epoch + p.stopTime / 1440.0 : p.stopTime;
        Pair pr{*sen, *sat, p.stepMode, p.visFlg, start, stop, p.interval};
        const int64_t key = g_nextKey++;
        g_pairs.emplace(key, pr);
        return key;
    };
    const int64_t key = pair();
    return forced_result(__func__, key);
}

STANDIN_API int32_t LamodGetSenSatDataAll(int64_t senSatKey, int32_t *stepMode, int32_t *visPassOnly,
                                          double *startDs50TAI, double *stopDs50TAI, double *interval,
                                          double *period) {
    const KeyKind k = pair_kind(senSatKey);
    if (k == KeyKind::generic)
        return run(__func__, 0, senSatKey, stepMode, visPassOnly, startDs50TAI, stopDs50TAI, interval, period);
    note_call(__func__, senSatKey, stepMode, visPassOnly, startDs50TAI, stopDs50TAI, interval, period);
    if (k == KeyKind::gone) return forced_result(__func__, fail(__func__, "pair not loaded", 4));
    const Pair &p = g_pairs.at(senSatKey);
    if (stepMode) *stepMode = p.stepMode;
    if (visPassOnly) *visPassOnly = p.visFlg;
    if (startDs50TAI) *startDs50TAI = p.start;
    if (stopDs50TAI) *stopDs50TAI = p.stop;
    if (interval) *interval = p.interval;
    if (period) *period = period_minutes(p.sat);
    return forced_result(__func__, 0);
}

// Fields 1 to 6 in the order of LamodGetSenSatDataAll.
STANDIN_API int32_t LamodGetSenSatDataField(int64_t senSatKey, int32_t xf_SenSat, char *retVal) {
    const KeyKind k = pair_kind(senSatKey);
    if (k == KeyKind::generic) return run(__func__, 0, senSatKey, xf_SenSat, buf(retVal, 512, "retVal"));
    note_call(__func__, senSatKey, xf_SenSat, buf(retVal, 512, "retVal"));
    if (k == KeyKind::gone) return forced_result(__func__, fail(__func__, "pair not loaded", 4));
    const Pair &p = g_pairs.at(senSatKey);
    std::string text;
    switch (xf_SenSat) {
    case 1: text = std::to_string(p.stepMode); break;
    case 2: text = std::to_string(p.visFlg); break;
    case 3: text = num(p.start); break;
    case 4: text = num(p.stop); break;
    case 5: text = num(p.interval); break;
    case 6: text = num(period_minutes(p.sat)); break;
    default: return forced_result(__func__, fail(__func__, "unknown pair field " + std::to_string(xf_SenSat), 3));
    }
    put_text(retVal, 512, text);
    return forced_result(__func__, 0);
}

// The count handed out here bounds the rows LamodGetRiseCulmSetTimes writes
// next: for a pair, the last count for that pair; for other keys, the last
// count of any key.
STANDIN_API int32_t LamodGetNumPasses(int64_t senSatKey) {
    const KeyKind k = pair_kind(senSatKey);
    int32_t n = 2;
    if (k == KeyKind::generic) {
        n = run(__func__, n, senSatKey);
    } else {
        note_call(__func__, senSatKey);
        if (k == KeyKind::gone) {
            n = forced_result(__func__, fail(__func__, "pair not loaded", -1));
        } else {
            Pair &p = g_pairs.at(senSatKey);
            n = forced_result(__func__, p.stepMode != 0 ? 0 : static_cast<int32_t>(passes(p).size()));
            p.announced = n;
        }
    }
    remember("LamodGetNumPasses", n);
    return n;
}

STANDIN_API int32_t LamodGetRiseCulmSetTimes(int64_t senSatKey, double *rcsTimes) {
    const KeyKind k = pair_kind(senSatKey);
    if (k == KeyKind::generic)
        return run(__func__, 0, senSatKey, out(rcsTimes, 3 * recall("LamodGetNumPasses", 2)));
    note_call(__func__, senSatKey, rcsTimes);
    if (k == KeyKind::gone) return forced_result(__func__, fail(__func__, "pair not loaded", 4));
    const Pair &p = g_pairs.at(senSatKey);
    const std::vector<Pass> all = p.stepMode != 0 ? std::vector<Pass>() : passes(p);
    const size_t rows = std::min(all.size(), static_cast<size_t>(std::max(p.announced, 0)));
    if (rcsTimes)
        for (size_t i = 0; i < rows; ++i) {
            rcsTimes[3 * i] = all[i].rise;
            rcsTimes[3 * i + 1] = all[i].culm;
            rcsTimes[3 * i + 2] = all[i].set;
        }
    return forced_result(__func__, 0);
}

// look: time_utc, time_mse, el, az, range, range rate; each state: position,
// velocity, latitude, longitude, height.  look_code 0 at or above the
// sensor's minimum elevation, 1 below the horizon, 2 in between, kNoLook when
// there is no look to compute (code 3).
STANDIN_API int32_t LamodComputeLookAngle(int64_t senSatKey, double currDs50TAI, int32_t *lookCode, double *look,
                                          double *senElts, double *satElts) {
    const KeyKind k = pair_kind(senSatKey);
    if (k == KeyKind::generic)
        return run(__func__, 0, senSatKey, currDs50TAI, lookCode, out(look, 6), out(senElts, 9), out(satElts, 9));
    note_call(__func__, senSatKey, currDs50TAI, lookCode, out(look, 6), out(senElts, 9), out(satElts, 9));
    if (k == KeyKind::gone) return forced_result(__func__, fail(__func__, "pair not loaded", 4));
    Pair &p = g_pairs.at(senSatKey);
    const State sat = satellite_at(p.sat, currDs50TAI);
    const Topo t = topo(p.sen, sat);
    // A time that is not finite, or too far from the epoch for the orbit to be
    // placed, gives no look; the look values and states are left as they were.
    if (!std::isfinite(currDs50TAI) || !std::isfinite(t.el)) {
        if (lookCode) *lookCode = kNoLook;
        return forced_result(__func__, fail(__func__, "no look at time " + num(currDs50TAI), 3));
    }
    if (lookCode) *lookCode = t.el >= p.sen.minEl ? 0 : t.el < 0.0 ? 1 : 2;
    if (look) {
        const double values[6] = {currDs50TAI, (currDs50TAI - p.sat.epoch) * 1440.0, t.el, t.az, t.rng, t.rate};
        std::copy(values, values + 6, look);
    }
    if (senElts) {
        const Vec r = sensor_position(p.sen);
        const double values[9] = {r.x, r.y, r.z, 0.0, 0.0, 0.0, p.sen.lat, p.sen.lon, p.sen.height};
        std::copy(values, values + 9, senElts);
    }
    if (satElts) {
        const double rr = norm(sat.r);
        const double values[9] = {sat.r.x, sat.r.y, sat.r.z, sat.v.x, sat.v.y, sat.v.z,
                                  std::asin(sat.r.z / rr) / kDeg, std::atan2(sat.r.y, sat.r.x) / kDeg, rr - kRadius};
        std::copy(values, values + 9, satElts);
    }
    p.hasLook = true;
    p.look = LookData{currDs50TAI, t.el, t.az, t.rng};
    return forced_result(__func__, 0);
}

STANDIN_API int32_t LamodGetOrbSenViewdata(int64_t senSatKey, double *sunUV, double *moonUV, double *angles,
                                           int32_t *boresight1, int32_t *boresight2, double *offBoresight) {
    return run(__func__, 0, senSatKey, out(sunUV, 3), out(moonUV, 3), out(angles, 5), boresight1, boresight2,
               out(offBoresight, 4));
}

STANDIN_API void LamodGetViewDataField(int64_t senSatKey, int32_t xf_View, double *retVal) {
    act(__func__, senSatKey, xf_View, retVal);
}

// Right ascension in [0, 360) and declination, degrees, with their
// sexagesimal parts; every part of the declination carries its sign.
STANDIN_API void LamodCompRaDec(const double *xlPos, double *rasc, double *decl, int32_t *raHr, int32_t *raMin,
                                double *raSec, int32_t *decDeg, int32_t *decMin, double *decSec) {
    note_call(__func__, in(xlPos, 3), rasc, decl, raHr, raMin, raSec, decDeg, decMin, decSec);
    if (!xlPos) return error(__func__, "no vector");
    if (!std::isfinite(xlPos[0]) || !std::isfinite(xlPos[1]) || !std::isfinite(xlPos[2])) {
        // No angle to convert: NaN angles and zero whole parts, never a NaN cast to int.
        const double nan = std::nan("");
        for (double *d : {rasc, decl, raSec, decSec})
            if (d) *d = nan;
        for (int32_t *i : {raHr, raMin, decDeg, decMin})
            if (i) *i = 0;
        return error(__func__, "xlPos is not finite");
    }
    double ra = std::atan2(xlPos[1], xlPos[0]) / kDeg;
    if (ra < 0.0) ra += 360.0;
    if (ra >= 360.0) ra -= 360.0;
    const double dec = std::atan2(xlPos[2], std::hypot(xlPos[0], xlPos[1])) / kDeg;
    const double hours = ra / 15.0, h = std::floor(hours), m = std::floor((hours - h) * 60.0);
    const double sign = dec < 0.0 ? -1.0 : 1.0, d = std::fabs(dec);
    const double dd = std::floor(d), dm = std::floor((d - dd) * 60.0);
    if (rasc) *rasc = ra;
    if (decl) *decl = dec;
    if (raHr) *raHr = static_cast<int32_t>(h);
    if (raMin) *raMin = static_cast<int32_t>(m);
    if (raSec) *raSec = ((hours - h) * 60.0 - m) * 60.0;
    if (decDeg) *decDeg = static_cast<int32_t>(sign * dd);
    if (decMin) *decMin = static_cast<int32_t>(sign * dm);
    if (decSec) *decSec = sign * (((d - dd) * 60.0 - dm) * 60.0);
}

// From the pair's last look: punchObs 1 and 3 give one line, 2 gives two;
// each line begins with the classification byte.
STANDIN_API int32_t LamodGenObs(int64_t senSatKey, int32_t punchObs, char obsClass, char *obsLine1, char *obsLine2,
                                int32_t *numLines) {
    const KeyKind k = pair_kind(senSatKey);
    if (k == KeyKind::generic)
        return run(__func__, 0, senSatKey, punchObs, obsClass, buf(obsLine1, 512, "obsLine1"),
                   buf(obsLine2, 512, "obsLine2"), numLines);
    note_call(__func__, senSatKey, punchObs, obsClass, buf(obsLine1, 512, "obsLine1"), buf(obsLine2, 512, "obsLine2"),
            numLines);
    if (k == KeyKind::gone) return forced_result(__func__, fail(__func__, "pair not loaded", 4));
    const Pair &p = g_pairs.at(senSatKey);
    if (!p.hasLook) return forced_result(__func__, fail(__func__, "no look angle computed for the pair", 5));
    if (punchObs < 1 || punchObs > 3)
        return forced_result(__func__, fail(__func__, "punchObs must be 1, 2 or 3", 3));
    const std::string c(1, obsClass);
    char who[64], when[32], where[96];
    std::snprintf(who, sizeof who, "%d %d", p.sen.num, p.sat.num);
    std::snprintf(when, sizeof when, "%.8f", p.look.time);
    std::snprintf(where, sizeof where, "%.4f %.4f %.3f", p.look.el, p.look.az, p.look.rng);
    std::string one, two;
    if (punchObs == 2) {
        one = c + " TTY1 " + who + " " + when;
        two = c + " TTY2 " + where;
    } else {
        one = c + (punchObs == 1 ? " B3 " : " SPT ") + who + " " + when + " " + where;
    }
    put_text(obsLine1, 512, one);
    put_text(obsLine2, 512, two);
    if (numLines) *numLines = punchObs == 2 ? 2 : 1;
    return forced_result(__func__, 0);
}

STANDIN_API int32_t LamodRemoveSenSat(int64_t senSatKey) {
    const KeyKind k = pair_kind(senSatKey);
    if (k == KeyKind::generic) return run(__func__, 0, senSatKey);
    note_call(__func__, senSatKey);
    if (k == KeyKind::gone) return forced_result(__func__, fail(__func__, "pair not loaded", 4));
    g_pairs.erase(senSatKey);
    return forced_result(__func__, 0);
}

STANDIN_API int32_t LamodRemoveAllSenSats(void) {
    note_call(__func__);
    g_pairs.clear();
    return forced_result(__func__, 0);
}

// The 1P settings and the observation file name back to their defaults.
STANDIN_API void LamodReset(void) {
    note_call(__func__);
    g_in.p = OneP();
    g_obsFile.clear();
}
