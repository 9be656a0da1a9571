// _LamodService over LamodWrapper.  Every operation converts its arguments,
// calls the forwarder of the same name and converts the results; a failure
// inside an operation reaches the caller whatever its result type.  Codes of
// the operations on one sensor-satellite pair are recorded on its key.
#include "_lookangle_core.hpp"
#include "korvane/data/_common.hpp"
#include "korvane/services/_import_groups.hpp"
#include "kvtk/doc.hpp"

using namespace korvane::lamod;

namespace {

// Widths the library documents for the text it reads and writes.
constexpr size_t kInfoWidth = 128;
// One width serves both the input conversions (TextIn) and the output buffers (TextOut,
// text_result), so the widths read and written always change together.
constexpr size_t kTextWidth = 512;  // file names, cards, field values, generated lines

// PosVelLLH as this module makes LamodLook's states (LamodLookShape).
void store_look_states(PyTypeObject *t, void *) { korvane::LamodLookShape::states.take(t); }

// The import-by-class list after the binding, in its fixed order.
constexpr auto lookangle_classes = kvtk::join(
    korvane::imports::number_array,
    korvane::imports::List1{KORVANE_CLASS("korvane.data.lamod.joint_view_settings", ConcurrentViewOptions)},
    korvane::imports::base_key, korvane::imports::sen_key, korvane::imports::sat_key,
    korvane::imports::List1{KORVANE_CLASS("korvane.data.keys.sensor_satellite_key", SenSatKey)},
    std::array<kvtk::TypeImport, 2>{{KORVANE_CLASS_NO_TABLE("korvane.data.lamod.pass_event_table", RiseCulmSetTime),
                                     KORVANE_CLASS("korvane.data.lamod.pass_event_table", RiseCulmSetList)}},
    korvane::imports::pos_vel_llh,
    korvane::imports::List1{KORVANE_CLASS("korvane.data.lamod.lookangle_record", LamodLook)},
    korvane::imports::vector_classes,
    korvane::imports::List1{KORVANE_CLASS("korvane.data.lamod.orbit_sensor_view", OrbSenViewData)});

// The array sizes (12 required services, 10 captures) must equal their entry counts. Each capture
// names a class from lookangle_classes and the function that stores its type. PosVelLLH goes to
// store_look_states rather than to a class holder. _ZuredKey, RiseCulmSetTime and the vector
// classes other than Vector3 are imported but not captured.
KVTK_SERVICE_TRAITS(
    "korvane.services._lookangle_core", _LamodService, _lookangle_binding, "korvane.wrappers.lookangle_binding",
    LamodWrapper, LamodInit, LOOKANGLE_OPS,
    static constexpr std::array<kvtk::Required, 12> required{
        {{"korvane.services.earth_model_front", "EnvConstService"},
         {"korvane.services.timekeeping_front", "TimeFuncService"},
         {"korvane.services.zured_math_front", "ZuredFuncService"},
         {"korvane.services.twoline_front", "TleService"},
         {"korvane.services.state_vector_front", "SpVecService"},
         {"korvane.services.covariance_msg_front", "VcmService"},
         {"korvane.services.external_ephemeris_front", "ExtEphemService"},
         {"korvane.services.analytic_prop_front", "Sgp4PropService"},
         {"korvane.services.special_prop_front", "SpPropService"},
         {"korvane.services.sensor_front", "SensorService"},
         {"korvane.services.satellite_state_front", "SatStateService"},
         {"korvane.services.observation_front", "ObsService"}}};
    static constexpr auto classes = lookangle_classes;
    static constexpr std::array<kvtk::Capture, 10> captures{{{"NumberArray", NumberArrayClass::store},
                                                            {"PosVelLLH", store_look_states},
                                                            {"ConcurrentViewOptions", ViewOptionsClass::store},
                                                            {"SenKey", SenKeyClass::store},
                                                            {"SatKey", SatKeyClass::store},
                                                            {"SenSatKey", SenSatKeyClass::store},
                                                            {"RiseCulmSetList", PassListClass::store},
                                                            {"LamodLook", LookClass::store},
                                                            {"Vector3", Vector3Class::store},
                                                            {"OrbSenViewData", ViewDataClass::store}}};)

// -- what several operations share -----------------------------------------------------

// A new NumberArray sized by the library's own count (never an override's),
// filled by the export `Fill`.
template <auto Fill>
NumberArrayResult numbers(Self *self, bool sensors) {
    // Asks the library for both counts in a single call and keeps the one that was asked for. The
    // nullptr first argument means the export's own return value is not kept.
    auto count = [&](int32_t *n) {
        int32_t numSens = 0, numSats = 0;
        // A failed count call makes the lambda return false, which is how counted_result learns of
        // the failure.
        if (!S::try_call<&BVTab::LamodGetNumOfSensSats>(nullptr, self, &numSens, &numSats)) return false;
        *n = sensors ? numSens : numSats;
        return true;
    };
    // counted_result gets the count callback and a fill callback that receives the array's int32
    // storage. With 3 sensors and 5 satellites loaded, sensors=true gives 3 entries and false
    // gives 5.
    return {kvtk::counted_result<NumberArrayClass>(
        count, [&](int32_t *storage) { return S::try_call<Fill>(nullptr, self, storage); })};
}

// The three doubles of a vector that a record field holds, checked as a
// Vector3 before its address goes to the library.
double *vector_field(PyObject *field, const char *name) {
    // field_instance checks that the record field is a Vector3, with the name telling the check
    // which field it is; a null result goes straight back to the caller.
    Vector3Object *v = kvtk::field_instance<Vector3Class>(field, name);
    // to_ptr gives the address of the vector's three doubles, which the library writes directly.
    return v ? v->vtab->to_ptr(v) : nullptr;
}

} // namespace

