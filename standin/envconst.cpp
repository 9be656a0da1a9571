// Stand-in EnvConst library file: the FK and GEO settings, the constants of
// each model, the FK data block that TimeFunc's ThetaGrnwch reads by address,
// and a small settings file ("FK=5", "GEO=84" lines).
#include "files.hpp"
#include "standin.hpp"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The FK data block handed out by EnvGetFkPtr.
// Keep in step with timefunc.cpp: the two files only share the address.
struct StandinFkData {
    int32_t fkIdx;   // 4 or 5
    double c1;       // rad/day beyond one turn per day
    double c1dot;    // rad/day^2
    double thgr70;   // rad, Greenwich angle at 1970 Jan 1 00:00 UT1
};

namespace {

void fail(const char *fn, const std::string &why) {
    standin::set_last_error(std::string(fn) + ": " + why);
}

// ------------------------------------------------------------ FK models

const double kC1 = 1.72027916940703639e-2;
const double kThgr70 = 1.7321343856509374;
const double kC1DotFK5 = 5.07551419432269442e-15;
const double kC1DotFK4 = 0.0;   // the older catalogue has no quadratic term

StandinFkData fk_model(int32_t idx) {
    return StandinFkData{idx, kC1, idx == 4 ? kC1DotFK4 : kC1DotFK5, kThgr70};
}

// ----------------------------------------------------------- GEO models

// Index of each constant EnvGetGeoConst serves.
enum GeoCon {
    XF_GEOCON_FF = 1,      // flattening
    XF_GEOCON_J2 = 2,
    XF_GEOCON_J3 = 3,
    XF_GEOCON_J4 = 4,
    XF_GEOCON_KE = 5,      // sqrt(mu), earth radii^1.5 per minute
    XF_GEOCON_KMPER = 6,   // equatorial radius, km
    XF_GEOCON_RPTIM = 7,   // earth rotation, rad/min
    XF_GEOCON_CK2 = 8,     // J2 / 2
    XF_GEOCON_CK4 = 9,     // -3/8 J4
    XF_GEOCON_MU = 10,     // gravitational parameter, km^3/s^2
    XF_GEOCON_OMEGA = 11,  // earth rotation, rad/s
};

struct GeoModel {
    int32_t idx;
    const char *name;   // six characters
    double radiusKm, mu, invFlattening, j2, j3, j4, omega;
};

const GeoModel kGeo[] = {
    {72, "WGS-72", 6378.135, 398600.8, 298.26, 1.082616e-3, -2.53881e-6, -1.65597e-6, 7.292115147e-5},
    {84, "WGS-84", 6378.137, 398600.5, 298.257223563, 1.08262998905e-3, -2.53215306e-6, -1.61098761e-6,
     7.292115e-5},
    {96, "EGM-96", 6378.1363, 398600.4415, 298.257, 1.0826266835e-3, -2.5326564853e-6, -1.619621591e-6,
     7.292115e-5},
};

const GeoModel *geo_by_idx(int32_t idx) {
    for (const GeoModel &g : kGeo)
        if (g.idx == idx) return &g;
    return nullptr;
}

// Names compare without regard to case or surrounding blanks.
const GeoModel *geo_by_name(const std::string &raw) {
    size_t b = 0, e = raw.size();
    while (b < e && std::isspace(static_cast<unsigned char>(raw[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(raw[e - 1]))) --e;
    const std::string s = raw.substr(b, e - b);
    for (const GeoModel &g : kGeo) {
        if (s.size() != std::strlen(g.name)) continue;
        bool same = true;
        for (size_t i = 0; same && i < s.size(); ++i)
            same = std::toupper(static_cast<unsigned char>(s[i])) == g.name[i];
        if (same) return &g;
    }
    return nullptr;
}

double geo_const(const GeoModel &g, int32_t which, bool &known) {
    known = true;
    switch (which) {
    case XF_GEOCON_FF: return 1.0 / g.invFlattening;
    case XF_GEOCON_J2: return g.j2;
    case XF_GEOCON_J3: return g.j3;
    case XF_GEOCON_J4: return g.j4;
    case XF_GEOCON_KE: return 60.0 / std::sqrt(g.radiusKm * g.radiusKm * g.radiusKm / g.mu);
    case XF_GEOCON_KMPER: return g.radiusKm;
    case XF_GEOCON_RPTIM: return g.omega * 60.0;
    case XF_GEOCON_CK2: return 0.5 * g.j2;
    case XF_GEOCON_CK4: return -0.375 * g.j4;
    case XF_GEOCON_MU: return g.mu;
    case XF_GEOCON_OMEGA: return g.omega;
    default: known = false; return 0.0;
    }
}

// ---------------------------------------------------------------- state

StandinFkData g_fk = fk_model(5);   // its address is what EnvGetFkPtr gives
const GeoModel *g_geo = geo_by_idx(72);

void set_fk(int32_t idx) { g_fk = fk_model(idx); }

// Text from outside is read up to the library's text width, no further.
const size_t kTextWidth = 512;
const size_t kLineWidth = kTextWidth;

std::string bounded(const char *text) {
    size_t n = 0;
    while (n < kTextWidth && text[n]) ++n;
    return std::string(text, n);
}

std::string trim(const std::string &raw) {
    size_t b = 0, e = raw.size();
    while (b < e && std::isspace(static_cast<unsigned char>(raw[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(raw[e - 1]))) --e;
    return raw.substr(b, e - b);
}

std::string upper(std::string s) {
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool read_int(const std::string &tok, long &v) {
    if (tok.empty()) return false;
    char *end = nullptr;
    errno = 0;
    v = std::strtol(tok.c_str(), &end, 10);
    return *end == '\0' && errno == 0;
}

} // namespace

// ================================================================ exports

// Resets the settings to WGS-72 and FK5.
STANDIN_API int32_t EnvInit(int64_t apPtr) {
    standin::Call("EnvInit").l(apPtr);
    int64_t v;
    if (standin::forced_int("EnvInit", &v)) return static_cast<int32_t>(v);
    set_fk(5);
    g_geo = geo_by_idx(72);
    return 0;
}

STANDIN_API void EnvGetInfo(char *infoStr) {
    standin::Call("EnvGetInfo").out(infoStr);
    if (!infoStr) return fail("EnvGetInfo", "no output buffer");
    standin::put_text(infoStr, 128, "korvane stand-in EnvConst 1.0 (test fixture)");
}

// Reads "FK=<4|5>" and "GEO=<72|84|96|name>" lines ('#' starts a comment);
// a setting the file leaves out keeps its value, and nothing changes unless
// the whole file reads.  Codes: 1 file not readable, 2 bad content, 3 bad
// argument.
STANDIN_API int32_t EnvLoadFile(const char *envFile) {
    standin::Call("EnvLoadFile").s(envFile);
    const char *fn = "EnvLoadFile";
    int64_t v;
    if (standin::forced_int(fn, &v)) return static_cast<int32_t>(v);
    if (!envFile) return fail(fn, "no file name"), 3;
    standin::LineReader in(envFile);
    int32_t fk = g_fk.fkIdx;
    const GeoModel *geo = g_geo;
    std::string line;
    bool bad = false;
    std::string why;
    while (!bad && in.next(line)) {
        // A line is read up to the card width; the rest of it is skipped.
        if (line.size() > kLineWidth) line.resize(kLineWidth);
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        line = trim(line);
        if (line.empty()) continue;
        const size_t eq = line.find('=');
        const std::string key = upper(trim(line.substr(0, eq)));
        const std::string val = eq == std::string::npos ? "" : trim(line.substr(eq + 1));
        long n = 0;
        if (eq == std::string::npos) {
            bad = true, why = "expected KEY=VALUE";
        } else if (key == "FK") {
            if (read_int(val, n) && (n == 4 || n == 5))
                fk = static_cast<int32_t>(n);
            else
                bad = true, why = "FK must be 4 or 5";
        } else if (key == "GEO") {
            const GeoModel *g = read_int(val, n) ? geo_by_idx(static_cast<int32_t>(n)) : geo_by_name(val);
            if (g)
                geo = g;
            else
                bad = true, why = "unknown GEO model \"" + val + "\"";
        } else {
            bad = true, why = "unknown setting \"" + key + "\"";
        }
        if (bad) why = std::string(envFile) + ":" + std::to_string(in.line_number()) + ": " + why;
    }
    if (in.error() != standin::LineReader::kNone)
        return fail(fn, in.why()), in.error() == standin::LineReader::kLongLine ? 2 : 1;
    if (bad) return fail(fn, why), 2;
    set_fk(fk);
    g_geo = geo;
    return 0;
}

// Writes "FK=.." and "GEO=.." lines.  Codes: 1 file not writable, 3 bad
// argument (saveMode other than 0 create / 1 append, saveForm other than 0).
STANDIN_API int32_t EnvSaveFile(const char *envConstFile, int32_t saveMode, int32_t saveForm) {
    standin::Call("EnvSaveFile").s(envConstFile).i(saveMode).i(saveForm);
    const char *fn = "EnvSaveFile";
    int64_t v;
    if (standin::forced_int(fn, &v)) return static_cast<int32_t>(v);
    if (!envConstFile) return fail(fn, "no file name"), 3;
    if (saveMode != 0 && saveMode != 1) return fail(fn, "saveMode must be 0 or 1"), 3;
    if (saveForm != 0) return fail(fn, "only saveForm 0 (text) is implemented"), 3;
    const std::string text = "FK=" + std::to_string(g_fk.fkIdx) + "\nGEO=" + std::to_string(g_geo->idx) + "\n";
    const std::string why = standin::write_file(envConstFile, saveMode == 1, text);
    if (!why.empty()) return fail(fn, why), 1;
    return 0;
}

STANDIN_API int32_t EnvGetFkIdx(void) {
    standin::Call("EnvGetFkIdx");
    int64_t v;
    return standin::forced_int("EnvGetFkIdx", &v) ? static_cast<int32_t>(v) : g_fk.fkIdx;
}

// An unknown catalogue keeps the current one and sets the last error.
STANDIN_API void EnvSetFkIdx(int32_t xf_FkMod) {
    standin::Call("EnvSetFkIdx").i(xf_FkMod);
    if (xf_FkMod != 4 && xf_FkMod != 5)
        return fail("EnvSetFkIdx", "unknown FK model " + std::to_string(xf_FkMod));
    set_fk(xf_FkMod);
}

STANDIN_API int32_t EnvGetGeoIdx(void) {
    standin::Call("EnvGetGeoIdx");
    int64_t v;
    return standin::forced_int("EnvGetGeoIdx", &v) ? static_cast<int32_t>(v) : g_geo->idx;
}

// An unknown model keeps the current one and sets the last error.
STANDIN_API void EnvSetGeoIdx(int32_t xf_GeoMod) {
    standin::Call("EnvSetGeoIdx").i(xf_GeoMod);
    const GeoModel *g = geo_by_idx(xf_GeoMod);
    if (!g) return fail("EnvSetGeoIdx", "unknown GEO model " + std::to_string(xf_GeoMod));
    g_geo = g;
}

#ifndef STANDIN_OMIT_EnvGetGeoStr
// Exactly six bytes, no terminator.
STANDIN_API void EnvGetGeoStr(char *geoStr) {
    standin::Call("EnvGetGeoStr").out(geoStr);
    if (!geoStr) return fail("EnvGetGeoStr", "no output buffer");
    standin::put_text(geoStr, 6, g_geo->name);
}
#endif

STANDIN_API void EnvSetGeoStr(const char *geoStr) {
    standin::Call("EnvSetGeoStr").s(geoStr);
    if (!geoStr) return fail("EnvSetGeoStr", "no GEO model name");
    const std::string name = bounded(geoStr);
    const GeoModel *g = geo_by_name(name);
    if (!g) return fail("EnvSetGeoStr", "unknown GEO model \"" + name + "\"");
    g_geo = g;
}

// An unknown index gives 0.0 and sets the last error.
STANDIN_API double EnvGetGeoConst(int32_t xf_GeoCon) {
    standin::Call("EnvGetGeoConst").i(xf_GeoCon);
    double forced;
    if (standin::forced_double("EnvGetGeoConst", &forced)) return forced;
    bool known = false;
    const double value = geo_const(*g_geo, xf_GeoCon, known);
    if (!known) fail("EnvGetGeoConst", "unknown GEO constant index " + std::to_string(xf_GeoCon));
    return value;
}

// 1 C1, 2 C1DOT, 3 THGR70 of the current catalogue; an unknown index gives
// 0.0 and sets the last error.
STANDIN_API double EnvGetFkConst(int32_t xf_FkCon) {
    standin::Call("EnvGetFkConst").i(xf_FkCon);
    double forced;
    if (standin::forced_double("EnvGetFkConst", &forced)) return forced;
    switch (xf_FkCon) {
    case 1: return g_fk.c1;
    case 2: return g_fk.c1dot;
    case 3: return g_fk.thgr70;
    default:
        fail("EnvGetFkConst", "unknown FK constant index " + std::to_string(xf_FkCon));
        return 0.0;
    }
}

// The address of the FK data block; it stays valid while the library is
// loaded and follows every change of the FK setting.
STANDIN_API int64_t EnvGetFkPtr(void) {
    standin::Call("EnvGetFkPtr");
    int64_t v;
    if (standin::forced_int("EnvGetFkPtr", &v)) return v;
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(&g_fk));
}
