// _TimeFuncService over TimeFuncWrapper.  Every operation converts its
// arguments, calls the forwarder of the same name and converts the results;
// a failure inside an operation reaches the caller whatever its result type.
#include "_timekeeping_core.hpp"
#include "korvane/data/_common.hpp"
#include "kvtk/doc.hpp"

namespace {

// Widths the library documents for the text it reads and writes.
constexpr size_t kInfoWidth = 128;
// The timing-constants file names and the 6P card line are both 512 characters wide but are kept
// as separate constants, so either can change without the other.
constexpr size_t kFileWidth = 512;
constexpr size_t kCardWidth = 512;
// This is also the width UTCToDTG20 writes, so its 20-character output can be passed straight back
// to DTGToUTC.
constexpr size_t kDtgWidth = 20;  // DTGToUTC reads any form, up to DTG20

// No required services, imported classes or captures are given, since every operation here takes
// and returns only numbers and text.
KVTK_SERVICE_TRAITS("korvane.services._timekeeping_core", _TimeFuncService, _timekeeping_binding,
                    "korvane.wrappers.timekeeping_binding", TimeFuncWrapper, TimeFuncInit, TIMEKEEPING_OPS)

} // namespace

// Documentation strings: name, description, parameters, results.

#define DOC_DS50UTC_IN DOC_ITEM("ds50UTC", "double", "The input time in days since 1950 UTC.")

// Each of the 33 operations has one KVTK_DOC, in the same order as the forwarders below.
KVTK_DOC(TimeFuncInit,
         DOC_HEAD("TimeFuncInit", "Initialises TimeFunc.dll for use in the program.")
         DOC_PARAMS("apPtr: int64")
         DOC_ITEM("apPtr", "int64", "The handle that was returned from DllMainInit.")
         DOC_RETURNS("errCode: int")
         DOC_ITEM("errCode", "int", "0 if TimeFunc.dll is initialised successfully, non-0 on an error."))
KVTK_DOC(TimeFuncGetInfo,
         DOC_HEAD("TimeFuncGetInfo", "Returns information about the current version of TimeFunc.dll.")
         DOC_NO_PARAMS
         DOC_RETURNS("infoStr: str")
         DOC_ITEM("infoStr", "str, 128 characters", "The version information, the full 128 characters."))
KVTK_DOC(TConLoadFile,
         DOC_HEAD("TConLoadFile", "Loads timing constants from an input file.")
         DOC_PARAMS("tconFile: str")
         DOC_ITEM("tconFile", "str, 512 characters", "The file from which the timing-constants data are read.")
         DOC_RETURNS("errCode: int")
         DOC_ITEM("errCode", "int", "0 if the file is read successfully, non-0 otherwise."))
KVTK_DOC(TimeFuncLoadFile,
         DOC_HEAD("TimeFuncLoadFile", "Loads timing-constants data and the prediction control (6P card) from an input file.")
         DOC_PARAMS("tconFile: str")
         DOC_ITEM("tconFile", "str, 512 characters",
                  "The file from which timing-constants data, prediction-control data or both are read.")
         DOC_RETURNS("errCode: int")
         DOC_ITEM("errCode", "int", "0 if the file is read successfully, non-0 otherwise."))
KVTK_DOC(IsTConFileLoaded,
         DOC_HEAD("IsTConFileLoaded", "Checks whether timing constants have been loaded into memory.")
         DOC_NO_PARAMS
         DOC_RETURNS("isFileLoaded: int")
         DOC_ITEM("isFileLoaded", "int", "1 if a timing-constants file is loaded, 0 if not."))
KVTK_DOC(TConSaveFile,
         DOC_HEAD("TConSaveFile", "Saves the timing constants currently loaded to a file.")
         DOC_PARAMS("tConFile: str, saveMode: int, saveForm: int")
         DOC_ITEM("tConFile", "str, 512 characters", "The file to write.")
         DOC_ITEM("saveMode", "int", "0 creates a new file, 1 appends to an existing one.")
         DOC_ITEM("saveForm", "int", "0 writes the text form; 1 is reserved for the future and not yet implemented.")
         DOC_RETURNS("errCode: int")
         DOC_ITEM("errCode", "int", "0 if the data were saved, non-0 on an error."))

