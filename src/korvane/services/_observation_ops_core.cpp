// _ObsOpsService over ObsOpsWrapper.  Every operation converts its arguments,
// calls the forwarder of the same name and converts the results; a failure
// inside an operation reaches the caller whatever its result type.  Library
// codes are returned, never raised, and every output comes back whatever
// the code.
#include "_observation_ops_core.hpp"
#include "korvane/data/_common.hpp"
#include "korvane/services/_import_groups.hpp"
#include "kvtk/doc.hpp"

using namespace korvane::obsops;

namespace {

// Widths the library documents for the text it reads and writes.
constexpr size_t kInfoWidth = 128;
// This one width serves both directions: TextIn for the two IOMOD file names and for
// IomodSetIpField's value, and text_result for IomodGetIpCard and IomodGetIpField. The doc strings
// spell out 512 on their own and would not follow a change here.
constexpr size_t kTextWidth = 512;  // file names, the IP card, field values
// Used by the TextOut that receives satName in IomodGetIpAll and by the TextIn that sends it in
// IomodSetIpAll, so both directions of the name keep the same width.
constexpr size_t kNameWidth = 8;    // the international designator

// Both pair classes come from one module. The traits join them into the imported classes, and the
// captures named ThreeObsKeyArray and TwoObsKeyArray store them through ThreeKeysClass and
// TwoKeysClass, which Orbit and the two- and three-key operations use.
constexpr std::array key_pairs{
    KORVANE_CLASS("korvane.data.keys.observation_key_pair", ThreeObsKeyArray),
    KORVANE_CLASS("korvane.data.keys.observation_key_pair", TwoObsKeyArray),
};

// Each Required names a front module and the service it exposes. All five appear twice in the
// traits below, once in the required order and once in the import order, and the two orders differ
// only in whether kTime or kEnv comes first.
constexpr kvtk::Required kTime{"korvane.services.timekeeping_front", "TimeFuncService"};
constexpr kvtk::Required kEnv{"korvane.services.earth_model_front", "EnvConstService"};
constexpr kvtk::Required kZured{"korvane.services.zured_math_front", "ZuredFuncService"};
constexpr kvtk::Required kSensor{"korvane.services.sensor_front", "SensorService"};
constexpr kvtk::Required kObs{"korvane.services.observation_front", "ObsService"};

// The module imports the environment front before the time front, while the
// load list creates the time service first.
KVTK_SERVICE_TRAITS(
    "korvane.services._observation_ops_core", _ObsOpsService, _observation_ops_binding,
    "korvane.wrappers.observation_ops_binding", ObsOpsWrapper, ObsOpsInit, OBSOPS_OPS,
    static constexpr std::array<kvtk::Required, 5> required{{kTime, kEnv, kZured, kSensor, kObs}};
    static constexpr std::array<kvtk::Required, 5> imports{{kEnv, kTime, kZured, kSensor, kObs}};
    static constexpr auto classes = kvtk::join(korvane::imports::double_buffers, key_pairs,
                                               korvane::imports::obs_key_list, korvane::imports::vector_classes);
    static constexpr std::array<kvtk::Capture, 5> captures{{{"DoubleDataBuffer128", Buffer128Class::store},
                                                            {"ThreeObsKeyArray", ThreeKeysClass::store},
                                                            {"TwoObsKeyArray", TwoKeysClass::store},
                                                            {"ObsKeyList", ObsKeyListClass::store},
                                                            {"Vector3", Vector3Class::store}}};)

// -- what several operations share -----------------------------------------------------

// The outputs of an initial-orbit operation, made in this order: the
// position, the velocity and (for the many-key operations) the three keys
// used; their addresses come from each class's own method table.
struct Orbit {
    // Each Ref owns its new object until result() releases it into the tuple. keys stays empty
    // unless make(true) ran, and result() reads that emptiness to choose the tuple's length.
    kvtk::Ref pos, vel, keys;
    // The library fills this through &orbit.time, and it is returned second, just before pos.
    double time = 0.0;