// Documentation strings: name, description, parameters, results.

#define DOC_CODE(what) DOC_RETURNS("errCode: int") DOC_ITEM("errCode", "int", "0 if " what ", non-0 on an error.")
// Parameter items shared by every doc entry that takes a pair key.
#define DOC_PAIR_KEY DOC_ITEM("sensor_satellite_key", "SenSatKey", "The sensor-satellite pair's unique key.")
// Shared by the two operations that take a sensor key and a satellite key.
#define DOC_SENSOR_AND_SATELLITE                                                                 \
    DOC_ITEM("sensor_key", "SenKey", "The sensor's unique key, its sensor number.")               \
    DOC_ITEM("satellite_key", "SatKey", "The satellite's unique key.")
// Appended to the heads of exactly those operations that call record(code) on the pair key; an
// operation that starts or stops recording should gain or drop it.
#define DOC_RECORDED "\nA non-0 library code is added to the pair key as an error, which sets the key's\nerror flag."

// Shared by LamodGet1pAll's results and LamodSet1pAll's parameters, so its order must match both
// the out_tuple in Get1pAll and the parameter list of Set1pAll.
#define DOC_1P_LIST                                                                                      \
    "timeFlg: int, startTime: double, stopTime: double, interval: double, prtOpt: int, punchObs: int, " \
    "visFlg: int, stepMode: int, schedMode: int, diagMode: int, solAspAngle: double"
// The items follow the same order as DOC_1P_LIST; schedMode is documented as a char code because
// it crosses as kvtk::CharCode.
#define DOC_1P_VALUES                                                                                            \
    DOC_ITEM("timeFlg", "int", "Time format of startTime and stopTime: 0 minutes since epoch, 1 days since 1950 UTC.") \
    DOC_ITEM("startTime", "double", "Begin time, days since 1950 UTC or minutes since epoch as timeFlg says.")  \
    DOC_ITEM("stopTime", "double", "End time, in the same unit.")                                             \
    DOC_ITEM("interval", "double", "Output interval, minutes.")                                               \
    DOC_ITEM("prtOpt", "int", "Print options.")                                                               \
    DOC_ITEM("punchObs", "int", "Observations formed from the look angles: 0 none, 1 B3, 2 TTY.")             \
    DOC_ITEM("visFlg", "int",                                                                                  \
             "Optical visibility: 0 accept all passes, 1 optically visible passes only,\n"                     \
             "        2 as 1 with SAA restrictions, 3 for infrared sensors, 9 use the limits record.")          \
    DOC_ITEM("stepMode", "int", "0 culmination mode, 1 step mode.")                                           \
    DOC_ITEM("schedMode", "int, a char code",                                                                  \
             "Processing mode: 79 ('O') OBSCHED mode, all sensors against all satellites;\n"                   \
             "        80 ('P') PASCHED mode, all satellites against all sensors.")                              \
    DOC_ITEM("diagMode", "int",                                                                                \
             "Pass-by-pass diagnostics: 0 none, 1 the sensor and satellite positions at each\n"                \
             "        look, 2 pass-by-pass diagnostics, 3 both.")                                              \
    DOC_ITEM("solAspAngle", "double", "Maximum solar aspect angle for optical sites, degrees.")

// Appended after a blank line to the heads of both 3P operations, so the option table is written
// once.
#define DOC_VIEW_OPTIONS                                                                              \
    "The view options:\n"                                                                             \
    "    0 normal looks: one sensor and one satellite\n"                                              \
    "    1 two sites view the same satellite; the second must be a ground sensor, the first\n"       \
    "      may be orbiting\n"                                                                         \
    "    2 one orbiting sensor views the satellite, and a second site (a ground site) views the\n"    \
    "      orbiting sensor\n"                                                                         \
    "    3 one orbiting sensor views the satellite, and a second and a third site (both ground\n"     \
    "      sites) view the orbiting sensor\n"                                                         \
    "    4 one orbiting sensor views the satellite, while a second and a third site view the\n"       \
    "      same satellite\n"                                                                          \
    "The three sensor numbers are the concurrent sensors (at most three)."
// The text argument is pasted before a fixed literal, so it must itself be a string literal.
#define DOC_VIEW_RECORD(text)                                                                               \
    DOC_ITEM("joint_view_settings", "ConcurrentViewOptions",                                                \
             text ": view_option (int) and the three sensor numbers (int[3]).")

// Each KVTK_DOC pairs an operation name with adjacent string literals (head, parameters, results)
// that the compiler joins into one string.
KVTK_DOC(LamodInit,
         DOC_HEAD("LamodInit", "Initialises Lamod.dll for use in the program.")
         DOC_PARAMS("apPtr: int64")
         DOC_ITEM("apPtr", "int64", "The handle that was returned from DllMainInit.")
         DOC_CODE("Lamod.dll was initialised"))
KVTK_DOC(LamodGetInfo,
         DOC_HEAD("LamodGetInfo", "Returns information about the current version of Lamod.dll.")
         DOC_NO_PARAMS
         DOC_RETURNS("infoStr: str")
         DOC_ITEM("infoStr", "str, 128 characters", "The version information, the full 128 characters."))
KVTK_DOC(LamodLoadFile,
         DOC_HEAD("LamodLoadFile", "Loads the look angle parameters (1P, 2P and 3P cards and the free-format\n"
                                   "parameter text) from an input text file.")
         DOC_PARAMS("lamodInputFile: str")
         DOC_ITEM("lamodInputFile", "str, 512 characters", "The name of the input file.")
         DOC_CODE("the file was read"))