#define DOC_TCON_VALUES                                                                          \
    DOC_ITEM("taiMinusUTC", "double", "TAI minus UTC, seconds.")                                 \
    DOC_ITEM("ut1MinusUTC", "double", "UT1 minus UTC, seconds.")                                 \
    DOC_ITEM("ut1Rate", "double", "The rate of change of UT1 against UTC.")                      \
    DOC_ITEM("polarX", "double", "The polar wander X at the record's time.")                     \
    DOC_ITEM("polarY", "double", "The polar wander Y at the record's time.")
#define DOC_TCON_ADD_NOTE                                                                        \
    "Adds a timing-constants record to the library's memory.  The operation exists only for\n"  \
    "backward compatibility with older software: load a timing-constants file with\n"           \
    "TConLoadFile or TimeFuncLoadFile instead."

KVTK_DOC(TConAddARec,
         DOC_HEAD("TConAddARec", DOC_TCON_ADD_NOTE)
         DOC_PARAMS("refDs50UTC: double, leapDs50UTC: double, taiMinusUTC: double, ut1MinusUTC: double, "
                    "ut1Rate: double, polarX: double, polarY: double")
         DOC_ITEM("refDs50UTC", "double", "The reference time of the record, days since 1950 UTC.")
         DOC_ITEM("leapDs50UTC", "double", "The time of a leap second, days since 1950 UTC.")
         DOC_TCON_VALUES
         DOC_RETURNS("errCode: int")
         DOC_ITEM("errCode", "int", "0 if the record was added, non-0 on an error."))
KVTK_DOC(TConAddOne,
         DOC_HEAD("TConAddOne", DOC_TCON_ADD_NOTE)
         DOC_PARAMS("refDs50UTC: double, taiMinusUTC: double, ut1MinusUTC: double, ut1Rate: double, "
                    "polarX: double, polarY: double")
         DOC_ITEM("refDs50UTC", "double", "The reference time of the record, days since 1950 UTC.")
         DOC_TCON_VALUES
         DOC_RETURNS("errCode: int")
         DOC_ITEM("errCode", "int", "0 if the record was added, non-0 on an error."))
KVTK_DOC(UTCToTConRec,
         DOC_HEAD("UTCToTConRec", "Retrieves the timing-constants record, if one exists, at the requested time.\n"
                                  "If no record is found, all five constants are returned as 0.")
         DOC_PARAMS("ds50UTC: double")
         DOC_ITEM("ds50UTC", "double", "The requested time in days since 1950 UTC.")
         DOC_RETURNS("taiMinusUTC: double, ut1MinusUTC: double, ut1Rate: double, polarX: double, polarY: double")
         DOC_TCON_VALUES)
KVTK_DOC(TConRemoveAll,
         DOC_HEAD("TConRemoveAll", "Removes every timing-constants record from memory; afterwards no timing\n"
                                   "constants are available and none are applied.")
         DOC_NO_PARAMS
         DOC_RETURNS("errCode: int")
         DOC_ITEM("errCode", "int", "0 if all records were removed, non-0 on an error."))

#define DOC_DTG_WRITER(name, result, width, pattern)                                              \
    DOC_HEAD(name, "Converts ds50UTC to the date-time group \"" pattern "\".")                    \
    DOC_PARAMS("ds50UTC: double")                                                                 \
    DOC_DS50UTC_IN                                                                                \
    DOC_RETURNS(result ": str")                                                                   \
    DOC_ITEM(result, "str, " width " characters", "The date-time group in the form \"" pattern "\".")

