// Stand-in for the observation-operations library file: the IOMOD parameters
// with a card and a file of our own, and initial orbits and tracks computed
// from the observations that the observation file holds (the core's set).
// Times are days since 1950 UTC, positions km, velocities km/s.
#include "files.hpp"
#include "observations.hpp"
#include "standin.hpp"
#include "text.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

using namespace standin;

namespace {

const size_t kWidth = 512;   // file names, cards, field values

void fail(const char *fn, const std::string &why) { set_last_error(std::string(fn) + ": " + why); }

int32_t fail(const char *fn, int32_t code, const std::string &why) {
    fail(fn, why);
    return code;
}

// ------------------------------------------------------------ IOMOD

struct Iomod {
    int32_t printIOHG = 0, useFirst3Obs = 0, satNum = 0, sortOrder = 0;
    std::string satName;   // up to 8 bytes as given
    int32_t runDC = 0, runRotas = 0;
    double extArr[128] = {};
};

Iomod g_ip;

const int kNameWidth = 8;

// IP <printIOHG> <useFirst3Obs> <satNum> <sortOrder> <n>:<satName> <runDC> <runRotas>
// where n is the designator's length, so it may hold any character.
std::string ip_card(const Iomod &p) {
    std::string s = "IP";
    for (int32_t v : {p.printIOHG, p.useFirst3Obs, p.satNum, p.sortOrder}) s += ' ' + num(v);
    s += ' ' + std::to_string(p.satName.size()) + ':' + p.satName;
    for (int32_t v : {p.runDC, p.runRotas}) s += ' ' + num(v);
    return s;
}

// Reads the seven values of an IP line (blanks may follow it); `p` changes
// only when the whole line reads.
bool parse_ip(std::string_view line, Iomod &p) {
    size_t end = line.size();
    while (end > 0 && line[end - 1] == ' ') --end;
    Cursor c(line.substr(0, end));
    Iomod r = p;
    char digit = 0;
    bool ok = c.literal("IP") && c.next(r.printIOHG) && c.next(r.useFirst3Obs) && c.next(r.satNum) &&
              c.next(r.sortOrder) && c.blank() && c.character(digit) && digit >= '0' && digit <= '8' &&
              c.literal(":");
    r.satName.clear();
    for (int k = 0; ok && k < digit - '0'; ++k) {
        char ch = 0;
        ok = c.character(ch);
        if (ok) r.satName += ch;
    }
    ok = ok && c.next(r.runDC) && c.next(r.runRotas) && c.at_end();
    if (ok) p = r;
    return ok;
}

int32_t *ip_number(Iomod &p, int32_t xf) {
    switch (xf) {
    case 1: return &p.printIOHG;
    case 2: return &p.useFirst3Obs;
    case 3: return &p.satNum;
    case 4: return &p.sortOrder;
    case 6: return &p.runDC;
    case 7: return &p.runRotas;
    default: return nullptr;
    }
}

// ---------------------------------------------------- initial orbits

// Codes of the state and track exports.
enum : int32_t {
    kOk = 0,
    kNotLoaded = 1,   // a key is not loaded
    kWrongType = 2,   // a type that Two-Ob does not take
    kSameTime = 3,    // two observations at one time
    kTooFew = 4,      // fewer than three observations
    kOutside = 5,     // an index outside the list
};

const double kSecondsPerDay = 86400.0;

struct Orbit {
    double t = 0;
    double r[3] = {0, 0, 0};
    double v[3] = {0, 0, 0};
};

int32_t find_all(const char *fn, const int64_t *keys, int n, const Observation **obs) {
    if (!keys) return fail(fn, kNotLoaded, "no keys");
    for (int i = 0; i < n; ++i)
        if (!(obs[i] = observations().find(keys[i])))
            return fail(fn, kNotLoaded, "observation " + std::to_string(keys[i]) + " is not loaded");
    return kOk;
}

// Puts the observations in time order (ties as given, NaN last) and refuses
// two at one time.
int32_t time_order(const char *fn, const Observation **obs, int n) {
    auto before = [](const Observation *a, const Observation *b) {
        return !std::isnan(a->time) && (std::isnan(b->time) || a->time < b->time);
    };
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && before(obs[j], obs[j - 1]); --j) std::swap(obs[j], obs[j - 1]);
    for (int i = 1; i < n; ++i)
        if (obs[i]->time == obs[i - 1]->time) return fail(fn, kSameTime, "two observations at one time");
    return kOk;
}