    // Creates pos, then vel, then keys, each only if the one before it exists, and reports whether
    // every object the call needs exists. With with_keys false and both vectors made, the result
    // is true with keys empty. Every caller returns nullptr at once on false, so the library never
    // receives a missing output.
    bool make(bool with_keys) {
        pos.reset(Vector3Class::make());
        if (pos) vel.reset(Vector3Class::make());
        if (vel && with_keys) keys.reset(ThreeKeysClass::make());
        return vel && (!with_keys || keys);
    }
    // Resolves the object as a Vector3 and asks its method table for the doubles it stores. The
    // library writes its answer straight into that storage, so nothing has to be copied back
    // afterwards.
    static double *at(PyObject *v) {
        Vector3Object *o = Vector3Class::of(v);
        return o->vtab->to_ptr(o);
    }
    double *pos_ptr() const { return at(pos.get()); }
    double *vel_ptr() const { return at(vel.get()); }
    // Follows the same route for the three-key array: the library writes the keys it used straight
    // into the array's own storage.
    int64_t *keys_ptr() const {
        ThreeObsKeyArrayObject *o = ThreeKeysClass::of(keys.get());
        return o->vtab->to_ptr(o);
    }
    // (code, time, pos, vel[, keys]); called with no exception set.
    PyObject *result(int32_t code) {
        // keys holds an object only after make(true), so ManyObsToPosVel and ATrackToPosVel get
        // five items and the other two operations get four. Each release moves ownership into the
        // tuple.
        if (keys) return kvtk::out_tuple(code, time, pos.release(), vel.release(), keys.release());
        return kvtk::out_tuple(code, time, pos.release(), vel.release());
    }
};

// The keys of a list and how many it holds.  A list without storage is
// refused by its own address method (AttributeError), before any number.
struct ListKeys {
    // Points into the list's own storage, which the library reads in place; nothing is copied.
    int64_t *keys = nullptr;
    // Taken from the list itself; it is the only bound the range checks compare the caller's
    // numbers against.
    Py_ssize_t n = 0;

    // Takes the address before the count and fails only when the address is null. Callers test
    // this before any range check, so a list without storage raises AttributeError even when the
    // caller's numbers are also out of range.
    bool of(KeyListArg list) {
        ObsKeyListObject *l = list.get();
        keys = l->vtab->to_ptr(l);
        n = ObsKeyList_count(l);
        return keys != nullptr;
    }
};

// The library indexes the list with the caller's numbers alone, so each one
// is kept inside the list before it is handed over.
bool count_inside(int32_t arrSize, Py_ssize_t n) {
    // Both ends of the range are allowed. With 10 keys, arrSize 0 and arrSize 10 pass, while
    // arrSize 11 or -1 raises IndexError.
    if (arrSize >= 0 && arrSize <= n) return true;
    PyErr_Format(PyExc_IndexError, "arrSize is %d; it must lie in 0..%zd, the number of keys the list holds",
                 (int)arrSize, n);
    return false;
}

bool start_inside(int32_t startIdx, int32_t arrSize, Py_ssize_t n) {
    // Runs after count_inside, so arrSize is already at most n and a passing startIdx always names
    // a stored key. With arrSize 5, startIdx 0 to 4 passes; with arrSize 0, no startIdx can pass.
    if (startIdx >= 0 && startIdx < arrSize) return true;
    PyErr_Format(PyExc_IndexError, "startIdx is %d; it must be at least 0 and below arrSize, %d (the list holds %zd keys)",
                 (int)startIdx, (int)arrSize, n);
    return false;
}

bool track_inside(int32_t trackStartIdx, int32_t trackLength, Py_ssize_t n) {
    // Checks trackStartIdx first and trackLength second, and reports only the first negative
    // value, by its name.
    for (auto [name, value] : {std::pair{"trackStartIdx", trackStartIdx}, std::pair{"trackLength", trackLength}})
        if (value < 0) {
            PyErr_Format(PyExc_IndexError, "%s is %d; it must be at least 0 (the list holds %zd keys)", name,
                         (int)value, n);
            return false;
        }
    // For example, trackStartIdx 2147483647 with trackLength 1 gives 2147483648 here and fails the
    // bound, whereas a 32-bit sum would wrap to a negative number and pass.
    const long long end = (long long)trackStartIdx + trackLength;  // no 32-bit overflow
    // The end is exclusive. With 10 keys, start 7 with length 3 ends at 10 and passes, while
    // length 4 ends at 11 and fails. Length 0 passes for any start up to n.
    if (end <= n) return true;
    PyErr_Format(PyExc_IndexError,
                 "trackStartIdx + trackLength is %lld; it must be at most %zd, the number of keys the list holds",
                 end, n);
    return false;
}

} // namespace