KVTK_DOC(LamodLoadCard,
         DOC_HEAD("LamodLoadCard", "Loads one look angle input card.")
         DOC_PARAMS("card: str")
         DOC_ITEM("card", "str, 512 characters", "The input card.")
         DOC_CODE("the card was read"))
KVTK_DOC(LamodSaveFile,
         DOC_HEAD("LamodSaveFile", "Saves the currently loaded look angle settings to a file.")
         DOC_PARAMS("lamodFile: str, saveMode: int, saveForm: int")
         DOC_ITEM("lamodFile", "str, 512 characters", "The name of the file to write.")
         DOC_ITEM("saveMode", "int", "0 creates a new file, 1 appends to an existing one.")
         DOC_ITEM("saveForm", "int", "0 writes the text form; 1 is reserved and not implemented.")
         DOC_CODE("the settings were saved"))
KVTK_DOC(LamodGetNumOfSensSats,
         DOC_HEAD("LamodGetNumOfSensSats", "Returns the number of sensors and of satellites entered through the 1P\n"
                                           "and 2P cards.")
         DOC_NO_PARAMS
         DOC_RETURNS("numSens: int, numSats: int")
         DOC_ITEM("numSens", "int", "The number of input sensors.")
         DOC_ITEM("numSats", "int", "The number of input satellites."))
KVTK_DOC(LamodGetSenNums,
         DOC_HEAD("LamodGetSenNums", "Returns the input sensor numbers entered through the 1P card (columns 38 to\n"
                                     "44), the 2P card or the free-format key \"SENNO=\".")
         DOC_NO_PARAMS
         DOC_RETURNS("senNums: NumberArray")
         DOC_ITEM("senNums", "NumberArray", "The sensor numbers, an array of C ints, as many as numSens."))
KVTK_DOC(LamodGetSatNums,
         DOC_HEAD("LamodGetSatNums", "Returns the input satellite numbers entered through the 1P card (columns 40\n"
                                     "to 62), the 2P card or the free-format key \"SATNO=\".")
         DOC_NO_PARAMS
         DOC_RETURNS("satNums: NumberArray")
         DOC_ITEM("satNums", "NumberArray", "The satellite numbers, an array of C ints, as many as numSats."))
KVTK_DOC(LamodGet1pCard,
         DOC_HEAD("LamodGet1pCard", "Builds the look angle parameter card (1P card) from the current settings.")
         DOC_NO_PARAMS
         DOC_RETURNS("lamod1PCard: str")
         DOC_ITEM("lamod1PCard", "str, 512 characters", "The 1P card, the full 512 characters."))
KVTK_DOC(LamodGet1pAll,
         DOC_HEAD("LamodGet1pAll", "Returns all look angle control parameters in one call.")
         DOC_NO_PARAMS
         DOC_RETURNS(DOC_1P_LIST)
         DOC_1P_VALUES)
KVTK_DOC(LamodSet1pAll,
         DOC_HEAD("LamodSet1pAll", "Sets all look angle control parameters in one call.")
         DOC_PARAMS(DOC_1P_LIST)
         DOC_1P_VALUES
         DOC_RETURNS_NONE)
KVTK_DOC(LamodGet1pField,
         DOC_HEAD("LamodGet1pField", "Returns one look angle control parameter (a 1P card field), named by a\n"
                                     "predefined number, as text.")
         DOC_PARAMS("xf_1P: int")
         DOC_ITEM("xf_1P", "int", "The predefined number of the field.")
         DOC_RETURNS("retVal: str")
         DOC_ITEM("retVal", "str, 512 characters", "The field's value, the full 512 characters."))
KVTK_DOC(LamodSet1pField,
         DOC_HEAD("LamodSet1pField", "Sets one look angle control parameter (a 1P card field), named by a\n"
                                     "predefined number, from text.")
         DOC_PARAMS("xf_1P: int, valueStr: str")
         DOC_ITEM("xf_1P", "int", "The predefined number of the field.")
         DOC_ITEM("valueStr", "str, 512 characters", "The new value.")
         DOC_RETURNS_NONE)
KVTK_DOC(LamodGet3pAll,
         DOC_HEAD("LamodGet3pAll", "Returns the concurrent viewing options read from the input 3P card.\n\n"
                                   DOC_VIEW_OPTIONS)
         DOC_NO_PARAMS
         DOC_RETURNS("joint_view_settings: ConcurrentViewOptions")
         DOC_VIEW_RECORD("A new record with the options"))
KVTK_DOC(LamodSet3pAll,
         DOC_HEAD("LamodSet3pAll", "Sets the concurrent viewing options as the 3P card would.\n\n" DOC_VIEW_OPTIONS)
         DOC_PARAMS("joint_view_settings: ConcurrentViewOptions")
         DOC_VIEW_RECORD("The options")
         DOC_RETURNS_NONE)
KVTK_DOC(LamodGetObsFileName,
         DOC_HEAD("LamodGetObsFileName", "Returns the full name of the output observation file, set with the key\n"
                                         "\"OBSOUT = \" of the main input file or by LamodSetObsFileName.")
         DOC_NO_PARAMS
         DOC_RETURNS("obsFile: str")
         DOC_ITEM("obsFile", "str, 512 characters", "The file name, the full 512 characters."))
KVTK_DOC(LamodSetObsFileName,
         DOC_HEAD("LamodSetObsFileName", "Sets the full name of the output observation file.")
         DOC_PARAMS("obsFile: str")
         DOC_ITEM("obsFile", "str, 512 characters", "The name of the file into which generated observations go.")
         DOC_RETURNS_NONE)