// Time and position of the middle observation, velocity from the outer two.
int32_t three_obs(const char *fn, const int64_t *keys, Orbit &orbit) {
    const Observation *o[3];
    if (int32_t code = find_all(fn, keys, 3, o)) return code;
    if (int32_t code = time_order(fn, o, 3)) return code;
    const double dt = (o[2]->time - o[0]->time) * kSecondsPerDay;
    orbit.t = o[1]->time;
    for (int k = 0; k < 3; ++k) {
        orbit.r[k] = o[1]->pos[k];
        orbit.v[k] = (o[2]->pos[k] - o[0]->pos[k]) / dt;
    }
    return kOk;
}

bool two_ob_type(char obsType) { return obsType && std::strchr("234PV", obsType); }

// Time and position of the first observation, velocity from both.
int32_t two_obs(const char *fn, const int64_t *keys, Orbit &orbit) {
    const Observation *o[2];
    if (int32_t code = find_all(fn, keys, 2, o)) return code;
    for (const Observation *x : o)
        if (!two_ob_type(x->obsType))
            return fail(fn, kWrongType, "Two-Ob takes observation types 2, 3, 4, P and V only");
    if (int32_t code = time_order(fn, o, 2)) return code;
    const double dt = (o[1]->time - o[0]->time) * kSecondsPerDay;
    orbit.t = o[0]->time;
    for (int k = 0; k < 3; ++k) {
        orbit.r[k] = o[0]->pos[k];
        orbit.v[k] = (o[1]->pos[k] - o[0]->pos[k]) / dt;
    }
    return kOk;
}

void put_orbit(const Orbit &orbit, double *timeDs50UTC, double *pos, double *vel) {
    if (timeDs50UTC) *timeDs50UTC = orbit.t;
    if (pos) std::memcpy(pos, orbit.r, sizeof orbit.r);
    if (vel) std::memcpy(vel, orbit.v, sizeof orbit.v);
}

// Three of the m keys: the first three when useFirst3Obs is 1, else the
// first, the middle and the last.  They are written to `picked3` (when not
// null) before the orbit is computed from them.
int32_t orbit_from_many(const char *fn, const int64_t *keys, int32_t m, Orbit &orbit, int64_t *picked3) {
    if (m < 3) return fail(fn, kTooFew, "fewer than three observations");
    if (!keys) return fail(fn, kNotLoaded, "no keys");
    const int32_t at[3] = {0, g_ip.useFirst3Obs == 1 ? 1 : m / 2, g_ip.useFirst3Obs == 1 ? 2 : m - 1};
    const int64_t picked[3] = {keys[at[0]], keys[at[1]], keys[at[2]]};
    if (picked3) std::memcpy(picked3, picked, sizeof picked);
    return three_obs(fn, picked, orbit);
}

// Two observations at most this far apart belong to one track.
const double kTrackGapDays = 30.0 / 1440.0;

} // namespace

// ================================================================ exports

STANDIN_API int32_t ObsOpsInit(int64_t apPtr) {
    note_call(__func__, apPtr);
    g_ip = Iomod();
    return forced_result(__func__, kOk);
}

STANDIN_API void ObsOpsGetInfo(char *infoStr) {
    note_call(__func__, buf(infoStr, 128, "infoStr"));
    if (!infoStr) return fail(__func__, "no output buffer");
    write_text(infoStr, 128, "korvane stand-in ObsOps 1.0 (test fixture)", ' ');
}

// Reads the last IP line of the file; other lines are passed over.
// Codes: 1 no file name, the file cannot be opened or read, or it holds no
// IP line.
STANDIN_API int32_t IomodLoadFile(const char *iomodInputFile) {
    note_call(__func__, iomodInputFile);
    if (!iomodInputFile) return forced_result(__func__, fail(__func__, 1, "no file name"));
    const std::string path(bounded(iomodInputFile, kWidth));
    LineReader in(path);
    Iomod p = g_ip;
    std::string line;
    bool found = false;
    while (in.next(line))
        if (line.size() <= kWidth && parse_ip(line, p)) found = true;
    int32_t code = 0;
    if (in.error() != LineReader::kNone)
        code = fail(__func__, 1, in.why());
    else if (!found)
        code = fail(__func__, 1, "no IP line in \"" + path + "\"");
    else
        g_ip = p;
    return forced_result(__func__, code);
}