KVTK_DOC(UTCToDTG20, DOC_DTG_WRITER("UTCToDTG20", "dtg20", "20", "YYYY/DDD HHMM SS.SSS"))
KVTK_DOC(UTCToDTG19, DOC_DTG_WRITER("UTCToDTG19", "dtg19", "19", "YYYYMonDDHHMMSS.SSS"))
KVTK_DOC(UTCToDTG17, DOC_DTG_WRITER("UTCToDTG17", "dtg17", "17", "YYYY/DDD.DDDDDDDD"))
KVTK_DOC(UTCToDTG15, DOC_DTG_WRITER("UTCToDTG15", "dtg15", "15", "YYDDDHHMMSS.SSS"))
KVTK_DOC(DTGToUTC,
         DOC_HEAD("DTGToUTC", "Converts a date-time group to ds50UTC.  The library converts a date given as a\n"
                              "character string in any valid form, DTG15, DTG17, DTG19, DTG20 or logical subsets\n"
                              "of them, to its internal form, days since 1950.  It allows a 2-digit or a 4-digit\n"
                              "year and is valid through the year 2049.")
         DOC_PARAMS("dtg: str")
         DOC_ITEM("dtg", "str, 20 characters", "The character-string date to convert.")
         DOC_RETURNS("ds50UTC: double")
         DOC_ITEM("ds50UTC", "double", "The number of days since 1950, UTC."))

#define DOC_SCALE(name, in, out, inScale, outScale)                                               \
    DOC_HEAD(name, "Converts " in " to " out ".")                                                 \
    DOC_PARAMS(in ": double")                                                                     \
    DOC_ITEM(in, "double", "The input days since 1950 " inScale ", to be converted.")             \
    DOC_RETURNS(out ": double")                                                                   \
    DOC_ITEM(out, "double", "The resulting number of days since 1950 " outScale ".")

KVTK_DOC(UTCToTAI, DOC_SCALE("UTCToTAI", "ds50UTC", "ds50TAI", "UTC", "TAI"))
KVTK_DOC(UTCToUT1, DOC_SCALE("UTCToUT1", "ds50UTC", "ds50UT1", "UTC", "UT1"))
KVTK_DOC(UTCToET, DOC_SCALE("UTCToET", "ds50UTC", "ds50ET", "UTC", "ET"))
KVTK_DOC(TAIToUTC, DOC_SCALE("TAIToUTC", "ds50TAI", "ds50UTC", "TAI", "UTC"))
KVTK_DOC(TAIToUT1, DOC_SCALE("TAIToUT1", "ds50TAI", "ds50UT1", "TAI", "UT1"))

#define DOC_DS50UTC_OUT DOC_ITEM("ds50UTC", "double", "The resulting number of days since 1950 UTC.")

KVTK_DOC(YrDaysToUTC,
         DOC_HEAD("YrDaysToUTC", "Converts a year and day of year to days since 1950 UTC.")
         DOC_PARAMS("year: int, dayOfYear: double")
         DOC_ITEM("year", "int", "The input year, in 2 or 4 digits.")
         DOC_ITEM("dayOfYear", "double", "The input day of year.")
         DOC_RETURNS("ds50UTC: double")
         DOC_DS50UTC_OUT)
KVTK_DOC(UTCToYrDays,
         DOC_HEAD("UTCToYrDays", "Converts days since 1950 UTC to a 4-digit year and day of year.")
         DOC_PARAMS("ds50UTC: double")
         DOC_DS50UTC_IN
         DOC_RETURNS("year: int, dayOfYear: double")
         DOC_ITEM("year", "int", "The resulting year, in 2 or 4 digits.")
         DOC_ITEM("dayOfYear", "double", "The resulting day of year."))
