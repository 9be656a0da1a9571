// Stand-in for the observation library file: a set of observations with keys
// from satellite, sensor and time, a B3 card and a two-line TTY card of our
// own, fields by number, files, groups and sort orders.  The set lives in the
// core (observations.hpp), where the observation-operations file reads it.
#include "files.hpp"
#include "observations.hpp"
#include "standin.hpp"
#include "text.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

using namespace standin;

// The sixteen observation fields, in the order every export takes them.
#define OBS_FIELDS                                                                       \
    char secClass, int32_t satNum, int32_t senNum, double obsTimeDs50UTC, double elOrDec, \
        double azOrRA, double range, double rangeRate, double elRate, double azRate,      \
        double rangeAccel, char obsType, int32_t trackInd, int32_t ASTAT, int32_t siteTag, \
        int32_t spadocTag
#define OBS_FIELD_VALUES                                                                  \
    secClass, satNum, senNum, obsTimeDs50UTC, elOrDec, azOrRA, range, rangeRate, elRate,  \
        azRate, rangeAccel, obsType, trackInd, ASTAT, siteTag, spadocTag
#define OBS_FIELD_OUTS                                                                    \
    char *secClass, int32_t *satNum, int32_t *senNum, double *obsTimeDs50UTC,             \
        double *elOrDec, double *azOrRA, double *range, double *rangeRate, double *elRate, \
        double *azRate, double *rangeAccel, char *obsType, int32_t *trackInd,             \
        int32_t *ASTAT, int32_t *siteTag, int32_t *spadocTag