KVTK_DOC(LamodSenSatVisible,
         DOC_HEAD("LamodSenSatVisible", "Checks whether the input satellite will ever be viewable to the input sensor.")
         DOC_PARAMS("sensor_key: SenKey, satellite_key: SatKey")
         DOC_SENSOR_AND_SATELLITE
         DOC_RETURNS("senSatVisible: int")
         DOC_ITEM("senSatVisible", "int", "1 if the satellite will ever be viewable by the sensor, 0 if not."))
KVTK_DOC(LamodInitSenSat,
         DOC_HEAD("LamodInitSenSat", "Initialises a sensor/satellite pair in preparation for computing look angles.\n"
                                     "A value of 0 or below is recorded on the new key as an error.")
         DOC_PARAMS("sensor_key: SenKey, satellite_key: SatKey")
         DOC_SENSOR_AND_SATELLITE
         DOC_RETURNS("sensor_satellite_key: SenSatKey")
         DOC_ITEM("sensor_satellite_key", "SenSatKey",
                  "A new key holding the library's value: greater than 0 success,\n"
                  "        0 warning, less than 0 error."))
KVTK_DOC(LamodGetSenSatDataAll,
         DOC_HEAD("LamodGetSenSatDataAll", "Retrieves all of the data of an initialised sensor/satellite pair in one\n"
                                           "call." DOC_RECORDED)
         DOC_PARAMS("sensor_satellite_key: SenSatKey")
         DOC_PAIR_KEY
         DOC_RETURNS("stepMode: int, visPassOnly: int, startDs50TAI: double, stopDs50TAI: double, "
                     "interval: double, period: double")
         DOC_ITEM("stepMode", "int", "0 culmination mode, 1 step mode.")
         DOC_ITEM("visPassOnly", "int", "Visual passes only (flag).")
         DOC_ITEM("startDs50TAI", "double", "Start time of the requested time span, days since 1950 TAI.")
         DOC_ITEM("stopDs50TAI", "double", "Stop time of the requested time span, days since 1950 TAI.")
         DOC_ITEM("interval", "double", "Output interval, minutes.")
         DOC_ITEM("period", "double", "The satellite's period, minutes."))
KVTK_DOC(LamodGetSenSatDataField,
         DOC_HEAD("LamodGetSenSatDataField", "Retrieves one field of data of an initialised sensor/satellite pair."
                                             DOC_RECORDED)
         DOC_PARAMS("sensor_satellite_key: SenSatKey, xf_SenSat: int")
         DOC_PAIR_KEY
         DOC_ITEM("xf_SenSat", "int", "The predefined number of the pair field to read.")
         DOC_RETURNS("retVal: str")
         DOC_ITEM("retVal", "str, 512 characters", "The field's value, the full 512 characters."))
KVTK_DOC(LamodGetNumPasses,
         DOC_HEAD("LamodGetNumPasses", "Returns the number of possible passes of the pair in the requested time span\n"
                                       "that pass the horizontal limit test; it applies only in culmination mode.")
         DOC_PARAMS("sensor_satellite_key: SenSatKey")
         DOC_PAIR_KEY
         DOC_RETURNS("numPasses: int")
         DOC_ITEM("numPasses", "int",
                  "The number of passes; -1 the pair key is invalid, 0 culmination mode was\n"
                  "        not selected."))
KVTK_DOC(LamodGetRiseCulmSetTimes,
         DOC_HEAD("LamodGetRiseCulmSetTimes", "Returns the rise, culmination and set times of all possible passes of\n"
                                              "the pair during the requested time span." DOC_RECORDED)
         DOC_PARAMS("sensor_satellite_key: SenSatKey")
         DOC_PAIR_KEY
         DOC_RETURNS("rcsTimeArr: RiseCulmSetList")
         DOC_ITEM("rcsTimeArr", "RiseCulmSetList",
                  "One row of 3 per pass: rise, culmination and set time, days since\n"
                  "        1950 TAI, with one RiseCulmSetTime per row."))
KVTK_DOC(LamodComputeLookAngle,
         DOC_HEAD("LamodComputeLookAngle", "Computes a single look angle of the pair at the given time." DOC_RECORDED)
         DOC_PARAMS("sensor_satellite_key: SenSatKey, currDs50TAI: double")
         DOC_PAIR_KEY
         DOC_ITEM("currDs50TAI", "double", "The time of the look, days since 1950 TAI.")
         DOC_RETURNS("lookangle_record: LamodLook")
         DOC_ITEM("lookangle_record", "LamodLook",
                  "look_code (0 valid look, 1 failed the horizon break test, 2 failed the\n"
                  "        sensor's limit tests, -1 where nothing was written); the look array: time\n"
                  "        (days since 1950 UTC), minutes since epoch, elevation and azimuth (degrees),\n"
                  "        range (km), range rate (km/s); sen_elts and sat_elts, the sensor's and the\n"
                  "        satellite's position (km), velocity (km/s), latitude, longitude (degrees) and\n"
                  "        height (km)."))
KVTK_DOC(LamodGetOrbSenViewdata,
         DOC_HEAD("LamodGetOrbSenViewdata", "Returns viewing and geometric data for orbiting sensors." DOC_RECORDED)
         DOC_PARAMS("sensor_satellite_key: SenSatKey")
         DOC_PAIR_KEY
         DOC_RETURNS("orbit_sensor_view: OrbSenViewData")
         DOC_ITEM("orbit_sensor_view", "OrbSenViewData",
                  "sun_uv and moon_uv (unit vectors to the sun and the moon);\n"
                  "        boresight1 and boresight2 (the orbiting sensor's boresight vector for limits\n"
                  "        intervals 1 and 2); the angles moon/sensor/satellite, sun/earth/satellite,\n"
                  "        sun/earth/sensor, sun/sensor/satellite and the solar aspect angle; the\n"
                  "        off-boresight azimuths 1 and 2 and elevations 1 and 2; all angles in degrees."))