KVTK_DOC(TimeComps1ToUTC,
         DOC_HEAD("TimeComps1ToUTC", "Converts time components (4-digit year, day of year, hour, minute, seconds)\n"
                                     "to days since 1950 UTC.")
         DOC_PARAMS("year: int, dayOfYear: int, hh: int, mm: int, sss: double")
         DOC_ITEM("year", "int", "The input 4-digit year.")
         DOC_ITEM("dayOfYear", "int", "The input day of year, as a whole number.")
         DOC_ITEM("hh", "int", "The input hour, as a whole number.")
         DOC_ITEM("mm", "int", "The input minute, as a whole number.")
         DOC_ITEM("sss", "double", "The input second, including partial seconds.")
         DOC_RETURNS("ds50UTC: double")
         DOC_DS50UTC_OUT)
KVTK_DOC(UTCToTimeComps1,
         DOC_HEAD("UTCToTimeComps1", "Converts days since 1950 UTC to time components (4-digit year, day of year,\n"
                                     "hour, minute, seconds).")
         DOC_PARAMS("ds50UTC: double")
         DOC_DS50UTC_IN
         DOC_RETURNS("year: int, dayOfYear: int, hh: int, mm: int, sss: double")
         DOC_ITEM("year", "int", "The 4-digit year.")
         DOC_ITEM("dayOfYear", "int", "The day of year, as a whole number.")
         DOC_ITEM("hh", "int", "The hour, as a whole number.")
         DOC_ITEM("mm", "int", "The minute, as a whole number.")
         DOC_ITEM("sss", "double", "The second, including partial seconds."))
KVTK_DOC(TimeComps2ToUTC,
         DOC_HEAD("TimeComps2ToUTC", "Converts time components (4-digit year, month, day of month, hour, minute,\n"
                                     "seconds) to days since 1950 UTC.")
         DOC_PARAMS("year: int, mon: int, dayOfMonth: int, hh: int, mm: int, sss: double")
         DOC_ITEM("year", "int", "The input 4-digit year.")
         DOC_ITEM("mon", "int", "The input month, 1 to 12.")
         DOC_ITEM("dayOfMonth", "int", "The input day of the month.")
         DOC_ITEM("hh", "int", "The input hour, as a whole number.")
         DOC_ITEM("mm", "int", "The input minute, as a whole number.")
         DOC_ITEM("sss", "double", "The input second, including partial seconds.")
         DOC_RETURNS("ds50UTC: double")
         DOC_DS50UTC_OUT)
KVTK_DOC(UTCToTimeComps2,
         DOC_HEAD("UTCToTimeComps2", "Converts days since 1950 UTC to time components (4-digit year, month, day of\n"
                                     "month, hour, minute, seconds).")
         DOC_PARAMS("ds50UTC: double")
         DOC_ITEM("ds50UTC", "double", "The input number of days since 1950 UTC.")
         DOC_RETURNS("year: int, month: int, dayOfMonth: int, hh: int, mm: int, sss: double")
         DOC_ITEM("year", "int", "The 4-digit year.")
         DOC_ITEM("month", "int", "The month, 1 to 12.")
         DOC_ITEM("dayOfMonth", "int", "The day of the month.")
         DOC_ITEM("hh", "int", "The hour, as a whole number.")
         DOC_ITEM("mm", "int", "The minute, as a whole number.")
         DOC_ITEM("sss", "double", "The second, including partial seconds."))

#define DOC_THETA_RESULT                                                                          \
    DOC_RETURNS("thetaG: double")                                                                 \
    DOC_ITEM("thetaG", "double", "The right ascension of Greenwich at the given time, radians.")

KVTK_DOC(ThetaGrnwch,
         DOC_HEAD("ThetaGrnwch", "Computes the right ascension of Greenwich at the given time.")
         DOC_PARAMS("ds50UT1: double, envFk: int64")
         DOC_ITEM("ds50UT1", "double", "The input time in days since 1950 UT1.")
         DOC_ITEM("envFk", "int64", "A handle to the FK data, as returned by EnvGetFkPtr.")
         DOC_THETA_RESULT)