// Documentation strings: name, description, parameters, results.

#define DOC_CODE(what) DOC_RETURNS("errCode: int") DOC_ITEM("errCode", "int", "0 if " what ", non-0 on an error.")
// The width text here is written out by hand, not taken from kTextWidth.
#define DOC_IOMOD_FILE(name, text) DOC_ITEM(name, "str, 512 characters", text)
#define DOC_XF_IP DOC_ITEM("xf_IP", "int", "The number the library predefines for the IOMOD parameter.")
// The items follow the order of DOC_IP_LIST, which is also the order of IomodGetIpAll's tuple and
// of IomodSetIpAll's parameters.
#define DOC_IP_VALUES                                                                                        \
    "    printIOHG (int):\n        Control flag for IOHG advisory prints: 0 do not print IOHG information, 1 print IOHG.\n" \
    "    useFirst3Obs (int):\n        Flag: use the first three observations.\n"                              \
    "    satNum (int):\n        The satellite number.\n"                                                     \
    "    sortOrder (int):\n        The observation sorting order.\n"                                         \
    "    satName (str, 8 characters):\n        The international designator.\n"                              \
    "    runDC (int):\n        Run differential correction: 1 yes, 0 no.\n"                                   \
    "    runRotas (int):\n        Run ROTAS (observation association): 1 yes, 0 no.\n"                        \
    "    extArr (DoubleDataBuffer128):\n        An extra array of 128 doubles, reserved for future use.\n"
#define DOC_IP_LIST                                                                                          \
    "printIOHG: int, useFirst3Obs: int, satNum: int, sortOrder: int, satName: str, runDC: int, runRotas: int, " \
    "extArr: DoubleDataBuffer128"
// "In place" matches ListKeys, which hands the library the list's own storage rather than a copy.
#define DOC_KEY_LIST_IN(name)                                                                                \
    DOC_ITEM(name, "ObsKeyList", "The observation keys; the library reads the list's own storage in place.")
// Matches the first four items of Orbit::result; the many-key and track docs append the fifth
// item, the keys array.
#define DOC_ORBIT_HEAD "errCode, timeDs50UTC, pos, vel"
#define DOC_ORBIT_ITEMS                                                                                      \
    DOC_ITEM("[0] errCode", "int", "0 if the computation succeeded, non-0 on an error.")                    \
    DOC_ITEM("[1] timeDs50UTC", "double", "The time of the new vector, days since 1950 UTC.")               \
    DOC_ITEM("[2] pos", "Vector3", "A new vector: the position, km.")                                       \
    DOC_ITEM("[3] vel", "Vector3", "A new vector: the velocity, km/s.")
// This holds because each of these operations returns the library's code inside its tuple and
// stops early only on a Python error, never on a non-zero code.
#define DOC_EVERY_OUTPUT "Every output is returned whatever the code."
// The leading blank line sets the limits apart as a paragraph of their own after the description.
#define DOC_LIMITS(text) "\n\n" text

// One KVTK_DOC per operation, in the order of OBSOPS_OPS, each keyed by the operation's name.
KVTK_DOC(ObsOpsInit,
         DOC_HEAD("ObsOpsInit", "Initialises ObsOps.dll for use in the program.")
         DOC_PARAMS("apPtr: int64")
         DOC_ITEM("apPtr", "int64", "The handle that was returned from DllMainInit.")
         DOC_CODE("ObsOps.dll was initialised"))
KVTK_DOC(ObsOpsGetInfo,
         DOC_HEAD("ObsOpsGetInfo", "Returns information about the current version of ObsOps.dll.")
         DOC_NO_PARAMS
         DOC_RETURNS("infoStr: str")
         DOC_ITEM("infoStr", "str, 128 characters", "The version information, the full 128 characters."))
