// _ObsService over ObsWrapper.  Every operation converts its arguments,
// calls the forwarder of the same name and converts the results; a failure
// inside an operation reaches the caller whatever its result type.  Codes of
// the operations on one observation are recorded on its key.
#include "_observation_core.hpp"
#include "korvane/data/_common.hpp"
#include "korvane/services/_import_groups.hpp"
#include "kvtk/doc.hpp"

using namespace korvane::obs;

namespace {

// Widths the library documents for the text it reads and writes.
constexpr size_t kInfoWidth = 128;
// Every TextIn and TextOut in this file is sized by this constant, so changing it changes at once
// the buffer the library reads from or writes into for every file name, card and field value; only
// ObsGetInfo uses kInfoWidth.
constexpr size_t kTextWidth = 512;  // file names, cards, field values

// Filled when the module is imported, through the single FunctionImport entry in the traits below,
// which writes the address of CreateObservationFromFields from korvane.data.obs into this pointer;
// ObsGetAllFields calls it to build the record it returns.
CreateObservationFromFieldsFn create_observation = nullptr;

// Imports BaseOb plus one class per name that KORVANE_OBSERVATION_TYPES lists, each declared with
// the instance size of BaseObObject; this array is joined into the traits' class list with the
// shared import groups.
constexpr std::array observation_classes{
    KORVANE_CLASS("korvane.data.obs", BaseOb),
#define OBS_TYPE_CLASS(Class) kvtk::TypeImport{"korvane.data.obs", #Class, sizeof(BaseObObject)},
    KORVANE_OBSERVATION_TYPES(OBS_TYPE_CLASS)
#undef OBS_TYPE_CLASS
};

// The traits name the module, tie _ObsService to ObsWrapper and its binding, and list what is
// resolved at import: four required services, the joined classes, five captures that fill the
// stores behind ObsKeyClass, ObsKeyListClass, Vector3Class, Buffer128Class and BaseObClass (which
// make and check instances below), and the one function pointer.
KVTK_SERVICE_TRAITS(
    "korvane.services._observation_core", _ObsService, _observation_binding, "korvane.wrappers.observation_binding",
    ObsWrapper, ObsInit, OBSERVATION_OPS,
    static constexpr std::array<kvtk::Required, 4> required{{{"korvane.services.timekeeping_front", "TimeFuncService"},
                                                            {"korvane.services.earth_model_front", "EnvConstService"},
                                                            {"korvane.services.zured_math_front", "ZuredFuncService"},
                                                            {"korvane.services.sensor_front", "SensorService"}}};
    static constexpr std::array<kvtk::Required, 4> imports{{{"korvane.services.timekeeping_front", "TimeFuncService"},
                                                           {"korvane.services.earth_model_front", "EnvConstService"},
                                                           {"korvane.services.sensor_front", "SensorService"},
                                                           {"korvane.services.zured_math_front", "ZuredFuncService"}}};
    static constexpr auto classes =
        kvtk::join(korvane::imports::base_key, korvane::imports::obs_key, korvane::imports::obs_key_list,
                   korvane::imports::vector_classes, korvane::imports::double_buffers, observation_classes);
    static constexpr std::array<kvtk::Capture, 5> captures{{{"ObsKey", ObsKeyClass::store},
                                                            {"ObsKeyList", ObsKeyListClass::store},
                                                            {"Vector3", Vector3Class::store},
                                                            {"DoubleDataBuffer128", Buffer128Class::store},
                                                            {"BaseOb", BaseObClass::store}}};
    static inline std::array<kvtk::FunctionImport, 1> functions{
        {{"korvane.data.obs", "CreateObservationFromFields", kCreateObservationFromFieldsSignature,
          reinterpret_cast<void (**)()>(&create_observation)}}};)

// -- what several operations share -----------------------------------------------------

// A new ObsKeyList holding as many keys as `count(&n)` (the library's count)
// gives, which `fill(keys)` lets the library write; the list then makes its
// ObsKey objects.  With a count of 0 the library is not asked to fill.
template <class Count, class Fill>
ObsKeyListResult key_list(Count &&count, Fill &&fill) {
    // counted_result asks count for n, makes an ObsKeyList sized to n and hands its key storage to
    // fill; if any of those steps fails the result is null and is passed on to the caller
    // unchanged.
    kvtk::Ref list(kvtk::counted_result<ObsKeyListClass>(count, fill));
    if (!list) return {nullptr};
    ObsKeyListObject *l = ObsKeyListClass::of(list.get());
    // For an empty list the ObsKey objects are not built either, so a count of 0 yields an empty
    // ObsKeyList with no library call beyond the count.
    if (ObsKeyList_count(l) != 0) {
        // Called through the list's own method table, so a subclass that overrides
        // _build_observation_keys gets its version; the result is only tested for null and then
        // dropped.
        kvtk::Ref built(l->vtab->_build_observation_keys(l));
        if (!built) return {nullptr};
    }
    // The caller receives the list's reference; the built result is released when its Ref goes out
    // of scope.
    return {list.release()};
}

// The address of a vector's three doubles, through its own method table.
double *vector_ptr(PyObject *v) {
    // of() does no type check here: every caller passes a vector it has just made, a Vector3Arg,
    // or one that field_instance has already checked.
    Vector3Object *o = Vector3Class::of(v);
    return o->vtab->to_ptr(o);
}

// The library reads or writes the buffer's doubles through this address: ObsGetAllFields hands it
// a new buffer to fill, and the adding and updating calls pass the record's extArr.
double *buffer_ptr(PyObject *b) {
    DoubleDataBuffer128Object *o = Buffer128Class::of(b);
    return o->vtab->to_ptr(o);
}

// What the adding and updating exports take of a record besides its numbers:
// the two characters (as ord() gives them, low eight bits), then the storage
// of its extra array and vectors, each checked as an instance of its class
// before its address is taken.  The objects are held until the call is over.
struct RecordParts {
    // The converted characters; their v members are what the library receives for the security
    // class and the observation type.
    kvtk::CharText secClass, obsType;
    // These references keep each object alive while its raw pointer is in use, even if the
    // record's attribute is reassigned before the library call returns.
    kvtk::Ref ext, vel, pos;
    // They stay null until storage() reaches the matching step, so after a failed check the later
    // pointers are still null.
    double *extArr = nullptr, *velPtr = nullptr, *posPtr = nullptr;