KVTK_DOC(ThetaGrnwchFK4,
         DOC_HEAD("ThetaGrnwchFK4", "Computes the right ascension of Greenwich at the given time using FK4.")
         DOC_PARAMS("ds50UT1: double")
         DOC_ITEM("ds50UT1", "double", "The input time in days since 1950 UT1.")
         DOC_THETA_RESULT)
KVTK_DOC(ThetaGrnwchFK5,
         DOC_HEAD("ThetaGrnwchFK5", "Computes the right ascension of Greenwich at the given time using FK5.")
         DOC_PARAMS("ds50UT1: double")
         DOC_ITEM("ds50UT1", "double", "The input time in days since 1950 UT1.")
         DOC_THETA_RESULT)
KVTK_DOC(TimeConvFrTo,
         DOC_HEAD("TimeConvFrTo", "A universal time conversion function, reserved for a future implementation:\n"
                                  "every call raises NotImplementedError.")
         DOC_PARAMS("funcIdx: int, frArr: double")
         DOC_ITEM("funcIdx", "int", "The index of the conversion function.")
         DOC_ITEM("frArr", "double", "The input value.")
         DOC_RETURNS("toVal: double")
         DOC_ITEM("toVal", "double", "Not produced: the conversion is not implemented."))

#define DOC_6P_VALUES                                                                             \
    DOC_ITEM("startFrEpoch", "int", "0: startTime is in days since 1950 UTC; 1: in minutes since epoch.") \
    DOC_ITEM("stopFrEpoch", "int", "0: stopTime is in days since 1950 UTC; 1: in minutes since epoch.")   \
    DOC_ITEM("startTime", "double", "The start time, in the unit that startFrEpoch selects.")             \
    DOC_ITEM("stopTime", "double", "The stop time, in the unit that stopFrEpoch selects.")                \
    DOC_ITEM("interval", "double", "The step size, minutes.")
#define DOC_6P_LIST "startFrEpoch: int, stopFrEpoch: int, startTime: double, stopTime: double, interval: double"

KVTK_DOC(Get6P,
         DOC_HEAD("Get6P", "Returns the prediction-control parameters.")
         DOC_NO_PARAMS
         DOC_RETURNS(DOC_6P_LIST)
         DOC_6P_VALUES)
KVTK_DOC(Set6P,
         DOC_HEAD("Set6P", "Sets the prediction-control parameters.")
         DOC_PARAMS(DOC_6P_LIST)
         DOC_6P_VALUES
         DOC_RETURNS_NONE)
KVTK_DOC(Get6PCardLine,
         DOC_HEAD("Get6PCardLine", "Returns the current prediction-control parameters in the form of a 6P card string.")
         DOC_NO_PARAMS
         DOC_RETURNS("card6PLine: str")
         DOC_ITEM("card6PLine", "str, 512 characters", "The 6P card line, the full 512 characters."))

// -- lifecycle of the library and its version -----------------------------------

int32_t Ops::TimeFuncInit(Self *self, int64_t apPtr) { return S::call<&BVTab::TimeFuncInit>(self, apPtr); }

kvtk::Str Ops::TimeFuncGetInfo(Self *self) {
    // The info text is read through a kInfoWidth buffer, and text_result makes the returned string
    // from what the library wrote there.
    return korvane::text_result<kInfoWidth>([&](char *buf) { S::call<&BVTab::TimeFuncGetInfo>(self, buf); });
}

// -- timing-constants table -----------------------------------------------------

int32_t Ops::TConLoadFile(Self *self, korvane::FileName tconFile) {
    korvane::TextIn<kFileWidth> file(tconFile);
    // A file name that cannot be converted skips the library and returns 0; the conversion's
    // failure is what the caller receives.
    return file.ok() ? S::call<&BVTab::TConLoadFile>(self, file.get()) : 0;
}