namespace {

// Codes of the exports that return one.
enum : int32_t {
    kOk = 0,
    kNotFound = 1,     // key not loaded; file not opened, read or written
    kUnreadable = 2,   // card, line or value that does not read
    kLoaded = 3,       // an observation with that key is loaded already
    kBadArgument = 4,  // no text or output, unknown field or order, saveMode, saveForm
};

const size_t kWidth = 512;   // cards, lines, field values, file names

// Records "fn: why" as the last error text and hands back the code, so callers can return or
// assign the result of fail directly. Exports that return a key or count only keep the text,
// because the code they pass is discarded.
int32_t fail(const char *fn, int32_t code, const std::string &why) {
    set_last_error(std::string(fn) + ": " + why);
    return code;
}

std::string key_text(int64_t key) { return "observation " + std::to_string(key); }

// ------------------------------------------------------------ fields

Observation from_fields(OBS_FIELDS) {
    // Copies the sixteen fields one by one. The key, group, velocity and extArr keep the defaults
    // of Observation, so callers set pos, vel and extArr afterwards as they need.
    Observation o;
    o.secClass = secClass;
    o.satNum = satNum;
    o.senNum = senNum;
    o.time = obsTimeDs50UTC;
    o.elOrDec = elOrDec;
    o.azOrRA = azOrRA;
    o.range = range;
    o.rangeRate = rangeRate;
    o.elRate = elRate;
    o.azRate = azRate;
    o.rangeAccel = rangeAccel;
    o.obsType = obsType;
    o.trackInd = trackInd;
    o.ASTAT = ASTAT;
    o.siteTag = siteTag;
    o.spadocTag = spadocTag;
    return o;
}

// Each output pointer may be null and is then skipped, so a caller can ask for just the fields it
// wants. OBS_FIELD_VALUES passes these pointer names straight through, because the names match
// those of OBS_FIELD_OUTS.
void put_fields(const Observation &o, OBS_FIELD_OUTS) {
    if (secClass) *secClass = o.secClass;
    if (satNum) *satNum = o.satNum;
    if (senNum) *senNum = o.senNum;
    if (obsTimeDs50UTC) *obsTimeDs50UTC = o.time;
    if (elOrDec) *elOrDec = o.elOrDec;
    if (azOrRA) *azOrRA = o.azOrRA;
    if (range) *range = o.range;
    if (rangeRate) *rangeRate = o.rangeRate;
    if (elRate) *elRate = o.elRate;
    if (azRate) *azRate = o.azRate;
    if (rangeAccel) *rangeAccel = o.rangeAccel;
    if (obsType) *obsType = o.obsType;
    if (trackInd) *trackInd = o.trackInd;
    if (ASTAT) *ASTAT = o.ASTAT;
    if (siteTag) *siteTag = o.siteTag;
    if (spadocTag) *spadocTag = o.spadocTag;
}

// A null output is skipped; otherwise exactly three doubles are copied, so out must hold at least
// three.
void put3(double *out, const double *v) {
    if (out) std::memcpy(out, v, 3 * sizeof(double));
}

// extArr is kept only when some element is not +0 (bit for bit, so -0 stays).
void set_ext(Observation &o, const double *extArr) {
    // All 128 elements are compared at once against a zero array of the same size, so extArr must
    // hold 128 doubles. A single -0.0 or any nonzero value makes the whole array be stored.
    static const double zeros[128] = {};
    if (std::memcmp(extArr, zeros, sizeof zeros) == 0) o.extArr.clear();
    else o.extArr.assign(extArr, extArr + 128);
}

// Whichever form was stored, the reader gets 128 values: an empty extArr is given back as 128
// zeros.
void put_ext(const Observation &o, double *out) {
    if (!out) return;
    if (o.extArr.empty()) std::fill(out, out + 128, 0.0);
    else std::copy(o.extArr.begin(), o.extArr.end(), out);
}

// Field numbers of ObsGetField and ObsSetField.
struct FieldRef {
    // field_of sets at most one of the three pointers, according to the field's type. All three
    // stay null for an unknown number, which the bool conversion reports as false.
    char *c = nullptr;
    int32_t *i = nullptr;
    double *d = nullptr;
    explicit operator bool() const { return c || i || d; }
};

// The returned pointers point into o, so they are valid only while that observation stays loaded
// and in place. As a worked case, number 20 gives pos[20 - 19] = pos[1], and number 24 gives
// vel[2].
FieldRef field_of(Observation &o, int32_t xf) {
    FieldRef f;
    switch (xf) {
    case 1: f.c = &o.secClass; break;
    case 2: f.i = &o.satNum; break;
    case 3: f.i = &o.senNum; break;
    case 4: f.d = &o.time; break;
    case 5: case 6: f.d = &o.elOrDec; break;   // elevation or declination
    case 7: case 8: f.d = &o.azOrRA; break;    // azimuth or right ascension
    case 9: f.d = &o.range; break;
    case 10: f.d = &o.rangeRate; break;
    case 11: f.d = &o.elRate; break;
    case 12: f.d = &o.azRate; break;
    case 13: f.d = &o.rangeAccel; break;
    case 14: f.c = &o.obsType; break;
    case 15: f.i = &o.trackInd; break;
    case 16: f.i = &o.ASTAT; break;
    case 17: f.i = &o.siteTag; break;
    case 18: f.i = &o.spadocTag; break;
    case 19: case 20: case 21: f.d = &o.pos[xf - 19]; break;
    case 22: case 23: case 24: f.d = &o.vel[xf - 22]; break;
    default: break;
    }
    return f;
}

[[maybe_unused]] std::string field_text(const FieldRef &f) {
    if (f.c) return std::string(1, *f.c);
    if (f.i) return num(*f.i);
    return num(*f.d);
}

// A character field takes exactly one character; numbers may have blanks around.
bool set_field(const FieldRef &f, std::string_view text) {
    // The character branch checks the length without trimming, so " P" or "PP" is refused. A
    // single blank is accepted as the character itself.
    if (f.c) {
        if (text.size() != 1) return false;
        *f.c = text[0];
        return true;
    }
    // parse_number decides what is readable; on failure the caller reports kUnreadable.
    if (f.i) return parse_number(trim_blanks(text), *f.i);
    return parse_number(trim_blanks(text), *f.d);
}

// ------------------------------------------------------------- cards

// B3 <secClass> <satNum> <senNum> <time> <7 measurements> <obsType>
//    <trackInd> <ASTAT> <siteTag> <spadocTag> <pos x y z>
// single blanks between fields, characters as themselves, doubles in
// shortest round-trip form.
std::string b3_card(const Observation &o) {
    // Fields go out in the fixed order that parse_b3 reads back. Changing this order or the
    // separators breaks loading of files written by save_file.
    std::string s = "B3 ";
    s += o.secClass;
    for (int32_t v : {o.satNum, o.senNum}) s += ' ' + num(v);
    for (double v : {o.time, o.elOrDec, o.azOrRA, o.range, o.rangeRate, o.elRate, o.azRate, o.rangeAccel})
        s += ' ' + num(v);
    s += ' ';
    s += o.obsType;
    for (int32_t v : {o.trackInd, o.ASTAT, o.siteTag, o.spadocTag}) s += ' ' + num(v);
    for (double v : o.pos) s += ' ' + num(v);
    return s;
}

// Reads a card that b3_card wrote; blanks may pad it.  `o` changes only when
// the whole card reads.
bool parse_b3(std::string_view card, Observation &o) {
    // Trailing blanks are dropped first, because put_card pads every card to the full buffer
    // width. Without this, at_end would fail on a card taken back from ObsGetB3Card.
    size_t end = card.size();
    while (end > 0 && card[end - 1] == ' ') --end;
    Cursor c(card.substr(0, end));
    Observation r;
    // obsType is preceded by an explicit blank plus character(), unlike the numbers read by
    // next(). The chain stops at the first field that does not read, and at_end refuses any
    // trailing text.
    const bool ok = c.literal("B3 ") && c.character(r.secClass) && c.next(r.satNum) && c.next(r.senNum) &&
                    c.next(r.time) && c.next(r.elOrDec) && c.next(r.azOrRA) && c.next(r.range) &&
                    c.next(r.rangeRate) && c.next(r.elRate) && c.next(r.azRate) && c.next(r.rangeAccel) &&
                    c.blank() && c.character(r.obsType) && c.next(r.trackInd) && c.next(r.ASTAT) &&
                    c.next(r.siteTag) && c.next(r.spadocTag) && c.next(r.pos[0]) && c.next(r.pos[1]) &&
                    c.next(r.pos[2]) && c.at_end();
    // Parsing goes into the local r, so a card that fails halfway leaves o exactly as it was.
    if (ok) o = r;
    return ok;
}

// TTY1 <secClass> <obsType> <satNum> <senNum> <time> <7 measurements>
std::string tty_line1(const Observation &o) {
    // obsType follows secClass directly here, whereas on the B3 card it comes after the
    // measurements. trackInd, ASTAT, siteTag and spadocTag are never written on either TTY line.
    std::string s = "TTY1 ";
    s += o.secClass;
    s += ' ';
    s += o.obsType;
    for (int32_t v : {o.satNum, o.senNum}) s += ' ' + num(v);
    for (double v : {o.time, o.elOrDec, o.azOrRA, o.range, o.rangeRate, o.elRate, o.azRate, o.rangeAccel})
        s += ' ' + num(v);
    return s;
}

// TTY2 <pos x y z>; type '0' carries no position and has no second line.
bool has_tty_line2(char obsType) { return obsType != '0'; }

std::string tty_line2(const Observation &o) {
    // The line holds only the position; velocity and extArr are not carried by either TTY line.
    std::string s = "TTY2";
    for (double v : o.pos) s += ' ' + num(v);
    return s;
}

// Texts go out padded with blanks to the buffer's full width.
void put_card(char *buf, int width, const std::string &text) { write_text(buf, width, text, ' '); }

// --------------------------------------------------------------- set

// Gives `o` its key and adds it.
int32_t add_observation(const char *fn, Observation &o) {
    // The key comes from satellite, sensor and time. A negative key means observation_key refused
    // them and put the reason in why, and nothing is added then.
    std::string why;
    o.key = observation_key(o.satNum, o.senNum, o.time, why);
    if (o.key < 0) return fail(fn, kUnreadable, why);
    // The add result is the only duplicate check here: a second card with the same satellite,
    // sensor and time gives kLoaded.
    if (!observations().add(o)) return fail(fn, kLoaded, key_text(o.key) + " is loaded already");
    return kOk;
}

Observation *loaded(const char *fn, int64_t key, int32_t &code) {
    // code is always set. It is kOk when found; otherwise the not-found text is recorded and a
    // null pointer is returned, so callers test the pointer and then return code.
    Observation *o = observations().find(key);
    code = o ? kOk : fail(fn, kNotFound, key_text(key) + " is not loaded");
    return o;
}

// ------------------------------------------------------------ files

// One B3 card per line; blank lines are skipped.  Nothing is added unless
// every line reads and every key is new.
int32_t load_file(const char *fn, const char *file, int32_t gid) {
    // keys catches duplicates inside the file itself, since nothing read is added to the set until
    // the end.
    if (!file) return fail(fn, kBadArgument, "no file name");
    const std::string path(bounded(file, kWidth));
    LineReader in(path);
    std::vector<Observation> read;
    std::unordered_set<int64_t> keys;
    std::string line, why;
    int32_t code = kOk;
    // The loop stops at the first failing line; its message carries path and line number, for
    // example "obs.txt:7: not a B3 card".
    while (code == kOk && in.next(line)) {
        const std::string where = path + ":" + std::to_string(in.line_number()) + ": ";
        Observation o;
        // This check comes before parsing, so an overlong line is reported as too long rather than
        // as an unreadable card.
        if (line.size() > kWidth) {
            code = kUnreadable;
            why = where + "line longer than 512 characters";
        } else if (trim_blanks(line).empty()) {
            continue;
        } else if (!parse_b3(line, o)) {
            code = kUnreadable;
            why = where + "not a B3 card";
        } else if ((o.key = observation_key(o.satNum, o.senNum, o.time, why)) < 0) {
            code = kUnreadable;
            why = where + why;
        } else if (observations().find(o.key) || !keys.insert(o.key).second) {
            code = kLoaded;
            why = where + key_text(o.key) + " is loaded already";
        } else {
            o.gid = gid;
            read.push_back(o);
        }
    }
    // A line error is reported before any reader error, so the message names the first bad line.
    if (code != kOk) return fail(fn, code, why);
    // A reader error still rejects the whole file, even when every line read so far was good. A
    // long line maps to kUnreadable; any other reader failure maps to kNotFound.
    if (in.error() != LineReader::kNone)
        return fail(fn, in.error() == LineReader::kLongLine ? kUnreadable : kNotFound, in.why());
    // The result of add is not checked, because every key was verified as new and unique above.
    for (const Observation &o : read) observations().add(o);
    return kOk;
}

int32_t save_file(const char *fn, const char *file, const std::vector<const Observation *> &obs, int32_t saveMode,
                  int32_t saveForm) {
    // Arguments are checked before any card is built, so a bad saveMode or saveForm leaves the
    // file untouched.
    if (!file) return fail(fn, kBadArgument, "no file name");
    if (saveMode != 0 && saveMode != 1) return fail(fn, kBadArgument, "saveMode must be 0 (create) or 1 (append)");
    if (saveForm != 0) return fail(fn, kBadArgument, "only saveForm 0 (text) is implemented");
    std::string text;
    // Each card ends with a newline and carries no padding, so load_file reads the file back line
    // by line.
    for (const Observation *o : obs) text += b3_card(*o) + "\n";
    // saveMode 1 asks write_file to append; 0 creates. An empty returned text means success, and
    // any other text becomes a kNotFound error.
    const std::string why = write_file(std::string(bounded(file, kWidth)), saveMode == 1, text);
    return why.empty() ? kOk : fail(fn, kNotFound, why);
}

// ------------------------------------------------------- sort orders

enum SortKey { kTime, kSensor, kType, kElevation, kSatellite };

// NaN after every number, so the order stays strict.
int compare(double a, double b) {
    // NaN counts as equal to NaN and greater than every number. With a = NaN and b = 3 the result
    // is 1, so the comparator given to stable_sort stays a strict weak order.
    const bool an = std::isnan(a), bn = std::isnan(b);
    if (an || bn) return an == bn ? 0 : (an ? 1 : -1);
    return (a > b) - (a < b);
}

// The result is -1, 0 or 1 from two comparisons, so no subtraction is done and there is no
// overflow with extreme int32 values.
int compare(int32_t a, int32_t b) { return (a > b) - (a < b); }

int compare(const Observation &a, const Observation &b, SortKey k) {
    switch (k) {
    case kTime: return compare(a.time, b.time);
    case kSensor: return compare(a.senNum, b.senNum);
    // The cast through unsigned char makes characters above 127 sort after ASCII ones on every
    // platform, whatever the signedness of char.
    case kType: return compare(int32_t{static_cast<unsigned char>(a.obsType)},
                               int32_t{static_cast<unsigned char>(b.obsType)});
    case kElevation: return compare(a.elOrDec, b.elOrDec);
    case kSatellite: return compare(a.satNum, b.satNum);
    }
    // Reached only if k holds a value outside SortKey; such observations then tie.
    return 0;
}

// +n descending, -n ascending, ties in read order; 8 read order (+8
// reversed), 9 ascending key.  False for any other order.
bool sort_by_order(int32_t order, std::vector<const Observation *> &v) {
    // Row |order| - 1 lists the keys by priority. For example, order -4 sorts ascending by sensor,
    // then satellite, then time, then elevation.
    static const std::vector<SortKey> kKeys[7] = {
        {kTime, kSensor, kType, kElevation},
        {kTime, kElevation},
        {kTime, kSensor, kType, kElevation, kSatellite},
        {kSensor, kSatellite, kTime, kElevation},
        {kSensor, kTime, kElevation},
        {kSensor, kSatellite, kType, kTime, kElevation},
        {kSatellite, kTime, kSensor, kType, kElevation},
    };
    // -8 keeps the read order that in_read_order already gives, so nothing is moved.
    if (order == -8) return true;
    if (order == 8) return std::reverse(v.begin(), v.end()), true;
    if (order == 9) {
        // Plain std::sort is enough here, since keys are unique in the set and no ties can occur.
        std::sort(v.begin(), v.end(), [](const Observation *a, const Observation *b) { return a->key < b->key; });
        return true;
    }
    if (order == 0 || order < -7 || order > 7) return false;
    const std::vector<SortKey> &keys = kKeys[(order < 0 ? -order : order) - 1];
    // For order 2 with times 20 and 10, compare(20, 10) = 1 and sign * 1 = -1 < 0, so 20 comes
    // first. For order -2 the sign is 1 and 10 comes first.
    const int sign = order > 0 ? -1 : 1;
    std::stable_sort(v.begin(), v.end(), [&](const Observation *a, const Observation *b) {
        for (SortKey k : keys)
            if (int c = compare(*a, *b, k)) return sign * c < 0;
        return false;
    });
    return true;
}

// Writes at most `announced` keys: the caller sized its array by the count
// export it called last.
void list_keys(const char *fn, int32_t order, std::vector<const Observation *> obs, int64_t announced,
               int64_t *obsKeys) {
    // obs is taken by value, so sorting never reorders the caller's vector.
    if (!obsKeys) return (void)fail(fn, kBadArgument, "no key array");
    if (!sort_by_order(order, obs)) return (void)fail(fn, kBadArgument, "unknown order " + std::to_string(order));
    // A zero or negative count writes nothing. If the set grew after the count was taken, with 5
    // announced and 7 loaded, only the first 5 sorted keys are written.
    const size_t n = announced <= 0 ? 0 : std::min(static_cast<size_t>(announced), obs.size());
    for (size_t i = 0; i < n; ++i) obsKeys[i] = obs[i]->key;
}

// ------------------------------------------------------------- types

const char kTypeChars[] = "0123456789PVMO";   // type numbers 0 .. 13

int32_t type_number(char c) {
    // A zero character is refused before strchr, which would otherwise find the terminator and
    // return 14. As an example, 'P' sits at index 10 and gives 10, and 'O' gives 13.
    const char *at = c ? std::strchr(kTypeChars, c) : nullptr;
    return at ? static_cast<int32_t>(at - kTypeChars) : -1;
}

} // namespace