KVTK_DOC(LamodGetViewDataField,
         DOC_HEAD("LamodGetViewDataField", "Retrieves a single field of look angle viewing data selected by xf_View;\n"
                                           "reserved for a future implementation: every call raises\n"
                                           "NotImplementedError.")
         DOC_PARAMS("sensor_satellite_key: SenSatKey, xf_View: int")
         DOC_PAIR_KEY
         DOC_ITEM("xf_View", "int", "The predefined number of the viewing-data field.")
         DOC_RETURNS("retVal: int")
         DOC_ITEM("retVal", "int", "Not produced: the field is not implemented."))
KVTK_DOC(LamodCompRaDec,
         DOC_HEAD("LamodCompRaDec", "Computes right ascension and declination from the sensor's range unit vector\n"
                                    "(also called the local horizon vector).")
         DOC_PARAMS("xlPos: Vector3")
         DOC_ITEM("xlPos", "Vector3", "The sensor's range unit vector.")
         DOC_RETURNS("rasc: double, decl: double, raHr: int, raMin: int, raSec: double, decDeg: int, "
                     "decMin: int, decSec: double")
         DOC_ITEM("rasc", "double", "Right ascension, degrees.")
         DOC_ITEM("decl", "double", "Declination, degrees.")
         DOC_ITEM("raHr", "int", "Right ascension, hours.")
         DOC_ITEM("raMin", "int", "Right ascension, minutes.")
         DOC_ITEM("raSec", "double", "Right ascension, seconds.")
         DOC_ITEM("decDeg", "int", "Declination, whole degrees.")
         DOC_ITEM("decMin", "int", "Declination, minutes.")
         DOC_ITEM("decSec", "double", "Declination, seconds."))
KVTK_DOC(LamodGenObs,
         DOC_HEAD("LamodGenObs", "Retrieves the formatted observation lines, in B3 or transmission format,\n"
                                 "generated from the most recent look angle data of the pair." DOC_RECORDED)
         DOC_PARAMS("sensor_satellite_key: SenSatKey, punchObs: int, obsClass: int")
         DOC_PAIR_KEY
         DOC_ITEM("punchObs", "int", "The form of the lines: 1 B3 observation, 2 transmission format, 3 SP Tasker.")
         DOC_ITEM("obsClass", "int, a char code", "The classification character of the observations, -128 to 127.")
         DOC_RETURNS("obsLine1: str, obsLine2: str, numLines: int")
         DOC_ITEM("obsLine1", "str, 512 characters", "The first line, the full 512 characters.")
         DOC_ITEM("obsLine2", "str, 512 characters", "The second line if there is one, the full 512 characters.")
         DOC_ITEM("numLines", "int", "The number of lines."))
KVTK_DOC(LamodRemoveSenSat,
         DOC_HEAD("LamodRemoveSenSat", "Removes a sensor/satellite pair from Lamod.dll's set of loaded pairs; the key\n"
                                       "is marked not loaded." DOC_RECORDED)
         DOC_PARAMS("sensor_satellite_key: SenSatKey")
         DOC_PAIR_KEY
         DOC_RETURNS_NONE)
KVTK_DOC(LamodRemoveAllSenSats,
         DOC_HEAD("LamodRemoveAllSenSats", "Removes all sensor/satellite pairs from Lamod.dll; the keys are left as\n"
                                           "they are.")
         DOC_NO_PARAMS
         DOC_CODE("all pairs were removed"))
KVTK_DOC(LamodReset,
         DOC_HEAD("LamodReset", "Resets all look angle parameters to their default values.")
         DOC_NO_PARAMS
         DOC_RETURNS_NONE)

// -- the library, its input and its run parameters ------------------------------------------

int32_t Ops::LamodInit(Self *self, int64_t apPtr) { return S::call<&BVTab::LamodInit>(self, apPtr); }

// Writes into a 128-character buffer and returns it as a string.
kvtk::Str Ops::LamodGetInfo(Self *self) {
    return korvane::text_result<kInfoWidth>([&](char *buf) { S::call<&BVTab::LamodGetInfo>(self, buf); });
}

// If the file name cannot be converted, the export is not called and 0 is returned; the card and
// save operations below follow the same pattern.
int32_t Ops::LamodLoadFile(Self *self, korvane::FileName lamodInputFile) {
    korvane::TextIn<kTextWidth> file(lamodInputFile);
    return file.ok() ? S::call<&BVTab::LamodLoadFile>(self, file.get()) : 0;
}

// The card is kvtk::Text rather than a FileName, but it goes through the same 512-wide conversion.
int32_t Ops::LamodLoadCard(Self *self, kvtk::Text card) {
    korvane::TextIn<kTextWidth> text(card);
    return text.ok() ? S::call<&BVTab::LamodLoadCard>(self, text.get()) : 0;
}

// saveMode and saveForm go to the library unchecked.
int32_t Ops::LamodSaveFile(Self *self, korvane::FileName lamodFile, int32_t saveMode, int32_t saveForm) {
    korvane::TextIn<kTextWidth> file(lamodFile);
    return file.ok() ? S::call<&BVTab::LamodSaveFile>(self, file.get(), saveMode, saveForm) : 0;
}

// The zero starting values mean the tuple never holds uninitialised integers, whatever the export
// writes.
PyObject *Ops::LamodGetNumOfSensSats(Self *self) {
    int32_t numSens = 0, numSats = 0;
    S::call<&BVTab::LamodGetNumOfSensSats>(self, &numSens, &numSats);
    return kvtk::out_tuple(numSens, numSats);
}