KVTK_DOC(IomodLoadFile,
         DOC_HEAD("IomodLoadFile", "Loads the IOMOD parameters from a text input file.")
         DOC_PARAMS("iomodInputFile: str")
         DOC_IOMOD_FILE("iomodInputFile", "The file from which the IOMOD parameters are read.")
         DOC_CODE("the file was read"))
KVTK_DOC(IomodSaveFile,
         DOC_HEAD("IomodSaveFile", "Saves the currently loaded IOMOD settings to a file.")
         DOC_PARAMS("iomodFile: str, saveMode: int, saveForm: int")
         DOC_IOMOD_FILE("iomodFile", "The file to write.")
         DOC_ITEM("saveMode", "int", "0 creates a new file, 1 appends to an existing one.")
         DOC_ITEM("saveForm", "int", "0 writes the text form; 1 is reserved and not implemented.")
         DOC_CODE("the data were saved"))
KVTK_DOC(IomodGetIpCard,
         DOC_HEAD("IomodGetIpCard", "Builds the IOMOD parameter card (the IP card) from the current settings.")
         DOC_NO_PARAMS
         DOC_RETURNS("ipCard: str")
         DOC_ITEM("ipCard", "str, 512 characters", "The IP card, the full 512 characters."))
KVTK_DOC(IomodGetIpAll,
         DOC_HEAD("IomodGetIpAll", "Retrieves all eight IOMOD parameters in one call.  Each call returns a new\n"
                                   "extArr buffer.")
         DOC_NO_PARAMS
         DOC_RETURNS(DOC_IP_LIST)
         DOC_IP_VALUES)
KVTK_DOC(IomodSetIpAll,
         DOC_HEAD("IomodSetIpAll", "Sets all eight IOMOD parameters in one call.  The library reads extArr's 128\n"
                                   "doubles during the call; the service keeps no reference to it.")
         DOC_PARAMS(DOC_IP_LIST)
         DOC_IP_VALUES
         DOC_RETURNS_NONE)
KVTK_DOC(IomodGetIpField,
         DOC_HEAD("IomodGetIpField", "Retrieves the value of one IOMOD parameter, chosen by xf_IP, as text.")
         DOC_PARAMS("xf_IP: int")
         DOC_XF_IP
         DOC_RETURNS("retVal: str")
         DOC_ITEM("retVal", "str, 512 characters", "The value, the full 512 characters."))
KVTK_DOC(IomodSetIpField,
         DOC_HEAD("IomodSetIpField", "Sets the value of one IOMOD parameter, chosen by xf_IP, from text.")
         DOC_PARAMS("xf_IP: int, valueStr: str")
         DOC_XF_IP
         DOC_ITEM("valueStr", "str, 512 characters", "The new value.")
         DOC_RETURNS_NONE)
KVTK_DOC(ManyObsToPosVel,
         DOC_HEAD("ManyObsToPosVel",
                  "Computes an initial orbit vector from many observations by the Herrick-Gibbs method.\n"
                  "The library picks three of the first arrSize keys and returns the keys it used.\n"
                  DOC_EVERY_OUTPUT DOC_LIMITS("arrSize must lie in 0..the number of keys the list holds (IndexError\n"
                                              "otherwise); a list without storage raises AttributeError."))
         DOC_PARAMS("obsKeyArr: ObsKeyList, arrSize: int")
         DOC_KEY_LIST_IN("obsKeyArr")
         DOC_ITEM("arrSize", "int", "The number of keys to use, passed to the library as given.")
         DOC_RETURNS(DOC_ORBIT_HEAD ", arr3ObsKeys")
         DOC_ORBIT_ITEMS
         DOC_ITEM("[4] arr3ObsKeys", "ThreeObsKeyArray", "A new array: the keys of the three observations used."))
KVTK_DOC(ThreeObsToPosVel,
         DOC_HEAD("ThreeObsToPosVel", "Computes an initial orbit vector from three selected observations by the\n"
                                      "Herrick-Gibbs method.  " DOC_EVERY_OUTPUT)
         DOC_PARAMS("arr3ObsKeys: ThreeObsKeyArray")
         DOC_ITEM("arr3ObsKeys", "ThreeObsKeyArray", "The keys of the three observations, only read.")
         DOC_RETURNS(DOC_ORBIT_HEAD)
         DOC_ORBIT_ITEMS)