    // The && stops at the first failure, so obsType is not converted when secClass cannot be, and
    // the conversion's error is what the caller sees.
    bool chars(BaseObObject *ob) { return kvtk::to_c(ob->secClass, &secClass) && kvtk::to_c(ob->obsType, &obsType); }

    // All three references are taken first; the checks then run in the order extArr, vel, pos, so
    // the first field of the wrong class is the one reported.
    bool storage(BaseObObject *ob) {
        ext = kvtk::Ref::borrow(ob->extArr);
        vel = kvtk::Ref::borrow(ob->vel);
        pos = kvtk::Ref::borrow(ob->pos);
        // Each check comes before its pointer is read, because buffer_ptr and vector_ptr take the
        // object's class for granted.
        if (!kvtk::field_instance<Buffer128Class>(ext.get(), "extArr")) return false;
        extArr = buffer_ptr(ext.get());
        if (!kvtk::field_instance<Vector3Class>(vel.get(), "vel")) return false;
        velPtr = vector_ptr(vel.get());
        if (!kvtk::field_instance<Vector3Class>(pos.get(), "pos")) return false;
        posPtr = vector_ptr(pos.get());
        return true;
    }
};

// The two lines of a TTY card, each stripped, as a tuple; takes both texts.
PyObject *two_lines(PyObject *first, PyObject *second) {
    // keep owns the second text from the start, so it is released on every failure path, including
    // when stripping the first line fails.
    kvtk::Ref keep(second);
    kvtk::Ref a(korvane::stripped(first).obj);
    // The second line is stripped only if the first succeeded; keep.release() passes the reference
    // on to stripped.
    kvtk::Ref b(a ? korvane::stripped(keep.release()).obj : nullptr);
    // PyTuple_Pack takes its own references to both strings, and a and b drop theirs on return.
    return b ? PyTuple_Pack(2, a.get(), b.get()) : nullptr;
}

} // namespace

// Documentation strings: name, description, parameters, results.

#define DOC_CODE(what) DOC_RETURNS("errCode: int") DOC_ITEM("errCode", "int", "0 if " what ", non-0 on an error.")
// The width given here matches kTextWidth, the buffer that receives the file name.
#define DOC_OBS_FILE(text) DOC_ITEM("obsFile", "str, 512 characters", text)
#define DOC_OBS_KEY DOC_ITEM("obsKey", "ObsKey", "The observation's unique key.")
// Shared by ObsSaveFile and ObsSaveFileGID, so the two save modes and save forms are described the
// same way in both.
#define DOC_SAVE_MODES                                                                        \
    DOC_ITEM("saveMode", "int", "0 creates a new file, 1 appends to an existing one.")          \
    DOC_ITEM("saveForm", "int", "0 writes the text form; 1 is reserved and not implemented.")
// Used by every GID operation that takes a group, so all of them describe gid with the same text.
#define DOC_GID DOC_ITEM("gid", "int", "The group id of the observations.")

// The observation fields, their types, meanings and units.
#define DOC_F_SECCLASS(type) DOC_ITEM("secClass", type, "The security classification.")
// Used alone by ObsFieldsToObsKey and, inside DOC_FIELDS_12, by both card-building operations.
#define DOC_F_NUMBERS                                                                        \
    DOC_ITEM("satNum", "int", "The satellite number.")                                        \
    DOC_ITEM("senNum", "int", "The sensor number.")                                           \
    DOC_ITEM("obsTimeDs50UTC", "double", "The observation time, days since 1950 UTC.")
// The seven measurements in the order that the card operations and ObsAddFrFields pass them to the
// library.
#define DOC_F_MEASUREMENTS                                                                   \
    DOC_ITEM("elOrDec", "double", "The elevation or declination, degrees.")                   \
    DOC_ITEM("azOrRA", "double", "The azimuth or right ascension, degrees.")                  \
    DOC_ITEM("range", "double", "The range, km.")                                             \
    DOC_ITEM("rangeRate", "double", "The range rate, km/s.")                                  \
    DOC_ITEM("elRate", "double", "The elevation rate, degrees/s.")                            \
    DOC_ITEM("azRate", "double", "The azimuth rate, degrees/s.")                              \
    DOC_ITEM("rangeAccel", "double", "The range acceleration, km/s^2.")
#define DOC_F_OBSTYPE(type) DOC_ITEM("obsType", type, "The observation type.")
// Only ObsFieldsToB3Card documents these; ObsFieldsToTTYCard takes no tags.
#define DOC_F_TAGS                                                                            \
    DOC_ITEM("trackInd", "int", "The track position indicator: 3 start of track, 4 in track, 5 end of track.") \
    DOC_ITEM("ASTAT", "int", "The association status assigned by SPADOC.")                    \
    DOC_ITEM("siteTag", "int", "The original satellite number.")                              \
    DOC_ITEM("spadocTag", "int", "The SPADOC-assigned tag number.")
#define DOC_F_POS DOC_ITEM("pos", "Vector3", "The position X, Y, Z, km (ECI or EFG).")
// Twelve items: secClass, the three numbers, the seven measurements and obsType, in the order of
// the card operations' parameters.
#define DOC_FIELDS_12(chars)                                                                  \
    DOC_F_SECCLASS(chars) DOC_F_NUMBERS DOC_F_MEASUREMENTS DOC_F_OBSTYPE(chars)
// The one-line parameter form of the same twelve fields; it must stay in step with DOC_FIELDS_12
// and with the signatures of ObsFieldsToB3Card and ObsFieldsToTTYCard.
#define DOC_FIELD_LIST_12(chars)                                                              \
    "secClass: " chars ", satNum: int, senNum: int, obsTimeDs50UTC: double, elOrDec: double, azOrRA: double, " \
    "range: double, rangeRate: double, elRate: double, azRate: double, rangeAccel: double, obsType: " chars