// true picks numSens as the array's length; swapping the flags would size the sensor numbers by
// the satellite count.
NumberArrayResult Ops::LamodGetSenNums(Self *self) { return numbers<&BVTab::LamodGetSenNums>(self, true); }

// false picks numSats as the length.
NumberArrayResult Ops::LamodGetSatNums(Self *self) { return numbers<&BVTab::LamodGetSatNums>(self, false); }

// The 1P card comes back in the full 512-character width.
kvtk::Str Ops::LamodGet1pCard(Self *self) {
    return korvane::text_result<kTextWidth>([&](char *buf) { S::call<&BVTab::LamodGet1pCard>(self, buf); });
}

// Every output starts at zero before the library writes it through the pointers.
PyObject *Ops::LamodGet1pAll(Self *self) {
    int32_t timeFlg = 0, prtOpt = 0, punchObs = 0, visFlg = 0, stepMode = 0, diagMode = 0;
    double startTime = 0.0, stopTime = 0.0, interval = 0.0, solAspAngle = 0.0;
    // schedMode is a plain char here because the export writes a single character.
    char schedMode = 0;
    S::call<&BVTab::LamodGet1pAll>(self, &timeFlg, &startTime, &stopTime, &interval, &prtOpt, &punchObs, &visFlg,
                                   &stepMode, &schedMode, &diagMode, &solAspAngle);
    // CharCode turns the character into its integer code, so a library 'O' comes back as 79.
    return kvtk::out_tuple(timeFlg, startTime, stopTime, interval, prtOpt, punchObs, visFlg, stepMode,
                           kvtk::CharCode{schedMode}, diagMode, solAspAngle);
}

// schedMode arrives as a CharCode and only its char value .v goes to the library; the int and
// double parameters pass through unchanged.
PyObject *Ops::LamodSet1pAll(Self *self, int32_t timeFlg, double startTime, double stopTime, double interval,
                             int32_t prtOpt, int32_t punchObs, int32_t visFlg, int32_t stepMode,
                             kvtk::CharCode schedMode, int32_t diagMode, double solAspAngle) {
    S::call<&BVTab::LamodSet1pAll>(self, timeFlg, startTime, stopTime, interval, prtOpt, punchObs, visFlg, stepMode,
                                   schedMode.v, diagMode, solAspAngle);
    // The export has no result, so success is reported as None.
    return kvtk::none_unless_failed();
}

// The field number is not checked here; the library decides what it means.
kvtk::Str Ops::LamodGet1pField(Self *self, int32_t xf_1P) {
    return korvane::text_result<kTextWidth>([&](char *buf) { S::call<&BVTab::LamodGet1pField>(self, xf_1P, buf); });
}

// Unlike the int-returning loaders, a failed conversion returns nullptr, which is how a PyObject
// operation reports failure.
PyObject *Ops::LamodSet1pField(Self *self, int32_t xf_1P, kvtk::Text valueStr) {
    korvane::TextIn<kTextWidth> value(valueStr);
    if (!value.ok()) return nullptr;
    S::call<&BVTab::LamodSet1pField>(self, xf_1P, value.get());
    return kvtk::none_unless_failed();
}

// A new record every call, which the library fills in place.
ViewOptionsResult Ops::LamodGet3pAll(Self *self) {
    // A fresh record is created on every call, so earlier results are never overwritten.
    kvtk::Ref options(ViewOptionsClass::make());
    // If the record cannot be created, the library is not called.
    if (!options) return {nullptr};
    // Gets the C struct behind the Python object so its storage can be handed to the library.
    ConcurrentViewOptionsObject *o = ViewOptionsClass::of(options.get());
    // The library writes the view option through the field's address and the sensor numbers into
    // the record's storage.
    S::call<&BVTab::LamodGet3pAll>(self, ConcurrentViewOptions_view_option(o), o->vtab->to_ptr(o));
    // The export returns nothing, so only a pending error shows a failure; the Ref then drops the
    // record.
    if (PyErr_Occurred()) return {nullptr};
    return {options.release()};
}

// The view option by attribute, so a subclass's property is honoured; the
// sensors from the record's storage.
PyObject *Ops::LamodSet3pAll(Self *self, ViewOptionsArg joint_view_settings) {
    // Any failure to read the attribute, or a value that is not an int32, returns nullptr before
    // the library is called.
    kvtk::Ref option(PyObject_GetAttr(joint_view_settings.obj, KV_STR("view_option")));
    int32_t viewOption;
    if (!option || !kvtk::to_c(option.get(), &viewOption)) return nullptr;
    // Only the view option goes through the attribute; the sensor numbers are read straight from
    // the record's storage.
    ConcurrentViewOptionsObject *o = joint_view_settings.get();
    S::call<&BVTab::LamodSet3pAll>(self, viewOption, o->vtab->to_ptr(o));
    return kvtk::none_unless_failed();
}

// The observation file name comes back in the full 512 characters.
kvtk::Str Ops::LamodGetObsFileName(Self *self) {
    return korvane::text_result<kTextWidth>([&](char *buf) { S::call<&BVTab::LamodGetObsFileName>(self, buf); });
}

// A failed conversion returns nullptr without setting the name.
PyObject *Ops::LamodSetObsFileName(Self *self, korvane::FileName obsFile) {
    korvane::TextIn<kTextWidth> file(obsFile);
    if (!file.ok()) return nullptr;
    S::call<&BVTab::LamodSetObsFileName>(self, file.get());
    return kvtk::none_unless_failed();
}

// -- sensor-satellite pairs ------------------------------------------------------------------

