// _EnvConstService over EnvConstWrapper.  Every operation converts its
// arguments, calls the forwarder of the same name and converts the results;
// a failure inside an operation reaches the caller whatever its result type.
#include "_earth_model_core.hpp"
#include "korvane/data/_common.hpp"
#include "kvtk/doc.hpp"

namespace {

// Widths the library documents for the text it reads and writes.
constexpr size_t kInfoWidth = 128;
// The buffer width for the file names given to EnvLoadFile and EnvSaveFile, which both convert
// through TextIn<kFileWidth>.
constexpr size_t kFileWidth = 512;
// Used both to read the name back in EnvGetGeoStr and to convert the argument of EnvSetGeoStr, so
// "EGM-96" fills the width exactly.
constexpr size_t kGeoNameWidth = 6;  // "WGS-72": six bytes, no terminator

// Ties _EnvConstService in this module to EnvConstWrapper of korvane.wrappers.earth_model_binding
// and to the EARTH_MODEL_OPS list. The Ops definitions below give that list its bodies.
KVTK_SERVICE_TRAITS("korvane.services._earth_model_core", _EnvConstService, _earth_model_binding,
                    "korvane.wrappers.earth_model_binding", EnvConstWrapper, EnvInit, EARTH_MODEL_OPS)

} // namespace

// Documentation strings: name, description, parameters, results.

#define DOC_FK_VALUES "4 = FK4, 5 = FK5."
// For example, EnvGetGeoIdx returning 84 means WGS-84 is the current model, and EnvSetGeoIdx(96)
// selects EGM-96.
#define DOC_GEO_VALUES "72 = WGS-72, 84 = WGS-84, 96 = EGM-96, and further models that the library knows."

// One KVTK_DOC per operation, keyed by the same name as the matching Ops function below.
KVTK_DOC(EnvInit,
         DOC_HEAD("EnvInit", "Initialises the environment data: the earth constants default to WGS-72 and the\n"
                             "fundamental catalogue to FK5.")
         DOC_PARAMS("apPtr: int64")
         DOC_ITEM("apPtr", "int64", "The handle that was returned from DllMainInit.")
         DOC_RETURNS("errCode: int")
         DOC_ITEM("errCode", "int", "0 if EnvConst.dll was initialised successfully, non-0 on an error."))
KVTK_DOC(EnvGetInfo,
         DOC_HEAD("EnvGetInfo", "Returns the information about the current version of EnvConst.dll.")
         DOC_NO_PARAMS
         DOC_RETURNS("infoStr: str")
         DOC_ITEM("infoStr", "str, 128 characters", "The version information, the full 128 characters."))
KVTK_DOC(EnvLoadFile,
         DOC_HEAD("EnvLoadFile", "Reads the GEO model and FK model settings from a file.")
         DOC_PARAMS("envFile: str")
         DOC_ITEM("envFile", "str, 512 characters", "The file from which the settings are read.")
         DOC_RETURNS("errCode: int")
         DOC_ITEM("errCode", "int", "0 if the file was read successfully, non-0 on an error."))
KVTK_DOC(EnvSaveFile,
         DOC_HEAD("EnvSaveFile", "Saves the current GEO model and FK model settings to a file.")
         DOC_PARAMS("envConstFile: str, saveMode: int, saveForm: int")
         DOC_ITEM("envConstFile", "str, 512 characters", "The file to write.")
         DOC_ITEM("saveMode", "int", "0 creates a new file, 1 appends to an existing one.")
         DOC_ITEM("saveForm", "int", "0 writes the text format; 1 is reserved and not implemented.")
         DOC_RETURNS("errCode: int")
         DOC_ITEM("errCode", "int", "0 if the settings were saved, another value on an error."))
KVTK_DOC(EnvGetFkIdx,
         DOC_HEAD("EnvGetFkIdx", "Returns the current FK setting.")
         DOC_NO_PARAMS
         DOC_RETURNS("xf_FkMod: int")
         DOC_ITEM("xf_FkMod", "int", "The current FK setting: " DOC_FK_VALUES))
KVTK_DOC(EnvSetFkIdx,
         DOC_HEAD("EnvSetFkIdx", "Changes the FK setting.")
         DOC_PARAMS("xf_FkMod: int")
         DOC_ITEM("xf_FkMod", "int", "The FK setting: " DOC_FK_VALUES)
         DOC_RETURNS_NONE)
KVTK_DOC(EnvGetGeoIdx,
         DOC_HEAD("EnvGetGeoIdx", "Returns the current GEO setting.")
         DOC_NO_PARAMS
         DOC_RETURNS("xf_GeoMod: int")
         DOC_ITEM("xf_GeoMod", "int", "The current GEO setting: " DOC_GEO_VALUES))
KVTK_DOC(EnvSetGeoIdx,
         DOC_HEAD("EnvSetGeoIdx", "Changes the GEO setting; the setting defaults to WGS-72.")
         DOC_PARAMS("xf_GeoMod: int")
         DOC_ITEM("xf_GeoMod", "int", "The GEO setting: " DOC_GEO_VALUES)
         DOC_RETURNS_NONE)
KVTK_DOC(EnvGetGeoStr,
         DOC_HEAD("EnvGetGeoStr", "Returns the name of the current earth constants (GEO model).")
         DOC_NO_PARAMS
         DOC_RETURNS("geoStr: str")
         DOC_ITEM("geoStr", "str, 6 characters", "The GEO model name, for example \"WGS-72\" or \"EGM-96\"."))