KVTK_DOC(TwoObsToPosVel,
         DOC_HEAD("TwoObsToPosVel", "Computes an initial orbit vector from two selected observations by the Two-Ob\n"
                                    "method, which works only with observation types 2, 3, 4, P and V.  "
                                    DOC_EVERY_OUTPUT)
         DOC_PARAMS("arr2ObsKeys: TwoObsKeyArray")
         DOC_ITEM("arr2ObsKeys", "TwoObsKeyArray", "The keys of the two observations, only read.")
         DOC_RETURNS(DOC_ORBIT_HEAD)
         DOC_ORBIT_ITEMS)
KVTK_DOC(FindTrack,
         DOC_HEAD("FindTrack",
                  "Computes the length of the track whose first observation is the one at index\n"
                  "startIdx of obsKeyArr; used in a loop that finds all the tracks of a list.  The\n"
                  "keys must first be sorted by sensor, satellite number, observation type, time and\n"
                  "elevation, the order in which ObsGetLoaded(-6) returns them."
                  DOC_LIMITS("arrSize must lie in 0..the number of keys the list holds and startIdx in\n"
                             "0..arrSize - 1 (IndexError otherwise); a list without storage raises AttributeError."))
         DOC_PARAMS("obsKeyArr: ObsKeyList, arrSize: int, startIdx: int")
         DOC_KEY_LIST_IN("obsKeyArr")
         DOC_ITEM("arrSize", "int", "The number of observations in the list to consider.")
         DOC_ITEM("startIdx", "int", "The index of the track's first observation.")
         DOC_RETURNS("errCode, trackLength")
         DOC_ITEM("[0] errCode", "int", "0 if the track was found, non-0 on an error.")
         DOC_ITEM("[1] trackLength", "int", "The number of observations in the track: 1 for a single one."))
KVTK_DOC(ATrackToPosVel,
         DOC_HEAD("ATrackToPosVel",
                  "Computes an initial orbit vector from the track of trackLength observations that\n"
                  "starts at index trackStartIdx of obsKeys, and returns the keys of the three\n"
                  "observations of the track that were used.  " DOC_EVERY_OUTPUT
                  DOC_LIMITS("trackStartIdx and trackLength must be at least 0 and their sum at most the number\n"
                             "of keys the list holds (IndexError otherwise); a list without storage raises\n"
                             "AttributeError."))
         DOC_PARAMS("obsKeys: ObsKeyList, trackStartIdx: int, trackLength: int")
         DOC_KEY_LIST_IN("obsKeys")
         DOC_ITEM("trackStartIdx", "int", "The index of the track's first observation.")
         DOC_ITEM("trackLength", "int", "The number of observations in the track.")
         DOC_RETURNS(DOC_ORBIT_HEAD ", trackObsKeys")
         DOC_ORBIT_ITEMS
         DOC_ITEM("[4] trackObsKeys", "ThreeObsKeyArray", "A new array: the keys of the three observations used."))

// -- the library and the IOMOD parameters ----------------------------------------------

int32_t Ops::ObsOpsInit(Self *self, int64_t apPtr) { return S::call<&BVTab::ObsOpsInit>(self, apPtr); }

// text_result gives the lambda a 128-character buffer to fill and turns that buffer into the
// returned string. The library call's own return value is not used.
kvtk::Str Ops::ObsOpsGetInfo(Self *self) {
    return korvane::text_result<kInfoWidth>([&](char *buf) { S::call<&BVTab::ObsOpsGetInfo>(self, buf); });
}

int32_t Ops::IomodLoadFile(Self *self, korvane::FileName iomodInputFile) {
    korvane::TextIn<kTextWidth> file(iomodInputFile);
    // If the file name does not convert, the library is not called.
    return file.ok() ? S::call<&BVTab::IomodLoadFile>(self, file.get()) : 0;
}