int32_t Ops::LamodSenSatVisible(Self *self, SenKeyArg sensor_key, SatKeyArg satellite_key) {
    // Sensor keys hold 32-bit values and satellite keys 64-bit values, matching the export's
    // parameters.
    int32_t sen;
    int64_t sat;
    // If either key's value cannot be read, the library is not called and 0 is returned.
    if (!sensor_key.value(&sen) || !satellite_key.value(&sat)) return 0;
    return S::call<&BVTab::LamodSenSatVisible>(self, sen, sat);
}

// Always a new key, whatever the library answers; the keys given are not touched.
PairKeyResult Ops::LamodInitSenSat(Self *self, SenKeyArg sensor_key, SatKeyArg satellite_key) {
    // The pair key is created before the inputs are read; on any later failure the Ref releases
    // it.
    kvtk::Ref pair(SenSatKeyClass::make());
    if (!pair) return {nullptr};
    int32_t sen;
    int64_t sat;
    if (!sensor_key.value(&sen) || !satellite_key.value(&sat)) return {nullptr};
    // The library's value is a 64-bit number, stored whole on the new key.
    int64_t value = S::call<&BVTab::LamodInitSenSat>(self, sen, sat);
    // A pending error from the call means nothing is stored; set stores the value, including a
    // value of 0 or below, which the doc says is what marks an error.
    if (PyErr_Occurred() || !PairKeyArg::set(pair.get(), value)) return {nullptr};
    return {pair.release()};
}

// The pair key's value is read once and used for the single call.
PyObject *Ops::LamodGetSenSatDataAll(Self *self, PairKeyArg sensor_satellite_key) {
    int64_t key;
    if (!sensor_satellite_key.value(&key)) return nullptr;
    int32_t stepMode = 0, visPassOnly = 0;
    double start = 0.0, stop = 0.0, interval = 0.0, period = 0.0;
    // The export returns a code alongside its six outputs.
    int32_t code = S::call<&BVTab::LamodGetSenSatDataAll>(self, key, &stepMode, &visPassOnly, &start, &stop,
                                                          &interval, &period);
    // The error check comes first, so a failed call never records a code; the tuple is built only
    // after recording succeeds.
    if (PyErr_Occurred() || !sensor_satellite_key.record(code)) return nullptr;
    return kvtk::out_tuple(stepMode, visPassOnly, start, stop, interval, period);
}

// The output buffer is allocated before the key is read, so a failed allocation leaves the key
// untouched.
kvtk::Str Ops::LamodGetSenSatDataField(Self *self, PairKeyArg sensor_satellite_key, int32_t xf_SenSat) {
    korvane::TextOut<kTextWidth> value;
    if (!value.ok()) return {nullptr};
    int64_t key;
    if (!sensor_satellite_key.value(&key)) return {nullptr};
    // The export writes the field's text into the buffer and returns a code.
    int32_t code = S::call<&BVTab::LamodGetSenSatDataField>(self, key, xf_SenSat, value.get());
    if (PyErr_Occurred()) return {nullptr};
    // The text is decoded before the code is recorded, so a decoding failure records nothing on
    // the key.
    kvtk::Ref text(value.decode());
    if (!text || !sensor_satellite_key.record(code)) return {nullptr};
    return {text.release()};
}

// The key is marked not loaded whatever the code; an error recording that
// fails leaves it as it was.
PyObject *Ops::LamodRemoveSenSat(Self *self, PairKeyArg sensor_satellite_key) {
    // The value is read before the call; a key that cannot be read reaches neither the library nor
    // is_loaded.
    int64_t key;
    if (!sensor_satellite_key.value(&key)) return nullptr;
    int32_t code = S::call<&BVTab::LamodRemoveSenSat>(self, key);
    // is_loaded is set only after the code has been recorded successfully.
    if (PyErr_Occurred() || !sensor_satellite_key.record(code)) return nullptr;
    // is_loaded is set through the attribute protocol, so a subclass's property sees the change.
    if (PyObject_SetAttr(sensor_satellite_key.obj, KV_STR("is_loaded"), Py_False) < 0) return nullptr;
    // Returns a new reference to None.
    Py_RETURN_NONE;
}

// The library's code is returned unchanged and no key is touched.
int32_t Ops::LamodRemoveAllSenSats(Self *self) { return S::call<&BVTab::LamodRemoveAllSenSats>(self); }

PyObject *Ops::LamodReset(Self *self) {
    // The export has no result; a pending failure is what decides whether None comes back.
    S::call<&BVTab::LamodReset>(self);
    return kvtk::none_unless_failed();
}

// -- look angles, passes and generated observations ----------------------------------------

int32_t Ops::LamodGetNumPasses(Self *self, PairKeyArg sensor_satellite_key) {
    // A key that cannot be read returns 0 without a call; the library's own -1 for an invalid key
    // passes through unchanged.
    int64_t key;
    if (!sensor_satellite_key.value(&key)) return 0;
    return S::call<&BVTab::LamodGetNumPasses>(self, key);
}

// The key is read once: the count and the rows must be those of one pair,
// or the library would write another pair's rows into a list sized for
// this one.  The count comes from the library itself, never an override.
PassListResult Ops::LamodGetRiseCulmSetTimes(Self *self, PairKeyArg sensor_satellite_key) {
    int64_t key;
    if (!sensor_satellite_key.value(&key)) return {nullptr};
    int32_t code = 0;
    // The count call writes its result into n, and the rows call writes its code into code. With 4
    // passes the list holds 4 rows of 3 doubles, 12 in all.
    kvtk::Ref list(kvtk::counted_result<PassListClass>(
        [&](int32_t *n) { return S::try_call<&BVTab::LamodGetNumPasses>(n, self, key); },
        [&](double *rows) { return S::try_call<&BVTab::LamodGetRiseCulmSetTimes>(&code, self, key, rows); }));
    if (!list) return {nullptr};
    RiseCulmSetListObject *l = PassListClass::of(list.get());
    // An empty list is returned at once, without building rows and without recording the code.
    if (RiseCulmSetList_count(l) == 0) return {list.release()};
    // Builds the RiseCulmSetTime objects over the rows; only whether this fails matters, and the
    // Ref drops the result.
    kvtk::Ref built(l->vtab->_build_rise_culm_set_times(l));
    // The code is recorded only after the rows were built.
    if (!built || !sensor_satellite_key.record(code)) return {nullptr};
    return {list.release()};
}