#define DOC_TAG_LIST "trackInd: int, ASTAT: int, siteTag: int, spadocTag: int"

// Appended after a blank line to the heads of ObsGetLoaded and ObsGetLoadedGID, whose order
// argument selects one of these codes.
#define DOC_ORDERS                                                                                            \
    "The orders (a positive code sorts descending, a negative one ascending), most significant key first:\n" \
    "    +1/-1 time, sensor, observation type, elevation\n"                                                  \
    "    +2/-2 time, elevation\n"                                                                            \
    "    +3/-3 time, sensor, observation type, elevation, satellite number\n"                                \
    "    +4/-4 sensor, satellite number, time, elevation\n"                                                  \
    "    +5/-5 sensor, time, elevation\n"                                                                    \
    "    +6/-6 sensor, satellite number, observation type, time, elevation\n"                                \
    "    +7/-7 satellite number, time, sensor, observation type, elevation\n"                                \
    "    +8/-8 the order in which the observations were read: +8 reversed, -8 the same\n"                    \
    "    9     the order of the library's internal tree"
#define DOC_ORDER DOC_ITEM("order", "int", "The order of the keys (see above).")
// Used by both key-list operations, whose results come from key_list.
#define DOC_KEY_LIST DOC_RETURNS("obsKeys: ObsKeyList") \
    DOC_ITEM("obsKeys", "ObsKeyList", "The keys, an int64 array, with one ObsKey per key.")

// Each KVTK_DOC attaches to one operation of OBSERVATION_OPS a head, a parameter line, one item
// per parameter and the result description, built by pasting the macros above into a single
// string.
KVTK_DOC(ObsInit,
         DOC_HEAD("ObsInit", "Initialises Obs.dll for use in the program.")
         DOC_PARAMS("apPtr: int64")
         DOC_ITEM("apPtr", "int64", "The handle that was returned from DllMainInit.")
         DOC_CODE("Obs.dll was initialised"))
KVTK_DOC(ObsGetInfo,
         DOC_HEAD("ObsGetInfo", "Returns information on the current version of Obs.dll, which the library places\n"
                                "in the text buffer passed to it.")
         DOC_NO_PARAMS
         DOC_RETURNS("infoStr: str")
         DOC_ITEM("infoStr", "str, 128 characters", "The version information, the full 128 characters."))
KVTK_DOC(ObsSetTTYYear,
         DOC_HEAD("ObsSetTTYYear", "Sets the year used for input files in the transmission (TTY) observation format.")
         DOC_PARAMS("ttyYear: int")
         DOC_ITEM("ttyYear", "int", "The year, in 2 or 4 digits.")
         DOC_RETURNS_NONE)
KVTK_DOC(ObsLoadFile,
         DOC_HEAD("ObsLoadFile", "Loads observation data from an input text file.")
         DOC_PARAMS("obsFile: str")
         DOC_OBS_FILE("The name of the file containing observation data.")
         DOC_CODE("the file was read"))
KVTK_DOC(ObsSaveFile,
         DOC_HEAD("ObsSaveFile", "Saves the currently loaded observations to a file.")
         DOC_PARAMS("obsFile: str, saveMode: int, saveForm: int")
         DOC_OBS_FILE("The name of the file to write.")
         DOC_SAVE_MODES
         DOC_CODE("the data were saved"))
KVTK_DOC(ObsRemove,
         DOC_HEAD("ObsRemove", "Removes the observation with the given key from the set of loaded observations.\n"
                               "A non-0 library code is recorded on the key.")
         DOC_PARAMS("obsKey: ObsKey")
         DOC_OBS_KEY
         DOC_RETURNS_NONE)
KVTK_DOC(ObsRemoveAll,
         DOC_HEAD("ObsRemoveAll", "Removes all loaded observations from memory.")
         DOC_NO_PARAMS
         DOC_CODE("all were removed"))
KVTK_DOC(ObsGetCount,
         DOC_HEAD("ObsGetCount", "Returns the number of observations currently loaded.")
         DOC_NO_PARAMS
         DOC_RETURNS("numObss: int")
         DOC_ITEM("numObss", "int", "The number of observations loaded."))
KVTK_DOC(ObsGetLoaded,
         DOC_HEAD("ObsGetLoaded", "Retrieves the keys of all loaded observations, through which their data can be\n"
                                  "reached.\n\n" DOC_ORDERS)
         DOC_PARAMS("order: int")
         DOC_ORDER
         DOC_KEY_LIST)
KVTK_DOC(ObsLoadCard,
         DOC_HEAD("ObsLoadCard", "Loads a single observation card of any observation format (B3, TTY, ...), but not\n"
                                 "an OBSFIL= line.")
         DOC_PARAMS("card: str")
         DOC_ITEM("card", "str, 512 characters", "The observation card.")
         DOC_CODE("the card was read"))
KVTK_DOC(ObsAddFrB3Card,
         DOC_HEAD("ObsAddFrB3Card",
                  "Adds an observation from a string in B3 observation format.  The returned key has\n"
                  "errors when the library returns a value of 0 or below.")
         DOC_PARAMS("card: str")
         DOC_ITEM("card", "str, 512 characters", "One observation in B3 card format.")
         DOC_RETURNS("obsKey: ObsKey")
         DOC_ITEM("obsKey", "ObsKey", "A new key holding the new observation's key."))
KVTK_DOC(ObsAddFrFields,
         DOC_HEAD("ObsAddFrFields", "Adds one observation from its fields.  Depending on the observation type some\n"
                                    "fields may be unavailable and left blank.")
         DOC_PARAMS("base_ob: BaseOb")
         DOC_ITEM("base_ob", "BaseOb",
                  "The observation record: secClass, satNum, senNum, obsTimeDs50UTC, the seven\n"
                  "        measurements, obsType, trackInd, ASTAT, siteTag, spadocTag, pos, vel and extArr.")
         DOC_RETURNS("obsKey: ObsKey")
         DOC_ITEM("obsKey", "ObsKey", "The record's own observation_key, which received the new key."))