// Writes the IP line.  Codes: 1 the file cannot be opened or written,
// 2 saveForm other than 0 (text), 3 no file name or saveMode other than
// 0 (create) / 1 (append).
STANDIN_API int32_t IomodSaveFile(const char *iomodFile, int32_t saveMode, int32_t saveForm) {
    note_call(__func__, iomodFile, saveMode, saveForm);
    return forced_result(__func__, save_text(__func__, iomodFile, kWidth, saveMode, saveForm, ip_card(g_ip) + "\n"));
}

STANDIN_API void IomodGetIpCard(char *iomodIPCard) {
    note_call(__func__, buf(iomodIPCard, 512, "iomodIPCard"));
    if (!iomodIPCard) return fail(__func__, "no output buffer");
    write_text(iomodIPCard, 512, ip_card(g_ip), ' ');
}

STANDIN_API void IomodGetIpAll(int32_t *printIOHG, int32_t *useFirst3Obs, int32_t *satNum, int32_t *sortOrder,
                               char *satName, int32_t *runDC, int32_t *runRotas, double *extArr) {
    note_call(__func__, printIOHG, useFirst3Obs, satNum, sortOrder, buf(satName, 8, "satName"), runDC, runRotas,
              out(extArr, 128));
    const Iomod &p = g_ip;
    if (printIOHG) *printIOHG = p.printIOHG;
    if (useFirst3Obs) *useFirst3Obs = p.useFirst3Obs;
    if (satNum) *satNum = p.satNum;
    if (sortOrder) *sortOrder = p.sortOrder;
    write_text(satName, kNameWidth, p.satName, '\0');
    if (runDC) *runDC = p.runDC;
    if (runRotas) *runRotas = p.runRotas;
    if (extArr) std::memcpy(extArr, p.extArr, sizeof p.extArr);
}

// Without satName or extArr nothing changes.
STANDIN_API void IomodSetIpAll(int32_t printIOHG, int32_t useFirst3Obs, int32_t satNum, int32_t sortOrder,
                               const char *satName, int32_t runDC, int32_t runRotas, const double *extArr) {
    note_call(__func__, printIOHG, useFirst3Obs, satNum, sortOrder, satName, runDC, runRotas, in(extArr, 128));
    if (!satName || !extArr) return fail(__func__, "satName and extArr are needed");
    Iomod p;
    p.printIOHG = printIOHG;
    p.useFirst3Obs = useFirst3Obs;
    p.satNum = satNum;
    p.sortOrder = sortOrder;
    p.satName = std::string(bounded(satName, kNameWidth));
    p.runDC = runDC;
    p.runRotas = runRotas;
    std::memcpy(p.extArr, extArr, sizeof p.extArr);
    g_ip = p;
}

// xf_IP 1 to 7: printIOHG, useFirst3Obs, satNum, sortOrder, satName, runDC,
// runRotas.  The value is written with a zero tail; an unknown number leaves
// the buffer alone.
STANDIN_API void IomodGetIpField(int32_t xf_IP, char *retVal) {
    note_call(__func__, xf_IP, buf(retVal, 512, "retVal"));
    const int32_t *n = ip_number(g_ip, xf_IP);
    if (!n && xf_IP != 5) return fail(__func__, "unknown field number " + std::to_string(xf_IP));
    if (!retVal) return fail(__func__, "no output buffer");
    write_text(retVal, 512, n ? num(*n) : g_ip.satName, '\0');
}

// An unknown number or a value that does not read changes nothing.
STANDIN_API void IomodSetIpField(int32_t xf_IP, const char *valueStr) {
    note_call(__func__, xf_IP, valueStr);
    int32_t *n = ip_number(g_ip, xf_IP);
    if (!n && xf_IP != 5) return fail(__func__, "unknown field number " + std::to_string(xf_IP));
    if (!valueStr) return fail(__func__, "no value");
    if (!n) g_ip.satName = std::string(bounded(valueStr, kNameWidth));
    else if (!parse_number(trim_blanks(bounded(valueStr, kWidth)), *n))
        fail(__func__, "unreadable value for field " + std::to_string(xf_IP));
}