LookResult Ops::LamodComputeLookAngle(Self *self, PairKeyArg sensor_satellite_key, double currDs50TAI) {
    // Built here as the class builds it (its header's shape).
    kvtk::Ref look(kvtk::ArrayRecord<korvane::LamodLookShape>::make_as(LookClass::type, LookClass::vtab));
    // If the record cannot be made, the key is not read.
    if (!look) return {nullptr};
    int64_t key;
    if (!sensor_satellite_key.value(&key)) return {nullptr};
    LamodLookObject *r = LookClass::of(look.get());
    double *sen = LamodLook_sen_elts(r);
    // sat is fetched only when sen is not null, so the one check below covers both.
    double *sat = sen ? LamodLook_sat_elts(r) : nullptr;
    if (!sat) return {nullptr};
    int32_t code = 0;
    // try_call puts the export's result into code, and record runs only if the call succeeded. The
    // look code, the look array and the sensor and satellite arrays are all written in place.
    if (!S::try_call<&BVTab::LamodComputeLookAngle>(&code, self, key, currDs50TAI, LamodLook_look_code(r),
                                                    r->vtab->to_ptr(r), sen, sat) ||
        !sensor_satellite_key.record(code))
        return {nullptr};
    return {look.release()};
}

ViewDataResult Ops::LamodGetOrbSenViewdata(Self *self, PairKeyArg sensor_satellite_key) {
    // A new record per call, whose vector fields receive the sun and moon unit vectors.
    kvtk::Ref view(ViewDataClass::make());
    if (!view) return {nullptr};
    int64_t key;
    if (!sensor_satellite_key.value(&key)) return {nullptr};
    OrbSenViewDataObject *v = ViewDataClass::of(view.get());
    double *sun = vector_field(v->sun_uv, "sun_uv");
    // moon is checked only if sun succeeded, so the one null check covers both.
    double *moon = sun ? vector_field(v->moon_uv, "moon_uv") : nullptr;
    if (!moon) return {nullptr};
    // The angles, the two boresight vectors and the off-boresight values are written straight into
    // the record's storage.
    int32_t code = S::call<&BVTab::LamodGetOrbSenViewdata>(self, key, sun, moon, v->vtab->angles_to_ptr(v),
                                                           OrbSenViewData_boresight1(v), OrbSenViewData_boresight2(v),
                                                           v->vtab->off_boresight_to_ptr(v));
    // A pending error skips recording; a code is recorded only after the call completed.
    if (PyErr_Occurred() || !sensor_satellite_key.record(code)) return {nullptr};
    return {view.release()};
}

// Declared by the library but not implemented: the key is neither read nor
// touched and the library is never called.
int32_t Ops::LamodGetViewDataField(Self *, PairKeyArg, int32_t) {
    // The pending NotImplementedError is what reaches the caller.
    PyErr_SetNone(PyExc_NotImplementedError);
    // This 0 is never seen, since the error is reported whatever the result type.
    return 0;
}

// xlPos has already been checked as a Vector3, so its three doubles go to the library directly.
PyObject *Ops::LamodCompRaDec(Self *self, Vector3Arg xlPos) {
    double rasc = 0.0, decl = 0.0, raSec = 0.0, decSec = 0.0;
    int32_t raHr = 0, raMin = 0, decDeg = 0, decMin = 0;
    S::call<&BVTab::LamodCompRaDec>(self, xlPos->vtab->to_ptr(xlPos.get()), &rasc, &decl, &raHr, &raMin, &raSec,
                                    &decDeg, &decMin, &decSec);
    // All eight outputs start at zero and are returned in the export's parameter order.
    return kvtk::out_tuple(rasc, decl, raHr, raMin, raSec, decDeg, decMin, decSec);
}

// Both lines are decoded whatever numLines is; the doc leaves the second line meaningful only when
// a second line exists.
PyObject *Ops::LamodGenObs(Self *self, PairKeyArg sensor_satellite_key, int32_t punchObs, kvtk::CharCode obsClass) {
    korvane::TextOut<kTextWidth> line1, line2;
    // Both buffers are allocated before the key is read.
    if (!line1.ok() || !line2.ok()) return nullptr;
    int32_t numLines = 0;
    int64_t key;
    if (!sensor_satellite_key.value(&key)) return nullptr;
    // obsClass crosses as its char value .v, for example 85 for 'U'.
    int32_t code = S::call<&BVTab::LamodGenObs>(self, key, punchObs, obsClass.v, line1.get(), line2.get(), &numLines);
    if (PyErr_Occurred()) return nullptr;
    kvtk::Ref first(line1.decode());
    // The second line is decoded only if the first succeeded, so checking second covers both.
    kvtk::Ref second(first ? line2.decode() : nullptr);
    // The code is recorded only after both lines were decoded.
    if (!second || !sensor_satellite_key.record(code)) return nullptr;
    // The released references go into the tuple together with numLines.
    return kvtk::out_tuple(first.release(), second.release(), numLines);
}

// The module is defined from the traits and LOOKANGLE_OPS, so every entry of the list needs a
// matching Ops definition above.
KVTK_SERVICE_MODULE(_lookangle_core, Traits, LOOKANGLE_OPS)