KVTK_DOC(ObsGetAllFields,
         DOC_HEAD("ObsGetAllFields",
                  "Retrieves all data of an observation in one call.  Depending on the observation\n"
                  "type some fields may be unavailable.  A non-0 library code is recorded on the key.")
         DOC_PARAMS("obsKey: ObsKey")
         DOC_OBS_KEY
         DOC_RETURNS("base_ob: BaseOb")
         DOC_ITEM("base_ob", "BaseOb",
                  "A new record with all fields of the observation: secClass (str), satNum,\n"
                  "        senNum, obsTimeDs50UTC (days since 1950 UTC), elOrDec and azOrRA (degrees),\n"
                  "        range (km), rangeRate (km/s), elRate and azRate (degrees/s), rangeAccel\n"
                  "        (km/s^2), obsType (str), trackInd, ASTAT, siteTag, spadocTag, pos (km),\n"
                  "        vel (km/s) and extArr."))
KVTK_DOC(ObsUpdateFrFields,
         DOC_HEAD("ObsUpdateFrFields",
                  "Updates an existing observation with the record's new data.  The observation is\n"
                  "chosen by the record's observation_key; satNum, senNum and obsTimeDs50UTC are\n"
                  "not sent.  A non-0 library code is recorded on that key.")
         DOC_PARAMS("base_ob: BaseOb")
         DOC_ITEM("base_ob", "BaseOb", "The observation record with the new data.")
         DOC_RETURNS_NONE)
KVTK_DOC(ObsGetField,
         DOC_HEAD("ObsGetField", "Retrieves the value of one field of an observation, chosen by xf_Obs:\n"
                                 "    1 security classification, 2 satellite number, 3 sensor number,\n"
                                 "    4 observation time (days since 1950 UTC), 5 elevation, 6 declination,\n"
                                 "    7 azimuth, 8 right ascension (degrees), 9 range (km), 10 range rate (km/s),\n"
                                 "    11 elevation rate, 12 azimuth rate (degrees/s), 13 range acceleration (km/s^2),\n"
                                 "    14 observation type, 15 track position indicator, 16 association status,\n"
                                 "    17 original satellite number, 18 SPADOC tag, 19-21 position X, Y, Z (km),\n"
                                 "    22-24 velocity X, Y, Z (km/s).\n"
                                 "A non-0 library code is recorded on the key.")
         DOC_PARAMS("obsKey: ObsKey, xf_Obs: int")
         DOC_OBS_KEY
         DOC_ITEM("xf_Obs", "int", "The field number (see above).")
         DOC_RETURNS("strValue: str")
         DOC_ITEM("strValue", "str", "The field's value, without surrounding white space."))
KVTK_DOC(ObsSetField,
         DOC_HEAD("ObsSetField", "Updates the value of one field of an observation, given as text (field numbers as\n"
                                 "for ObsGetField).  A non-0 library code is recorded on the key.")
         DOC_PARAMS("obsKey: ObsKey, xf_Obs: int, strValue: str")
         DOC_OBS_KEY
         DOC_ITEM("xf_Obs", "int", "The field number.")
         DOC_ITEM("strValue", "str, 512 characters", "The new value.")
         DOC_RETURNS_NONE)
KVTK_DOC(ObsGetB3Card,
         DOC_HEAD("ObsGetB3Card", "Returns the observation as a B3 card string.  A non-0 library code is recorded on\n"
                                  "the key.")
         DOC_PARAMS("obsKey: ObsKey")
         DOC_OBS_KEY
         DOC_RETURNS("b3Card: str")
         DOC_ITEM("b3Card", "str", "The B3 card, without surrounding white space."))
KVTK_DOC(ObsGetTTYCard,
         DOC_HEAD("ObsGetTTYCard", "Returns the observation as a TTY card: the first line, and the second line, which\n"
                                   "may be unavailable for some observation types.  A non-0 library code is recorded\n"
                                   "on the key.")
         DOC_PARAMS("obsKey: ObsKey")
         DOC_OBS_KEY
         DOC_RETURNS("ttyCard1: str, ttyCard2: str")
         DOC_ITEM("ttyCard1", "str", "The first line, without surrounding white space.")
         DOC_ITEM("ttyCard2", "str", "The second line, without surrounding white space."))
KVTK_DOC(ObsFieldsToB3Card,
         DOC_HEAD("ObsFieldsToB3Card", "Constructs a B3 card string from the given observation fields.")
         DOC_PARAMS(DOC_FIELD_LIST_12("int") ", " DOC_TAG_LIST ", pos: Vector3")
         DOC_FIELDS_12("int, a character code") DOC_F_TAGS DOC_F_POS
         DOC_RETURNS("b3Card: str")
         DOC_ITEM("b3Card", "str", "The B3 card, without surrounding white space."))
KVTK_DOC(ObsFieldsToTTYCard,
         DOC_HEAD("ObsFieldsToTTYCard", "Constructs a TTY card from the given observation fields: the first line, and\n"
                                        "the second line, which may be unavailable for some observation types.")
         DOC_PARAMS(DOC_FIELD_LIST_12("int") ", pos: Vector3")
         DOC_FIELDS_12("int, a character code") DOC_F_POS
         DOC_RETURNS("ttyCard1: str, ttyCard2: str")
         DOC_ITEM("ttyCard1", "str", "The first line, without surrounding white space.")
         DOC_ITEM("ttyCard2", "str", "The second line, without surrounding white space."))
KVTK_DOC(ObsFieldsToObsKey,
         DOC_HEAD("ObsFieldsToObsKey", "Computes an observation key from a satellite number, a sensor number and an\n"
                                       "observation time.")
         DOC_PARAMS("satNum: int, senNum: int, obsTimeDs50UTC: double")
         DOC_F_NUMBERS
         DOC_RETURNS("obsKey: int64")
         DOC_ITEM("obsKey", "int64", "The observation key that the fields give."))