KVTK_DOC(EnvSetGeoStr,
         DOC_HEAD("EnvSetGeoStr", "Changes the GEO setting to the model named by a literal.")
         DOC_PARAMS("geoStr: str")
         DOC_ITEM("geoStr", "str, 6 characters", "The GEO model name, for example \"WGS-72\" or \"EGM-96\".")
         DOC_RETURNS_NONE)
KVTK_DOC(EnvGetGeoConst,
         DOC_HEAD("EnvGetGeoConst", "Returns the value of one constant of the current GEO model.")
         DOC_PARAMS("xf_GeoCon: int")
         DOC_ITEM("xf_GeoCon", "int", "The index of the constant; the table of indices is the library's.")
         DOC_RETURNS("retVal: double")
         DOC_ITEM("retVal", "double", "The value of the constant."))
KVTK_DOC(EnvGetFkConst,
         DOC_HEAD("EnvGetFkConst", "Returns the value of one constant of the current FK model.")
         DOC_PARAMS("xf_FkCon: int")
         DOC_ITEM("xf_FkCon", "int", "The index of the constant: 1 = C1, 2 = C1DOT, 3 = THGR70.")
         DOC_RETURNS("retVal: double")
         DOC_ITEM("retVal", "double", "The value of the constant."))
KVTK_DOC(EnvGetFkPtr,
         DOC_HEAD("EnvGetFkPtr", "Returns a handle that gives access to the FK data, the value that\n"
                                 "ThetaGrnwch takes as envFk.")
         DOC_NO_PARAMS
         DOC_RETURNS("fkPtr: int64")
         DOC_ITEM("fkPtr", "int64", "The handle of the FK data."))

int32_t Ops::EnvInit(Self *self, int64_t apPtr) { return S::call<&BVTab::EnvInit>(self, apPtr); }

// text_result hands the lambda a buffer of kInfoWidth characters, the forwarder fills it, and
// text_result turns it into the returned Str.
kvtk::Str Ops::EnvGetInfo(Self *self) {
    return korvane::text_result<kInfoWidth>([&](char *buf) { S::call<&BVTab::EnvGetInfo>(self, buf); });
}

// TextIn copies envFile into a buffer kFileWidth wide. The forwarder is called only when file.ok()
// is true; otherwise 0 is returned and the library is never reached.
int32_t Ops::EnvLoadFile(Self *self, korvane::FileName envFile) {
    korvane::TextIn<kFileWidth> file(envFile);
    return file.ok() ? S::call<&BVTab::EnvLoadFile>(self, file.get()) : 0;
}

// Uses the same conversion as EnvLoadFile. saveMode and saveForm pass through unchanged, so
// checking their values is left to the library.
int32_t Ops::EnvSaveFile(Self *self, korvane::FileName envConstFile, int32_t saveMode, int32_t saveForm) {
    korvane::TextIn<kFileWidth> file(envConstFile);
    return file.ok() ? S::call<&BVTab::EnvSaveFile>(self, file.get(), saveMode, saveForm) : 0;
}

int32_t Ops::EnvGetFkIdx(Self *self) { return S::call<&BVTab::EnvGetFkIdx>(self); }

// The forwarder returns nothing, so none_unless_failed() becomes the Python result. This is how a
// failure during the call still reaches the caller of an operation that otherwise returns None.
PyObject *Ops::EnvSetFkIdx(Self *self, int32_t xf_FkMod) {
    S::call<&BVTab::EnvSetFkIdx>(self, xf_FkMod);
    return kvtk::none_unless_failed();
}

int32_t Ops::EnvGetGeoIdx(Self *self) { return S::call<&BVTab::EnvGetGeoIdx>(self); }

// Follows the same pattern as EnvSetFkIdx. The index is passed on without being compared with
// DOC_GEO_VALUES here.
PyObject *Ops::EnvSetGeoIdx(Self *self, int32_t xf_GeoMod) {
    S::call<&BVTab::EnvSetGeoIdx>(self, xf_GeoMod);
    return kvtk::none_unless_failed();
}

// Reads the current model name into a kGeoNameWidth buffer, six bytes with no terminator, and
// converts it the way EnvGetInfo does.
kvtk::Str Ops::EnvGetGeoStr(Self *self) {
    return korvane::text_result<kGeoNameWidth>([&](char *buf) { S::call<&BVTab::EnvGetGeoStr>(self, buf); });
}

PyObject *Ops::EnvSetGeoStr(Self *self, kvtk::Text geoStr) {
    korvane::TextIn<kGeoNameWidth> name(geoStr);
    // A name that TextIn cannot convert returns nullptr before the forwarder runs, which Python
    // treats as an error result. EnvLoadFile and EnvSaveFile return 0 in the same situation.
    if (!name.ok()) return nullptr;
    S::call<&BVTab::EnvSetGeoStr>(self, name.get());
    return kvtk::none_unless_failed();
}

// Both constant getters pass the index straight through. The FK table is 1 = C1, 2 = C1DOT, 3 =
// THGR70, while the GEO table belongs to the library.
double Ops::EnvGetGeoConst(Self *self, int32_t xf_GeoCon) { return S::call<&BVTab::EnvGetGeoConst>(self, xf_GeoCon); }

double Ops::EnvGetFkConst(Self *self, int32_t xf_FkCon) { return S::call<&BVTab::EnvGetFkConst>(self, xf_FkCon); }

// The handle comes back as a Python int, and the caller hands it on as ThetaGrnwch's envFk.
int64_t Ops::EnvGetFkPtr(Self *self) { return S::call<&BVTab::EnvGetFkPtr>(self); }

// Builds the module from Traits and the same EARTH_MODEL_OPS list that was passed to
// KVTK_SERVICE_TRAITS.
KVTK_SERVICE_MODULE(_earth_model_core, Traits, EARTH_MODEL_OPS)