// Same shape as TConLoadFile. Also reading the prediction-control 6P card is done by the library,
// not here.
int32_t Ops::TimeFuncLoadFile(Self *self, korvane::FileName tconFile) {
    korvane::TextIn<kFileWidth> file(tconFile);
    // As in TConLoadFile, a failed conversion returns 0 without calling the library.
    return file.ok() ? S::call<&BVTab::TimeFuncLoadFile>(self, file.get()) : 0;
}

// Returns the library's 1 or 0 as an int, not as a bool, so callers get the number exactly as the
// library gives it.
int32_t Ops::IsTConFileLoaded(Self *self) { return S::call<&BVTab::IsTConFileLoaded>(self); }

int32_t Ops::TConSaveFile(Self *self, korvane::FileName tConFile, int32_t saveMode, int32_t saveForm) {
    korvane::TextIn<kFileWidth> file(tConFile);
    // saveMode and saveForm pass through unchecked; 1 for saveForm is documented as not yet
    // implemented, and rejecting it is left to the library.
    return file.ok() ? S::call<&BVTab::TConSaveFile>(self, file.get(), saveMode, saveForm) : 0;
}

// Differs from TConAddOne only by leapDs50UTC, the time of a leap second; both add one record to
// the library's memory.
int32_t Ops::TConAddARec(Self *self, double refDs50UTC, double leapDs50UTC, double taiMinusUTC,
                         double ut1MinusUTC, double ut1Rate, double polarX, double polarY) {
    // The seven doubles are passed in declared order. Since they share a type, swapping two would
    // still compile but would mix up the constants.
    return S::call<&BVTab::TConAddARec>(self, refDs50UTC, leapDs50UTC, taiMinusUTC, ut1MinusUTC, ut1Rate,
                                        polarX, polarY);
}

int32_t Ops::TConAddOne(Self *self, double refDs50UTC, double taiMinusUTC, double ut1MinusUTC, double ut1Rate,
                        double polarX, double polarY) {
    // Same argument order as TConAddARec, without the leap-second time.
    return S::call<&BVTab::TConAddOne>(self, refDs50UTC, taiMinusUTC, ut1MinusUTC, ut1Rate, polarX, polarY);
}

PyObject *Ops::UTCToTConRec(Self *self, double ds50UTC) {
    // All five outputs start at 0.0, so the tuple always holds defined values. The docs also give
    // zeros when no record exists at ds50UTC.
    double taiMinusUTC = 0.0, ut1MinusUTC = 0.0, ut1Rate = 0.0, polarX = 0.0, polarY = 0.0;
    // The library writes through the five pointers into these locals; there is no return value to
    // check.
    S::call<&BVTab::UTCToTConRec>(self, ds50UTC, &taiMinusUTC, &ut1MinusUTC, &ut1Rate, &polarX, &polarY);
    // The tuple keeps the library's output order: taiMinusUTC, ut1MinusUTC, ut1Rate, polarX,
    // polarY.
    return kvtk::out_tuple(taiMinusUTC, ut1MinusUTC, ut1Rate, polarX, polarY);
}

// Afterwards no timing constants are applied until a file or record is loaded again.
int32_t Ops::TConRemoveAll(Self *self) { return S::call<&BVTab::TConRemoveAll>(self); }

// -- date-time groups -----------------------------------------------------------

kvtk::Str Ops::UTCToDTG20(Self *self, double ds50UTC) {
    // 20 is the width of YYYY/DDD HHMM SS.SSS: 4 + 1 + 3 + 1 + 4 + 1 + 6 characters.
    return korvane::text_result<20>([&](char *buf) { S::call<&BVTab::UTCToDTG20>(self, ds50UTC, buf); });
}

kvtk::Str Ops::UTCToDTG19(Self *self, double ds50UTC) {
    // 19 is the width of YYYYMonDDHHMMSS.SSS: 4 + 3 + 2 + 2 + 2 + 6 characters.
    return korvane::text_result<19>([&](char *buf) { S::call<&BVTab::UTCToDTG19>(self, ds50UTC, buf); });
}