KVTK_DOC(ObsB3Parse,
         DOC_HEAD("ObsB3Parse", "Parses observation data from a B3 card string.")
         DOC_PARAMS("b3ObsCard: str")
         DOC_ITEM("b3ObsCard", "str, 512 characters", "One B3 observation card.")
         DOC_RETURNS("errCode, secClass, satNum, senNum, obsTimeDs50UTC, elOrDec, azOrRA, range, rangeRate, "
                     "elRate, azRate, rangeAccel, obsType, trackInd, ASTAT, siteTag, spadocTag, pos")
         DOC_ITEM("[0] errCode", "int", "0 on success, -1 on failure.")
         DOC_ITEM("[1] secClass", "str", "The security classification.")
         DOC_ITEM("[2] satNum", "int", "The satellite number.")
         DOC_ITEM("[3] senNum", "int", "The sensor number.")
         DOC_ITEM("[4] obsTimeDs50UTC", "double", "The observation time, days since 1950 UTC.")
         DOC_ITEM("[5] elOrDec", "double", "The elevation or declination, degrees.")
         DOC_ITEM("[6] azOrRA", "double", "The azimuth or right ascension, degrees.")
         DOC_ITEM("[7] range", "double", "The range, km.")
         DOC_ITEM("[8] rangeRate", "double", "The range rate, km/s.")
         DOC_ITEM("[9] elRate", "double", "The elevation rate, degrees/s.")
         DOC_ITEM("[10] azRate", "double", "The azimuth rate, degrees/s.")
         DOC_ITEM("[11] rangeAccel", "double", "The range acceleration, km/s^2.")
         DOC_ITEM("[12] obsType", "str", "The observation type.")
         DOC_ITEM("[13] trackInd", "int", "The track position indicator: 3 start, 4 in track, 5 end of track.")
         DOC_ITEM("[14] ASTAT", "int", "The association status assigned by SPADOC.")
         DOC_ITEM("[15] siteTag", "int", "The original satellite number.")
         DOC_ITEM("[16] spadocTag", "int", "The SPADOC-assigned tag number.")
         DOC_ITEM("[17] pos", "Vector3", "The position X, Y, Z, km (ECI or EFG)."))
KVTK_DOC(ObsLoadFileGID,
         DOC_HEAD("ObsLoadFileGID",
                  "Loads observation data from a text file and puts them in the given group, so that\n"
                  "the group's observations can be retrieved, removed and saved by its group id.")
         DOC_PARAMS("obsFile: str, gid: int")
         DOC_OBS_FILE("The name of the file with the observation data.")
         DOC_ITEM("gid", "int", "The group id to give the loaded observations.")
         DOC_CODE("the file was read"))
KVTK_DOC(ObsSaveFileGID,
         DOC_HEAD("ObsSaveFileGID", "Saves the loaded observations of the given group to a file, creating it or\n"
                                    "appending to it.")
         DOC_PARAMS("obsFile: str, gid: int, saveMode: int, saveForm: int")
         DOC_OBS_FILE("The name of the file to write.")
         DOC_GID
         DOC_SAVE_MODES
         DOC_CODE("the data were saved"))
KVTK_DOC(ObsRemoveGID,
         DOC_HEAD("ObsRemoveGID", "Removes all observations of the given group from the set of loaded observations.")
         DOC_PARAMS("gid: int")
         DOC_GID
         DOC_CODE("the group's observations were removed"))
KVTK_DOC(ObsGetCountGID,
         DOC_HEAD("ObsGetCountGID", "Returns the number of loaded observations of the given group.")
         DOC_PARAMS("gid: int")
         DOC_GID
         DOC_RETURNS("numObss: int")
         DOC_ITEM("numObss", "int", "The number of loaded observations with that group id."))
KVTK_DOC(ObsGetLoadedGID,
         DOC_HEAD("ObsGetLoadedGID", "Retrieves the keys of all loaded observations of the given group, in the chosen\n"
                                     "sort order, for access to their data.\n\n" DOC_ORDERS)
         DOC_PARAMS("gid: int, order: int")
         DOC_GID
         DOC_ORDER
         DOC_KEY_LIST)
KVTK_DOC(ObsTypeCToI,
         DOC_HEAD("ObsTypeCToI", "Converts an observation type from character to integer.")
         DOC_PARAMS("obsTypeChar: str")
         DOC_ITEM("obsTypeChar", "str, one character", "The type character.")
         DOC_RETURNS("obsTypeInt: int")
         DOC_ITEM("obsTypeInt", "int", "The type number."))
KVTK_DOC(ObsTypeIToC,
         DOC_HEAD("ObsTypeIToC", "Converts an observation type from integer to character.")
         DOC_PARAMS("obsTypeInt: int")
         DOC_ITEM("obsTypeInt", "int", "The type number.")
         DOC_RETURNS("obsTypeChar: str")
         DOC_ITEM("obsTypeChar", "str, one character", "The type character."))

// -- the library, the set as a whole -------------------------------------------------------

int32_t Ops::ObsInit(Self *self, int64_t apPtr) { return S::call<&BVTab::ObsInit>(self, apPtr); }

// The lambda lets the library fill a kInfoWidth buffer, and the text comes back at full width,
// unlike the card and field getters, which strip it.
kvtk::Str Ops::ObsGetInfo(Self *self) {
    return korvane::text_result<kInfoWidth>([&](char *buf) { S::call<&BVTab::ObsGetInfo>(self, buf); });
}

// The library returns nothing here; none_unless_failed gives None, or null when the call left an
// error pending.
PyObject *Ops::ObsSetTTYYear(Self *self, int32_t ttyYear) {
    S::call<&BVTab::ObsSetTTYYear>(self, ttyYear);
    return kvtk::none_unless_failed();
}

// If the name cannot be converted, the 0 returned is not the library's success code: the
// conversion's pending error is what reaches the caller.
int32_t Ops::ObsLoadFile(Self *self, korvane::FileName obsFile) {
    korvane::TextIn<kTextWidth> file(obsFile);
    return file.ok() ? S::call<&BVTab::ObsLoadFile>(self, file.get()) : 0;
}

// saveMode and saveForm go to the library unchecked, after the same file-name conversion as
// ObsLoadFile.
int32_t Ops::ObsSaveFile(Self *self, korvane::FileName obsFile, int32_t saveMode, int32_t saveForm) {
    korvane::TextIn<kTextWidth> file(obsFile);
    return file.ok() ? S::call<&BVTab::ObsSaveFile>(self, file.get(), saveMode, saveForm) : 0;
}