// ================================================================ exports

STANDIN_API int32_t ObsInit(int64_t apPtr) {
    // apPtr is only passed to note_call; every loaded observation, in every group, is dropped.
    note_call(__func__, apPtr);
    observations().clear();
    return forced_result(__func__, kOk);
}

STANDIN_API void ObsGetInfo(char *infoStr) {
    note_call(__func__, buf(infoStr, 128, "infoStr"));
    if (!infoStr) return (void)fail(__func__, kBadArgument, "no output buffer");
    // put_card pads the text with blanks to the full 128 characters.
    put_card(infoStr, 128, "korvane stand-in Obs 1.0 (test fixture)");
}

// No TTY input is read: the year is only journaled.
STANDIN_API void ObsSetTTYYear(int32_t ttyYear) { note_call(__func__, ttyYear); }

STANDIN_API int32_t ObsLoadFile(const char *obsFile) {
    note_call(__func__, obsFile);
    // Observations from this file go into group 0.
    return forced_result(__func__, load_file(__func__, obsFile, 0));
}

STANDIN_API int32_t ObsSaveFile(const char *obsFile, int32_t saveMode, int32_t saveForm) {
    note_call(__func__, obsFile, saveMode, saveForm);
    // Observations of all groups are written, in read order.
    return forced_result(__func__, save_file(__func__, obsFile, observations().in_read_order(), saveMode, saveForm));
}