int32_t Ops::IomodSaveFile(Self *self, korvane::FileName iomodFile, int32_t saveMode, int32_t saveForm) {
    korvane::TextIn<kTextWidth> file(iomodFile);
    // Uses the same conversion as IomodLoadFile. saveMode and saveForm go to the library
    // unchecked, and saveForm 1 is documented as not implemented.
    return file.ok() ? S::call<&BVTab::IomodSaveFile>(self, file.get(), saveMode, saveForm) : 0;
}

kvtk::Str Ops::IomodGetIpCard(Self *self) {
    // Follows the same pattern as ObsOpsGetInfo, with the 512-character width.
    return korvane::text_result<kTextWidth>([&](char *buf) { S::call<&BVTab::IomodGetIpCard>(self, buf); });
}

PyObject *Ops::IomodGetIpAll(Self *self) {
    // The buffer is created before the call because the library writes extArr's doubles straight
    // into its storage; as a result, each call returns a new buffer.
    kvtk::Ref ext(Buffer128Class::make());
    if (!ext) return nullptr;
    // Receives the 8-character designator, which is decoded only after the call.
    korvane::TextOut<kNameWidth> name;
    if (!name.ok()) return nullptr;
    // Zeroed before the library fills them through their addresses.
    int32_t printIOHG = 0, useFirst3Obs = 0, satNum = 0, sortOrder = 0, runDC = 0, runRotas = 0;
    // The buffer's storage address comes from its own method table, in the same way as for the
    // vectors in Orbit.
    DoubleDataBuffer128Object *b = Buffer128Class::of(ext.get());
    S::call<&BVTab::IomodGetIpAll>(self, &printIOHG, &useFirst3Obs, &satNum, &sortOrder, name.get(), &runDC,
                                   &runRotas, b->vtab->to_ptr(b));
    // This call returns no code, so a failure shows only as a Python error, and the operation then
    // returns nullptr with no tuple.
    if (PyErr_Occurred()) return nullptr;
    // Decoding comes after the error check, so a failed call never reaches it; a failed decode
    // also returns nullptr.
    PyObject *text = name.decode();
    if (!text) return nullptr;
    // The tuple follows the order of DOC_IP_LIST, and ext.release() hands the new buffer over to
    // the tuple.
    return kvtk::out_tuple(printIOHG, useFirst3Obs, satNum, sortOrder, text, runDC, runRotas, ext.release());
}

PyObject *Ops::IomodSetIpAll(Self *self, int32_t printIOHG, int32_t useFirst3Obs, int32_t satNum, int32_t sortOrder,
                             kvtk::Text satName, int32_t runDC, int32_t runRotas, Buffer128Arg extArr) {
    // satName is fitted to the 8-character field first; if the conversion fails, the operation
    // returns before the library sees anything.
    korvane::TextIn<kNameWidth> name(satName);
    if (!name.ok()) return nullptr;
    // The caller's buffer is read in place through its own storage address, and no reference to it
    // is kept after the call.
    DoubleDataBuffer128Object *b = extArr.get();
    S::call<&BVTab::IomodSetIpAll>(self, printIOHG, useFirst3Obs, satNum, sortOrder, name.get(), runDC, runRotas,
                                   b->vtab->to_ptr(b));
    // Returns None on success, or nullptr if the call left a Python error.
    return kvtk::none_unless_failed();
}

kvtk::Str Ops::IomodGetIpField(Self *self, int32_t xf_IP) {
    // xf_IP goes to the library unchecked and chooses which parameter is written into the
    // 512-character buffer.
    return korvane::text_result<kTextWidth>([&](char *buf) { S::call<&BVTab::IomodGetIpField>(self, xf_IP, buf); });
}

PyObject *Ops::IomodSetIpField(Self *self, int32_t xf_IP, kvtk::Text valueStr) {
    // The value is fitted to 512 characters before the library applies it to the parameter chosen
    // by xf_IP.
    korvane::TextIn<kTextWidth> value(valueStr);
    if (!value.ok()) return nullptr;
    S::call<&BVTab::IomodSetIpField>(self, xf_IP, value.get());
    // Gives the same None-or-error result as IomodSetIpAll.
    return kvtk::none_unless_failed();
}

// -- states and tracks ------------------------------------------------------------------