// A key that cannot be read stops the call before the library is reached.
PyObject *Ops::ObsRemove(Self *self, ObsKeyArg obsKey) {
    int64_t key;
    if (!obsKey.value(&key)) return nullptr;
    int32_t code = S::call<&BVTab::ObsRemove>(self, key);
    // The library's error is checked first, so the code is recorded on the key only when the call
    // itself did not fail.
    if (PyErr_Occurred() || !obsKey.record(code)) return nullptr;
    Py_RETURN_NONE;
}

int32_t Ops::ObsRemoveAll(Self *self) { return S::call<&BVTab::ObsRemoveAll>(self); }

int32_t Ops::ObsGetCount(Self *self) { return S::call<&BVTab::ObsGetCount>(self); }

// The count comes from the library itself, never from an override of ObsGetCount.
ObsKeyListResult Ops::ObsGetLoaded(Self *self, int32_t order) {
    // Each try_call stores the library's result through its first argument; fill passes nullptr
    // because ObsGetLoaded writes the keys into the array. The lambdas hand try_call's return to
    // counted_result, which uses it to stop on failure.
    return key_list([&](int32_t *n) { return S::try_call<&BVTab::ObsGetCount>(n, self); },
                    [&](int64_t *keys) { return S::try_call<&BVTab::ObsGetLoaded>(nullptr, self, order, keys); });
}

int32_t Ops::ObsLoadCard(Self *self, kvtk::Text card) {
    korvane::TextIn<kTextWidth> text(card);
    return text.ok() ? S::call<&BVTab::ObsLoadCard>(self, text.get()) : 0;
}

// -- observations by key --------------------------------------------------------------------

ObsKeyResult Ops::ObsAddFrB3Card(Self *self, kvtk::Text card) {
    // The key is made before the library sees the card, so a failed allocation stops the call
    // before an observation is added that no key could return.
    kvtk::Ref key(ObsKeyClass::make());
    if (!key) return {nullptr};
    korvane::TextIn<kTextWidth> text(card);
    if (!text.ok()) return {nullptr};
    // The library answers with the new key's value; the operation's documentation says a value of
    // 0 or below leaves the returned key marked with errors rather than raising.
    int64_t value = S::call<&BVTab::ObsAddFrB3Card>(self, text.get());
    if (PyErr_Occurred() || !ObsKeyArg::set(key.get(), value)) return {nullptr};
    return {key.release()};
}

ObsKeyResult Ops::ObsAddFrFields(Self *self, BaseObArg base_ob) {
    BaseObObject *ob = base_ob.get();
    RecordParts parts;
    // The characters are converted before anything is borrowed, so a bad secClass or obsType fails
    // without touching the key or the storage.
    if (!parts.chars(ob)) return {nullptr};
    // The key receives the library's answer: it must be one before the library adds anything.
    kvtk::Ref key = kvtk::Ref::borrow(ob->observation_key);
    // The key is checked before the storage; if either check fails the library is not called.
    if (!kvtk::field_instance<ObsKeyClass>(key.get(), "observation_key") || !parts.storage(ob)) return {nullptr};
    // The pointers go in the order pos, vel, extArr, which is not the order in which RecordParts
    // checks them.
    int64_t value = S::call<&BVTab::ObsAddFrFields>(
        self, parts.secClass.v, ob->satNum, ob->senNum, ob->obsTimeDs50UTC, ob->elOrDec, ob->azOrRA, ob->range,
        ob->rangeRate, ob->elRate, ob->azRate, ob->rangeAccel, parts.obsType.v, ob->trackInd, ob->ASTAT, ob->siteTag,
        ob->spadocTag, parts.posPtr, parts.velPtr, parts.extArr);
    // The value is written into the record's own key object, and that same object is returned, so
    // the caller's record and the result share one key.
    if (PyErr_Occurred() || !ObsKeyArg::set(key.get(), value)) return {nullptr};
    return {key.release()};
}

BaseObResult Ops::ObsGetAllFields(Self *self, ObsKeyArg obsKey) {
    kvtk::Ref pos(Vector3Class::make());
    // Each object is made only if the one before it was, so a single test on ext catches any
    // failed allocation, and the Refs free whatever was made.
    kvtk::Ref vel(pos ? Vector3Class::make() : nullptr);
    kvtk::Ref ext(vel ? Buffer128Class::make() : nullptr);
    if (!ext) return {nullptr};
    int64_t key;
    // The key is read after allocation, so a bad key costs only the three new objects, which are
    // freed on return.
    if (!obsKey.value(&key)) return {nullptr};
    // Zero-initialised, so a field that the library leaves unwritten for an observation type comes
    // back as 0 or a NUL character.
    char secClass = 0, obsType = 0;
    int32_t satNum = 0, senNum = 0, trackInd = 0, ASTAT = 0, siteTag = 0, spadocTag = 0;
    double time = 0.0, elOrDec = 0.0, azOrRA = 0.0, range = 0.0, rangeRate = 0.0, elRate = 0.0, azRate = 0.0,
           rangeAccel = 0.0;
    // The three storage objects are filled in place through their addresses, and their Refs still
    // own them afterwards.
    int32_t code = S::call<&BVTab::ObsGetAllFields>(
        self, key, &secClass, &satNum, &senNum, &time, &elOrDec, &azOrRA, &range, &rangeRate, &elRate, &azRate,
        &rangeAccel, &obsType, &trackInd, &ASTAT, &siteTag, &spadocTag, vector_ptr(pos.get()),
        vector_ptr(vel.get()), buffer_ptr(ext.get()));
    // Recorded before anything else reaches the library, so the error carries this call's message.
    if (PyErr_Occurred() || !obsKey.record(code)) return {nullptr};
    // Called with the caller's key object as its first argument and with the three filled objects;
    // its result, null included, is returned unchanged.
    return {create_observation(obsKey.obj, secClass, satNum, senNum, time, elOrDec, azOrRA, range, rangeRate, elRate,
                               azRate, rangeAccel, obsType, trackInd, ASTAT, siteTag, spadocTag, pos.get(),
                               vel.get(), ext.get())};
}