STANDIN_API int32_t ObsRemove(int64_t obsKey) {
    note_call(__func__, obsKey);
    int32_t code = kOk;
    // Only the result of remove decides the code; an unknown key gives kNotFound.
    if (!observations().remove(obsKey)) code = fail(__func__, kNotFound, key_text(obsKey) + " is not loaded");
    return forced_result(__func__, code);
}

STANDIN_API int32_t ObsRemoveAll(void) {
    note_call(__func__);
    observations().clear();
    return forced_result(__func__, kOk);
}

// The count returned here (forced or not) bounds what ObsGetLoaded writes next.
STANDIN_API int32_t ObsGetCount(void) {
    note_call(__func__);
    // n is the value after forced_result, so a forced count is the one that is remembered.
    const int32_t n = forced_result(__func__, static_cast<int32_t>(observations().size()));
    remember("ObsGetCount", n);
    return n;
}

STANDIN_API void ObsGetLoaded(int32_t order, int64_t *obsKeys) {
    // The array length is given as 0 to out, since the real bound is only known from the
    // remembered count.
    note_call(__func__, order, out(obsKeys, 0));
    const auto obs = observations().in_read_order();
    // The remembered ObsGetCount result bounds the writes. If ObsGetCount was never called, the
    // current size is the bound.
    list_keys(__func__, order, obs, recall("ObsGetCount", static_cast<int64_t>(obs.size())), obsKeys);
}