kvtk::Str Ops::UTCToDTG17(Self *self, double ds50UTC) {
    // 17 is the width of YYYY/DDD.DDDDDDDD: 4 + 1 + 3 + 1 + 8 characters.
    return korvane::text_result<17>([&](char *buf) { S::call<&BVTab::UTCToDTG17>(self, ds50UTC, buf); });
}

kvtk::Str Ops::UTCToDTG15(Self *self, double ds50UTC) {
    // 15 is the width of YYDDDHHMMSS.SSS: 2 + 3 + 2 + 2 + 6 characters.
    return korvane::text_result<15>([&](char *buf) { S::call<&BVTab::UTCToDTG15>(self, ds50UTC, buf); });
}

double Ops::DTGToUTC(Self *self, kvtk::Text dtg) {
    // The group is copied into a kDtgWidth-wide input text, so the shorter DTG15, DTG17 and DTG19
    // forms use the same buffer.
    korvane::TextIn<kDtgWidth> text(dtg);
    // A string that cannot be converted skips the library and returns 0.0; the conversion's
    // failure is what the caller receives.
    return text.ok() ? S::call<&BVTab::DTGToUTC>(self, text.get()) : 0.0;
}

// -- time scales ----------------------------------------------------------------

double Ops::UTCToTAI(Self *self, double ds50UTC) { return S::call<&BVTab::UTCToTAI>(self, ds50UTC); }
// Each scale conversion maps one days-since-1950 value to another, and the service adds no
// rounding or range checks of its own.
double Ops::UTCToUT1(Self *self, double ds50UTC) { return S::call<&BVTab::UTCToUT1>(self, ds50UTC); }
double Ops::UTCToET(Self *self, double ds50UTC) { return S::call<&BVTab::UTCToET>(self, ds50UTC); }
double Ops::TAIToUTC(Self *self, double ds50TAI) { return S::call<&BVTab::TAIToUTC>(self, ds50TAI); }
// Its input is in TAI, not UTC, like TAIToUTC above.
double Ops::TAIToUT1(Self *self, double ds50TAI) { return S::call<&BVTab::TAIToUT1>(self, ds50TAI); }

// -- calendar -------------------------------------------------------------------

double Ops::YrDaysToUTC(Self *self, int32_t year, double dayOfYear) {
    // A 2-digit or 4-digit year passes through unchanged; the library decides which century it
    // means.
    return S::call<&BVTab::YrDaysToUTC>(self, year, dayOfYear);
}

PyObject *Ops::UTCToYrDays(Self *self, double ds50UTC) {
    // The outputs are zeroed before the call so the tuple never carries uninitialised values.
    int32_t year = 0;
    double dayOfYear = 0.0;
    S::call<&BVTab::UTCToYrDays>(self, ds50UTC, &year, &dayOfYear);
    // Returned in the order year, dayOfYear, the reverse of how YrDaysToUTC takes them? No: the
    // same order, so the result can be passed straight back to YrDaysToUTC.
    return kvtk::out_tuple(year, dayOfYear);
}

double Ops::TimeComps1ToUTC(Self *self, int32_t year, int32_t dayOfYear, int32_t hh, int32_t mm, double sss) {
    // dayOfYear, hh and mm are whole numbers here, so any fraction of a day must be carried in
    // sss.
    return S::call<&BVTab::TimeComps1ToUTC>(self, year, dayOfYear, hh, mm, sss);
}

PyObject *Ops::UTCToTimeComps1(Self *self, double ds50UTC) {
    // All five outputs are zeroed first, for the same reason as in UTCToYrDays.
    int32_t year = 0, dayOfYear = 0, hh = 0, mm = 0;
    double sss = 0.0;
    S::call<&BVTab::UTCToTimeComps1>(self, ds50UTC, &year, &dayOfYear, &hh, &mm, &sss);
    // The five values come back in the same order TimeComps1ToUTC takes them, so the tuple can be
    // passed straight back.
    return kvtk::out_tuple(year, dayOfYear, hh, mm, sss);
}