PyObject *Ops::ObsUpdateFrFields(Self *self, BaseObArg base_ob) {
    BaseObObject *ob = base_ob.get();
    // held keeps the key alive while its value is read, even if the record's attribute changes
    // meanwhile.
    kvtk::Ref held = kvtk::Ref::borrow(ob->observation_key);
    if (!kvtk::field_instance<ObsKeyClass>(held.get(), "observation_key")) return nullptr;
    int64_t key;
    // Wrapping the checked object as an ObsKeyArg reuses the same value reading that the
    // key-taking operations use.
    if (!ObsKeyArg{held.get()}.value(&key)) return nullptr;
    RecordParts parts;
    // Conversions run only after the key has been read, so a bad key is reported before a bad
    // character or storage object.
    if (!parts.chars(ob) || !parts.storage(ob)) return nullptr;
    int32_t code = S::call<&BVTab::ObsUpdateFrFields>(
        self, key, parts.secClass.v, ob->elOrDec, ob->azOrRA, ob->range, ob->rangeRate, ob->elRate, ob->azRate,
        ob->rangeAccel, parts.obsType.v, ob->trackInd, ob->ASTAT, ob->siteTag, ob->spadocTag, parts.posPtr,
        parts.velPtr, parts.extArr);
    // A failed call returns here, before any code is recorded.
    if (PyErr_Occurred()) return nullptr;
    // Only a non-0 code is passed on; a 0 code leaves the key untouched.
    if (code != 0) {
        // By attribute, as a caller's record class may answer it its own way.
        kvtk::Ref now(PyObject_GetAttrString(base_ob.obj, "observation_key"));
        kvtk::Ref add(now ? PyObject_GetAttrString(now.get(), "add_error") : nullptr);
        kvtk::Ref r(add ? PyObject_CallFunction(add.get(), "i", (int)code) : nullptr);
        // A null at any step (the attribute, the method or the call) returns the pending error;
        // the method's own result is dropped.
        if (!r) return nullptr;
    }
    Py_RETURN_NONE;
}

kvtk::Str Ops::ObsGetField(Self *self, ObsKeyArg obsKey, int32_t xf_Obs) {
    // The output buffer is allocated before the key is read, so a bad key costs only that
    // allocation.
    korvane::TextOut<kTextWidth> value;
    if (!value.ok()) return {nullptr};
    int64_t key;
    if (!obsKey.value(&key)) return {nullptr};
    int32_t code = S::call<&BVTab::ObsGetField>(self, key, xf_Obs, value.get());
    // The library's error is checked before the buffer is decoded, so text from a failed call is
    // never read.
    if (PyErr_Occurred()) return {nullptr};
    kvtk::Ref text(value.decode());
    // The code is recorded only after decoding has succeeded, so a decoding failure leaves the key
    // unchanged.
    if (!text || !obsKey.record(code)) return {nullptr};
    // Surrounding white space is removed from the fixed-width buffer's text before it is returned.
    return korvane::stripped(text.release());
}

PyObject *Ops::ObsSetField(Self *self, ObsKeyArg obsKey, int32_t xf_Obs, kvtk::Text strValue) {
    korvane::TextIn<kTextWidth> value(strValue);
    if (!value.ok()) return nullptr;
    int64_t key;
    if (!obsKey.value(&key)) return nullptr;
    // The value text and the field number go to the library as given; what the library does with
    // an unknown field number shows only in the code recorded on the key.
    int32_t code = S::call<&BVTab::ObsSetField>(self, key, xf_Obs, value.get());
    if (PyErr_Occurred() || !obsKey.record(code)) return nullptr;
    Py_RETURN_NONE;
}

kvtk::Str Ops::ObsGetB3Card(Self *self, ObsKeyArg obsKey) {
    korvane::TextOut<kTextWidth> card;
    if (!card.ok()) return {nullptr};
    int64_t key;
    if (!obsKey.value(&key)) return {nullptr};
    // Same order as ObsGetField: call, error check, decode, record, strip.
    int32_t code = S::call<&BVTab::ObsGetB3Card>(self, key, card.get());
    if (PyErr_Occurred()) return {nullptr};
    kvtk::Ref text(card.decode());
    if (!text || !obsKey.record(code)) return {nullptr};
    return korvane::stripped(text.release());
}

PyObject *Ops::ObsGetTTYCard(Self *self, ObsKeyArg obsKey) {
    korvane::TextOut<kTextWidth> line1, line2;
    if (!line1.ok() || !line2.ok()) return nullptr;
    int64_t key;
    if (!obsKey.value(&key)) return nullptr;
    // Both lines are written by one call; the code covers both.
    int32_t code = S::call<&BVTab::ObsGetTTYCard>(self, key, line1.get(), line2.get());
    if (PyErr_Occurred()) return nullptr;
    kvtk::Ref first(line1.decode());
    // The second line is decoded only if the first was, and its Ref is null otherwise, so one test
    // covers both.
    kvtk::Ref second(first ? line2.decode() : nullptr);
    // two_lines takes over both references, so neither is dropped here.
    if (!second || !obsKey.record(code)) return nullptr;
    return two_lines(first.release(), second.release());
}

// -- card conversions -------------------------------------------------------------------------

kvtk::Str Ops::ObsFieldsToB3Card(Self *self, kvtk::CharCode secClass, int32_t satNum, int32_t senNum,
                                 double obsTimeDs50UTC, double elOrDec, double azOrRA, double range, double rangeRate,
                                 double elRate, double azRate, double rangeAccel, kvtk::CharCode obsType,
                                 int32_t trackInd, int32_t ASTAT, int32_t siteTag, int32_t spadocTag, Vector3Arg pos) {
    korvane::TextOut<kTextWidth> card;
    if (!card.ok()) return {nullptr};
    // No code comes back; a bad field shows only in the card text or in a pending error.
    S::call<&BVTab::ObsFieldsToB3Card>(self, secClass.v, satNum, senNum, obsTimeDs50UTC, elOrDec, azOrRA, range,
                                       rangeRate, elRate, azRate, rangeAccel, obsType.v, trackInd, ASTAT, siteTag,
                                       spadocTag, vector_ptr(pos.obj), card.get());
    if (PyErr_Occurred()) return {nullptr};
    // stripped receives the decoded text, or null when decoding fails.
    return korvane::stripped(card.decode());
}