STANDIN_API int32_t ObsLoadCard(const char *card) {
    note_call(__func__, card);
    int32_t code;
    Observation o;
    // Failures map to three codes: a null card gives kBadArgument, an unreadable card gives
    // kUnreadable, and the codes of add_observation pass through unchanged.
    if (!card) code = fail(__func__, kBadArgument, "no card");
    else if (!parse_b3(bounded(card, kWidth), o)) code = fail(__func__, kUnreadable, "not a B3 card");
    else code = add_observation(__func__, o);
    return forced_result(__func__, code);
}

STANDIN_API int64_t ObsAddFrB3Card(const char *card) {
    note_call(__func__, card);
    Observation o;
    // -1 is the key for every failure; the reason is only in the last error text.
    int64_t key = -1;
    if (!card) fail(__func__, kBadArgument, "no card");
    else if (!parse_b3(bounded(card, kWidth), o)) fail(__func__, kUnreadable, "not a B3 card");
    else if (add_observation(__func__, o) == kOk) key = o.key;
    return forced_result(__func__, key);
}

STANDIN_API int64_t ObsAddFrFields(OBS_FIELDS, const double *pos, const double *vel, const double *extArr) {
    note_call(__func__, OBS_FIELD_VALUES, in(pos, 3), in(vel, 3), in(extArr, 128));
    int64_t key = -1;
    // All three arrays are required, even when pos, vel or extArr would be all zero.
    if (!pos || !vel || !extArr) {
        fail(__func__, kBadArgument, "pos, vel and extArr are needed");
    } else {
        Observation o = from_fields(OBS_FIELD_VALUES);
        std::memcpy(o.pos, pos, sizeof o.pos);
        std::memcpy(o.vel, vel, sizeof o.vel);
        set_ext(o, extArr);
        if (add_observation(__func__, o) == kOk) key = o.key;
    }
    return forced_result(__func__, key);
}