// The outputs keep what they held when the computation fails.
STANDIN_API int32_t ManyObsToPosVel(const int64_t *obsKeyArr, int32_t arrSize, double *timeDs50UTC, double *pos,
                                    double *vel, int64_t *arr3ObsKeys) {
    note_call(__func__, in(obsKeyArr, arrSize), arrSize, timeDs50UTC, out(pos, 3), out(vel, 3), out(arr3ObsKeys, 3));
    Orbit orbit;
    const int32_t code = orbit_from_many(__func__, obsKeyArr, arrSize, orbit, arr3ObsKeys);
    if (code == kOk) put_orbit(orbit, timeDs50UTC, pos, vel);
    return forced_result(__func__, code);
}

STANDIN_API int32_t ThreeObsToPosVel(const int64_t *arr3ObsKeys, double *timeDs50UTC, double *pos, double *vel) {
    note_call(__func__, in(arr3ObsKeys, 3), timeDs50UTC, out(pos, 3), out(vel, 3));
    Orbit orbit;
    const int32_t code = three_obs(__func__, arr3ObsKeys, orbit);
    if (code == kOk) put_orbit(orbit, timeDs50UTC, pos, vel);
    return forced_result(__func__, code);
}

STANDIN_API int32_t TwoObsToPosVel(const int64_t *arr2ObsKeys, double *timeDs50UTC, double *pos, double *vel) {
    note_call(__func__, in(arr2ObsKeys, 2), timeDs50UTC, out(pos, 3), out(vel, 3));
    Orbit orbit;
    const int32_t code = two_obs(__func__, arr2ObsKeys, orbit);
    if (code == kOk) put_orbit(orbit, timeDs50UTC, pos, vel);
    return forced_result(__func__, code);
}

// The track from startIdx on: following keys (below arrSize) of the same
// sensor, satellite and type, each at most 30 minutes after the one before.
STANDIN_API int32_t FindTrack(const int64_t *obsKeyArr, int32_t arrSize, int32_t startIdx, int32_t *trackLength) {
    note_call(__func__, in(obsKeyArr, arrSize), arrSize, startIdx, trackLength);
    const char *fn = __func__;
    auto find = [&]() -> int32_t {
        if (startIdx < 0 || startIdx >= arrSize) return fail(fn, kOutside, "startIdx outside the list");
        const Observation *first;
        if (int32_t code = find_all(fn, obsKeyArr + startIdx, 1, &first)) return code;
        const Observation *prev = first;
        int32_t n = 1;
        for (int32_t j = startIdx + 1; j < arrSize; ++j) {
            const Observation *o;
            if (int32_t code = find_all(fn, obsKeyArr + j, 1, &o)) return code;
            const double gap = o->time - prev->time;
            if (o->senNum != first->senNum || o->satNum != first->satNum || o->obsType != first->obsType ||
                !(gap >= 0.0 && gap <= kTrackGapDays + 1e-9))
                break;
            prev = o;
            ++n;
        }
        if (trackLength) *trackLength = n;
        return kOk;
    };
    return forced_result(__func__, find());
}

// As ManyObsToPosVel over the trackLength keys from trackStartIdx on.
STANDIN_API int32_t ATrackToPosVel(const int64_t *obsKeys, int32_t trackStartIdx, int32_t trackLength,
                                   double *timeDs50UTC, double *pos, double *vel, int64_t *trackObsKeys) {
    note_call(__func__, in(obsKeys, trackLength, trackStartIdx), trackStartIdx, trackLength, timeDs50UTC, out(pos, 3),
              out(vel, 3), out(trackObsKeys, 3));
    Orbit orbit;
    int32_t code;
    if (trackStartIdx < 0) code = fail(__func__, kOutside, "trackStartIdx outside the list");
    else code = orbit_from_many(__func__, obsKeys ? obsKeys + trackStartIdx : nullptr, trackLength, orbit, trackObsKeys);
    if (code == kOk) put_orbit(orbit, timeDs50UTC, pos, vel);
    return forced_result(__func__, code);
}