double Ops::TimeComps2ToUTC(Self *self, int32_t year, int32_t mon, int32_t dayOfMonth, int32_t hh, int32_t mm,
                            double sss) {
    // The month and day of month replace the day of year of TimeComps1ToUTC; the range of mon (1
    // to 12) is left to the library.
    return S::call<&BVTab::TimeComps2ToUTC>(self, year, mon, dayOfMonth, hh, mm, sss);
}

PyObject *Ops::UTCToTimeComps2(Self *self, double ds50UTC) {
    // The six outputs are zeroed before the call so the tuple never carries uninitialised values.
    int32_t year = 0, month = 0, dayOfMonth = 0, hh = 0, mm = 0;
    double sss = 0.0;
    S::call<&BVTab::UTCToTimeComps2>(self, ds50UTC, &year, &month, &dayOfMonth, &hh, &mm, &sss);
    // The order matches TimeComps2ToUTC's arguments, so the result can be passed straight back.
    return kvtk::out_tuple(year, month, dayOfMonth, hh, mm, sss);
}

// -- Greenwich angle, generic conversion, prediction control --------------------

double Ops::ThetaGrnwch(Self *self, double ds50UT1, int64_t envFk) {
    // envFk is the FK handle, passed through as a plain int64; the service does not check that it
    // came from EnvGetFkPtr.
    return S::call<&BVTab::ThetaGrnwch>(self, ds50UT1, envFk);
}

// The FK4 and FK5 forms take no handle, since the function name fixes the catalogue.
double Ops::ThetaGrnwchFK4(Self *self, double ds50UT1) { return S::call<&BVTab::ThetaGrnwchFK4>(self, ds50UT1); }
double Ops::ThetaGrnwchFK5(Self *self, double ds50UT1) { return S::call<&BVTab::ThetaGrnwchFK5>(self, ds50UT1); }

// Reserved by the library: never forwarded.
double Ops::TimeConvFrTo(Self *, int32_t, double) {
    // The library slot is reserved, so every call raises NotImplementedError and nothing is
    // forwarded; both arguments are ignored.
    PyErr_SetNone(PyExc_NotImplementedError);
    // 0.0 only fills the double result type; the caller receives the exception.
    return 0.0;
}

PyObject *Ops::Get6P(Self *self) {
    // The outputs are zeroed before the call so the tuple never carries uninitialised values.
    int32_t startFrEpoch = 0, stopFrEpoch = 0;
    double startTime = 0.0, stopTime = 0.0, interval = 0.0;
    S::call<&BVTab::Get6P>(self, &startFrEpoch, &stopFrEpoch, &startTime, &stopTime, &interval);
    // The order matches Set6P's arguments, so the tuple can be passed back to Set6P unchanged.
    return kvtk::out_tuple(startFrEpoch, stopFrEpoch, startTime, stopTime, interval);
}

PyObject *Ops::Set6P(Self *self, int32_t startFrEpoch, int32_t stopFrEpoch, double startTime, double stopTime,
                     double interval) {
    // Each start or stop flag selects the unit of its own time: 0 for days since 1950 UTC, 1 for
    // minutes since epoch.
    S::call<&BVTab::Set6P>(self, startFrEpoch, stopFrEpoch, startTime, stopTime, interval);
    // Returns None unless the call raised.
    return kvtk::none_unless_failed();
}

kvtk::Str Ops::Get6PCardLine(Self *self) {
    // The card is read through a kCardWidth buffer, and the returned string keeps the full 512
    // characters.
    return korvane::text_result<kCardWidth>([&](char *buf) { S::call<&BVTab::Get6PCardLine>(self, buf); });
}

// Registers the module _timekeeping_core with the traits above and the TIMEKEEPING_OPS table.
KVTK_SERVICE_MODULE(_timekeeping_core, Traits, TIMEKEEPING_OPS)