STANDIN_API int32_t ObsGetAllFields(int64_t obsKey, OBS_FIELD_OUTS, double *pos, double *vel, double *extArr) {
    note_call(__func__, obsKey, OBS_FIELD_VALUES, out(pos, 3), out(vel, 3), out(extArr, 128));
    int32_t code;
    // On a missing key no output is touched, and code is already kNotFound from loaded.
    if (const Observation *o = loaded(__func__, obsKey, code)) {
        put_fields(*o, OBS_FIELD_VALUES);
        put3(pos, o->pos);
        put3(vel, o->vel);
        put_ext(*o, extArr);
    }
    return forced_result(__func__, code);
}

// Satellite, sensor and time make the key and stay as they are.
STANDIN_API int32_t ObsUpdateFrFields(int64_t obsKey, char secClass, double elOrDec, double azOrRA, double range,
                                      double rangeRate, double elRate, double azRate, double rangeAccel, char obsType,
                                      int32_t trackInd, int32_t ASTAT, int32_t siteTag, int32_t spadocTag,
                                      const double *pos, const double *vel, const double *extArr) {
    note_call(__func__, obsKey, secClass, elOrDec, azOrRA, range, rangeRate, elRate, azRate, rangeAccel, obsType,
              trackInd, ASTAT, siteTag, spadocTag, in(pos, 3), in(vel, 3), in(extArr, 128));
    int32_t code;
    if (Observation *o = loaded(__func__, obsKey, code)) {
        if (!pos || !vel || !extArr) {
            code = fail(__func__, kBadArgument, "pos, vel and extArr are needed");
        } else {
            // A fresh observation is built and copied over the old one only after all checks pass,
            // so a failure leaves it unchanged. Key and group are carried over by hand because
            // from_fields does not set them.
            Observation u = from_fields(secClass, o->satNum, o->senNum, o->time, elOrDec, azOrRA, range, rangeRate,
                                        elRate, azRate, rangeAccel, obsType, trackInd, ASTAT, siteTag, spadocTag);
            u.key = o->key;
            u.gid = o->gid;
            std::memcpy(u.pos, pos, sizeof u.pos);
            std::memcpy(u.vel, vel, sizeof u.vel);
            set_ext(u, extArr);
            *o = u;
        }
    }
    return forced_result(__func__, code);
}