PyObject *Ops::ObsFieldsToTTYCard(Self *self, kvtk::CharCode secClass, int32_t satNum, int32_t senNum,
                                  double obsTimeDs50UTC, double elOrDec, double azOrRA, double range, double rangeRate,
                                  double elRate, double azRate, double rangeAccel, kvtk::CharCode obsType,
                                  Vector3Arg pos) {
    korvane::TextOut<kTextWidth> line1, line2;
    if (!line1.ok() || !line2.ok()) return nullptr;
    // Unlike the B3 form, no tags are passed; the library writes the two lines into separate
    // buffers.
    S::call<&BVTab::ObsFieldsToTTYCard>(self, secClass.v, satNum, senNum, obsTimeDs50UTC, elOrDec, azOrRA, range,
                                        rangeRate, elRate, azRate, rangeAccel, obsType.v, vector_ptr(pos.obj),
                                        line1.get(), line2.get());
    if (PyErr_Occurred()) return nullptr;
    kvtk::Ref first(line1.decode());
    kvtk::Ref second(first ? line2.decode() : nullptr);
    if (!second) return nullptr;
    return two_lines(first.release(), second.release());
}

int64_t Ops::ObsFieldsToObsKey(Self *self, int32_t satNum, int32_t senNum, double obsTimeDs50UTC) {
    // The result is a plain int64 computed from the three fields, not an ObsKey object.
    return S::call<&BVTab::ObsFieldsToObsKey>(self, satNum, senNum, obsTimeDs50UTC);
}

PyObject *Ops::ObsB3Parse(Self *self, kvtk::Text b3ObsCard) {
    // pos is made before the card is converted, so a failed conversion frees it through its Ref.
    kvtk::Ref pos(Vector3Class::make());
    if (!pos) return nullptr;
    korvane::TextIn<kTextWidth> card(b3ObsCard);
    if (!card.ok()) return nullptr;
    char secClass = 0, obsType = 0;
    int32_t satNum = 0, senNum = 0, trackInd = 0, ASTAT = 0, siteTag = 0, spadocTag = 0;
    double time = 0.0, elOrDec = 0.0, azOrRA = 0.0, range = 0.0, rangeRate = 0.0, elRate = 0.0, azRate = 0.0,
           rangeAccel = 0.0;
    // The card is parsed into the locals and into pos's three doubles in one call.
    int32_t code = S::call<&BVTab::ObsB3Parse>(self, card.get(), &secClass, &satNum, &senNum, &time, &elOrDec,
                                               &azOrRA, &range, &rangeRate, &elRate, &azRate, &rangeAccel, &obsType,
                                               &trackInd, &ASTAT, &siteTag, &spadocTag, vector_ptr(pos.get()));
    if (PyErr_Occurred()) return nullptr;
    // The code is the tuple's first item even when it reports failure, so a caller must test it;
    // the documentation gives -1 for a failed parse. The tuple has eighteen items, and release
    // gives pos's reference over to out_tuple.
    return kvtk::out_tuple(code, kvtk::CharText{secClass}, satNum, senNum, time, elOrDec, azOrRA, range, rangeRate,
                           elRate, azRate, rangeAccel, kvtk::CharText{obsType}, trackInd, ASTAT, siteTag, spadocTag,
                           pos.release());
}

// -- groups ---------------------------------------------------------------------------------

int32_t Ops::ObsLoadFileGID(Self *self, korvane::FileName obsFile, int32_t gid) {
    korvane::TextIn<kTextWidth> file(obsFile);
    return file.ok() ? S::call<&BVTab::ObsLoadFileGID>(self, file.get(), gid) : 0;
}

int32_t Ops::ObsSaveFileGID(Self *self, korvane::FileName obsFile, int32_t gid, int32_t saveMode, int32_t saveForm) {
    korvane::TextIn<kTextWidth> file(obsFile);
    return file.ok() ? S::call<&BVTab::ObsSaveFileGID>(self, file.get(), gid, saveMode, saveForm) : 0;
}

int32_t Ops::ObsRemoveGID(Self *self, int32_t gid) { return S::call<&BVTab::ObsRemoveGID>(self, gid); }

int32_t Ops::ObsGetCountGID(Self *self, int32_t gid) { return S::call<&BVTab::ObsGetCountGID>(self, gid); }

ObsKeyListResult Ops::ObsGetLoadedGID(Self *self, int32_t gid, int32_t order) {
    // gid goes to both the count and the fill, so the list is sized from the group's own count
    // rather than the whole set's.
    return key_list([&](int32_t *n) { return S::try_call<&BVTab::ObsGetCountGID>(n, self, gid); },
                    [&](int64_t *keys) { return S::try_call<&BVTab::ObsGetLoadedGID>(nullptr, self, gid, order, keys); });
}

// -- observation types ------------------------------------------------------------------------

int32_t Ops::ObsTypeCToI(Self *self, kvtk::CharString obsTypeChar) {
    kvtk::CharText c;
    // A text that does not convert to one character returns 0 with the conversion's error pending.
    if (!kvtk::to_c(obsTypeChar.obj, &c)) return 0;
    return S::call<&BVTab::ObsTypeCToI>(self, c.v);
}

PyObject *Ops::ObsTypeIToC(Self *self, int32_t obsTypeInt) {
    // The library's answer is a single char, tested for a pending error before it is turned into a
    // one-character string.
    char c = S::call<&BVTab::ObsTypeIToC>(self, obsTypeInt);
    if (PyErr_Occurred()) return nullptr;
    return kvtk::to_py(kvtk::CharText{c});
}

// Builds the module from Traits and the same OBSERVATION_OPS list, so every operation in that list
// needs one of the Ops definitions above.
KVTK_SERVICE_MODULE(_observation_core, Traits, OBSERVATION_OPS)