PyObject *Ops::ManyObsToPosVel(Self *self, KeyListArg obsKeyArr, int32_t arrSize) {
    Orbit orbit;
    ListKeys list;
    // The order matters: first the outputs are made, then the list's address is taken
    // (AttributeError if it has none), then arrSize is checked against the list. Any failure
    // returns before the library is called.
    if (!orbit.make(true) || !list.of(obsKeyArr) || !count_inside(arrSize, list.n)) return nullptr;
    // The library sees only list.keys and arrSize, so count_inside is what keeps its reads inside
    // the list. It picks three of the first arrSize keys and writes them into orbit's key array.
    int32_t code = S::call<&BVTab::ManyObsToPosVel>(self, list.keys, arrSize, &orbit.time, orbit.pos_ptr(),
                                                    orbit.vel_ptr(), orbit.keys_ptr());
    // Only a Python error stops the operation here; a non-zero code still returns the full tuple.
    if (PyErr_Occurred()) return nullptr;
    return orbit.result(code);
}

PyObject *Ops::ThreeObsToPosVel(Self *self, ThreeKeysArg arr3ObsKeys) {
    Orbit orbit;
    // No key array is made, so the result has four items.
    if (!orbit.make(false)) return nullptr;
    // The fixed-size array needs no range check; its storage is passed to the library, which only
    // reads it.
    ThreeObsKeyArrayObject *keys = arr3ObsKeys.get();
    int32_t code = S::call<&BVTab::ThreeObsToPosVel>(self, keys->vtab->to_ptr(keys), &orbit.time, orbit.pos_ptr(),
                                                     orbit.vel_ptr());
    if (PyErr_Occurred()) return nullptr;
    return orbit.result(code);
}

PyObject *Ops::TwoObsToPosVel(Self *self, TwoKeysArg arr2ObsKeys) {
    Orbit orbit;
    if (!orbit.make(false)) return nullptr;
    // Works the same way as ThreeObsToPosVel, with the two-key array.
    TwoObsKeyArrayObject *keys = arr2ObsKeys.get();
    int32_t code = S::call<&BVTab::TwoObsToPosVel>(self, keys->vtab->to_ptr(keys), &orbit.time, orbit.pos_ptr(),
                                                   orbit.vel_ptr());
    if (PyErr_Occurred()) return nullptr;
    return orbit.result(code);
}

PyObject *Ops::FindTrack(Self *self, KeyListArg obsKeyArr, int32_t arrSize, int32_t startIdx) {
    // Stays zero until the library writes the length.
    int32_t trackLength = 0;
    ListKeys list;
    // Checks the address first, then arrSize against the list, then startIdx against arrSize, so
    // the first failing check decides which exception is raised.
    if (!list.of(obsKeyArr) || !count_inside(arrSize, list.n) || !start_inside(startIdx, arrSize, list.n))
        return nullptr;
    int32_t code = S::call<&BVTab::FindTrack>(self, list.keys, arrSize, startIdx, &trackLength);
    if (PyErr_Occurred()) return nullptr;
    // Returns two items, the code and the length, whatever the code.
    return kvtk::out_tuple(code, trackLength);
}

PyObject *Ops::ATrackToPosVel(Self *self, KeyListArg obsKeys, int32_t trackStartIdx, int32_t trackLength) {
    Orbit orbit;
    ListKeys list;
    // track_inside takes the place of the arrSize checks: here the library gets only a start and a
    // length, and their sum must stay within the list.
    if (!orbit.make(true) || !list.of(obsKeys) || !track_inside(trackStartIdx, trackLength, list.n)) return nullptr;
    // The library writes the keys of the three track observations it used into orbit's key array,
    // which makes the result five items.
    int32_t code = S::call<&BVTab::ATrackToPosVel>(self, list.keys, trackStartIdx, trackLength, &orbit.time,
                                                   orbit.pos_ptr(), orbit.vel_ptr(), orbit.keys_ptr());
    if (PyErr_Occurred()) return nullptr;
    return orbit.result(code);
}

// Builds the module from Traits and OBSOPS_OPS, the same list the header passes to
// KVTK_DECLARE_SERVICE; the Ops definitions above follow that list's names and signatures.
KVTK_SERVICE_MODULE(_observation_ops_core, Traits, OBSOPS_OPS)