#ifndef STANDIN_OMIT_ObsGetField
STANDIN_API int32_t ObsGetField(int64_t obsKey, int32_t xf_Obs, char *strValue) {
    note_call(__func__, obsKey, xf_Obs, buf(strValue, 512, "strValue"));
    int32_t code;
    if (Observation *o = loaded(__func__, obsKey, code)) {
        const FieldRef f = field_of(*o, xf_Obs);
        // Number 0 or 25 both land here as unknown, since field_of covers only 1 to 24.
        if (!f) code = fail(__func__, kBadArgument, "unknown field number " + std::to_string(xf_Obs));
        else if (!strValue) code = fail(__func__, kBadArgument, "no output buffer");
        else put_card(strValue, 512, field_text(f));
    }
    return forced_result(__func__, code);
}
#endif

STANDIN_API int32_t ObsSetField(int64_t obsKey, int32_t xf_Obs, const char *strValue) {
    note_call(__func__, obsKey, xf_Obs, strValue);
    int32_t code;
    if (Observation *o = loaded(__func__, obsKey, code)) {
        const FieldRef f = field_of(*o, xf_Obs);
        const std::string field = "field " + std::to_string(xf_Obs);
        if (!f) code = fail(__func__, kBadArgument, "unknown " + field);
        else if (xf_Obs >= 2 && xf_Obs <= 4) code = fail(__func__, kBadArgument, field + " is part of the key");
        else if (!strValue) code = fail(__func__, kBadArgument, "no value");
        else if (!set_field(f, bounded(strValue, kWidth))) code = fail(__func__, kUnreadable, "unreadable value for " + field);
    }
    return forced_result(__func__, code);
}

STANDIN_API int32_t ObsGetB3Card(int64_t obsKey, char *b3Card) {
    note_call(__func__, obsKey, buf(b3Card, 512, "b3Card"));
    int32_t code;
    if (const Observation *o = loaded(__func__, obsKey, code)) {
        if (!b3Card) code = fail(__func__, kBadArgument, "no output buffer");
        else put_card(b3Card, 512, b3_card(*o));
    }
    return forced_result(__func__, code);
}

STANDIN_API int32_t ObsGetTTYCard(int64_t obsKey, char *ttyCard1, char *ttyCard2) {
    note_call(__func__, obsKey, buf(ttyCard1, 512, "ttyCard1"), buf(ttyCard2, 512, "ttyCard2"));
    int32_t code;
    if (const Observation *o = loaded(__func__, obsKey, code)) {
        put_card(ttyCard1, 512, tty_line1(*o));
        // For type '0' the second buffer is not written, so it keeps whatever the caller had in
        // it.
        if (has_tty_line2(o->obsType)) put_card(ttyCard2, 512, tty_line2(*o));
    }
    return forced_result(__func__, code);
}

STANDIN_API void ObsFieldsToB3Card(OBS_FIELDS, const double *pos, char *b3Card) {
    note_call(__func__, OBS_FIELD_VALUES, in(pos, 3), buf(b3Card, 512, "b3Card"));
    // Nothing is written when either pointer is null; the card otherwise matches ObsGetB3Card for
    // the same fields.
    if (!pos || !b3Card) return (void)fail(__func__, kBadArgument, "pos and the output buffer are needed");
    Observation o = from_fields(OBS_FIELD_VALUES);
    std::memcpy(o.pos, pos, sizeof o.pos);
    put_card(b3Card, 512, b3_card(o));
}

STANDIN_API void ObsFieldsToTTYCard(char secClass, int32_t satNum, int32_t senNum, double obsTimeDs50UTC,
                                    double elOrDec, double azOrRA, double range, double rangeRate, double elRate,
                                    double azRate, double rangeAccel, char obsType, const double *pos, char *ttyCard1,
                                    char *ttyCard2) {
    note_call(__func__, secClass, satNum, senNum, obsTimeDs50UTC, elOrDec, azOrRA, range, rangeRate, elRate, azRate,
              rangeAccel, obsType, in(pos, 3), buf(ttyCard1, 512, "ttyCard1"), buf(ttyCard2, 512, "ttyCard2"));
    if (!pos) return (void)fail(__func__, kBadArgument, "no pos");
    // The four trailing zeros fill trackInd, ASTAT, siteTag and spadocTag, which TTY lines never
    // carry.
    Observation o = from_fields(secClass, satNum, senNum, obsTimeDs50UTC, elOrDec, azOrRA, range, rangeRate, elRate,
                                azRate, rangeAccel, obsType, 0, 0, 0, 0);
    std::memcpy(o.pos, pos, sizeof o.pos);
    put_card(ttyCard1, 512, tty_line1(o));
    if (has_tty_line2(obsType)) put_card(ttyCard2, 512, tty_line2(o));
}

STANDIN_API int64_t ObsFieldsToObsKey(int32_t satNum, int32_t senNum, double obsTimeDs50UTC) {
    note_call(__func__, satNum, senNum, obsTimeDs50UTC);
    std::string why;
    // No lookup is made: the key is computed whether or not such an observation is loaded.
    const int64_t key = observation_key(satNum, senNum, obsTimeDs50UTC, why);
    // A refused input keeps the negative key that observation_key returned, with the reason
    // recorded.
    if (key < 0) fail(__func__, kBadArgument, why);
    return forced_result(__func__, key);
}

// 0 when the card reads, else -1 with every output untouched.
STANDIN_API int32_t ObsB3Parse(const char *b3ObsCard, OBS_FIELD_OUTS, double *pos) {
    note_call(__func__, b3ObsCard, OBS_FIELD_VALUES, out(pos, 3));
    // -1 stays for any failure, unlike the other loaders, which return kUnreadable or
    // kBadArgument.
    int32_t code = -1;
    Observation o;
    if (!b3ObsCard) {
        fail(__func__, kBadArgument, "no card");
    } else if (!parse_b3(bounded(b3ObsCard, kWidth), o)) {
        fail(__func__, kUnreadable, "not a B3 card");
    } else {
        code = 0;
        put_fields(o, OBS_FIELD_VALUES);
        put3(pos, o.pos);
    }
    return forced_result(__func__, code);
}

STANDIN_API int32_t ObsLoadFileGID(const char *obsFile, int32_t gid) {
    note_call(__func__, obsFile, gid);
    return forced_result(__func__, load_file(__func__, obsFile, gid));
}

STANDIN_API int32_t ObsSaveFileGID(const char *obsFile, int32_t gid, int32_t saveMode, int32_t saveForm) {
    note_call(__func__, obsFile, gid, saveMode, saveForm);
    // Only observations whose group is gid are written, in read order.
    return forced_result(__func__, save_file(__func__, obsFile, observations().in_read_order(gid), saveMode, saveForm));
}

STANDIN_API int32_t ObsRemoveGID(int32_t gid) {
    note_call(__func__, gid);
    // Returns kOk even when no observation had that group.
    observations().remove_group(gid);
    return forced_result(__func__, kOk);
}

// As ObsGetCount, for ObsGetLoadedGID (whatever the group).
STANDIN_API int32_t ObsGetCountGID(int32_t gid) {
    note_call(__func__, gid);
    // The count is kept under its own name, so it never changes the bound that ObsGetLoaded uses.
    const int32_t n = forced_result(__func__, static_cast<int32_t>(observations().in_read_order(gid).size()));
    remember("ObsGetCountGID", n);
    return n;
}

STANDIN_API void ObsGetLoadedGID(int32_t gid, int32_t order, int64_t *obsKeys) {
    note_call(__func__, gid, order, out(obsKeys, 0));
    const auto obs = observations().in_read_order(gid);
    // The bound is the last ObsGetCountGID result, whichever gid it was taken for; without one it
    // is this group's size.
    list_keys(__func__, order, obs, recall("ObsGetCountGID", static_cast<int64_t>(obs.size())), obsKeys);
}

STANDIN_API int32_t ObsTypeCToI(char obsTypeChar) {
    note_call(__func__, obsTypeChar);
    const int32_t n = type_number(obsTypeChar);
    // -1 is returned for a zero character or any character outside kTypeChars.
    if (n < 0) fail(__func__, kBadArgument, "unknown observation type character");
    return forced_result(__func__, n);
}

// An unknown number gives the zero character.
STANDIN_API char ObsTypeIToC(int32_t obsTypeInt) {
    note_call(__func__, obsTypeInt);
    char c = 0;
    // sizeof kTypeChars counts the terminator, so the bound is 14 and valid numbers are 0 through
    // 13.
    if (obsTypeInt >= 0 && obsTypeInt < static_cast<int32_t>(sizeof kTypeChars) - 1) c = kTypeChars[obsTypeInt];
    else fail(__func__, kBadArgument, "unknown observation type number " + std::to_string(obsTypeInt));
    return forced_result(__func__, c);
}
