// _BatchDCService over BatchDCWrapper.  Every operation converts its
// arguments, calls the forwarder of the same name and converts the results;
// a failure inside an operation reaches the caller whatever its result type.
// The library documents 200-element arrays; the service always hands over
// buffers of 256.
#include "_orbit_fit_core.hpp"
#include "korvane/data/_common.hpp"
#include "korvane/services/_import_groups.hpp"
#include "kvtk/doc.hpp"

using namespace korvane::orbitfit;

namespace {

// Widths the library documents for the text it reads and writes.
constexpr size_t kInfoWidth = 128;
// Every TextIn and TextOut in this file uses this one width, so a file name, a card, the parameter
// text and the solve result text all share the 512-character limit.
constexpr size_t kTextWidth = 512;  // file names, cards, the parameter and result texts

// Both integer buffer classes of the integer_block module are listed for loading, the 200-element
// one included, but only the 256-element class is captured below and used by the operations.
constexpr std::array int_buffers{
    KORVANE_CLASS("korvane.data.integer_block", IntDataBuffer200),
    KORVANE_CLASS("korvane.data.integer_block", IntDataBuffer256),
};

// The load list, which is also the order of the module's name imports:
// the environment front before the time front.
KVTK_SERVICE_TRAITS(
    "korvane.services._orbit_fit_core", _BatchDCService, _orbit_fit_binding, "korvane.wrappers.orbit_fit_binding",
    BatchDCWrapper, BatchDCInit, ORBIT_FIT_OPS,
    static constexpr std::array<kvtk::Required, 14> required{{
        {"korvane.services.earth_model_front", "EnvConstService"},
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
        {"korvane.services.observation_front", "ObsService"},
        {"korvane.services.observation_ops_front", "ObsOpsService"},
        {"korvane.services.association_front", "RotasService"},
    }};
    static constexpr auto classes = kvtk::join(int_buffers, korvane::imports::double_buffers,
                                               korvane::imports::satellite_keys);
    static constexpr std::array<kvtk::Capture, 3> captures{{{"IntDataBuffer256", IntBuffer256Class::store},
                                                            {"DoubleDataBuffer256", DoubleBuffer256Class::store},
                                                            {"SatKey", SatKeyClass::store}}};)

// The library's outputs: a new integer buffer and a new double buffer (in
// this order), their addresses from each class's own method table.
struct Arrays {
    // Owned references to the two output buffers. They pass to the result tuple only through
    // release, so until then an early return leaves them held by the Refs.
    kvtk::Ref ints, reals;

    // Creates the integer buffer first and the double buffer only if that succeeded. The result is
    // true only when both exist, because reals stays empty whenever ints fails.
    bool make() {
        ints.reset(IntBuffer256Class::make());
        if (ints) reals.reset(DoubleBuffer256Class::make());
        return bool(reals);
    }
    // Raw element pointers for the library, taken through each buffer's vtab to_ptr. They are
    // meaningful only after make returned true.
    int32_t *ints_ptr() const { return of(IntBuffer256Arg{ints.get()}); }
    double *reals_ptr() const { return of(DoubleBuffer256Arg{reals.get()}); }

    // Also used on caller-supplied buffers, as in BatchDCSetParams, so the library works on the
    // caller's own storage rather than on a new buffer.
    static int32_t *of(IntBuffer256Arg b) { return b->vtab->to_ptr(b.get()); }
    static double *of(DoubleBuffer256Arg b) { return b->vtab->to_ptr(b.get()); }
};

} // namespace

// Documentation strings: name, description, parameters, results.

#define DOC_CODE(what) DOC_RETURNS("errCode: int") DOC_ITEM("errCode", "int", "0 if " what ", non-0 on an error.")
// Reused for the buffer results of BatchDCGetParams and BatchDCSolve as well as for the buffer
// arguments of BatchDCSetParams.
#define DOC_PARAM_INTS(name, text) DOC_ITEM(name, "IntDataBuffer256", text)
#define DOC_PARAM_REALS(name, text) DOC_ITEM(name, "DoubleDataBuffer256", text)
// Joined by string-literal concatenation onto the description of the three operations that
// exchange buffers: BatchDCGetParams, BatchDCSetParams and BatchDCSolve.
#define DOC_ARRAYS_NOTE                                                                \
    "\n\nThe library's arrays hold 200 elements; the buffers hold 256, of which the\n" \
    "library uses the first 200."

// The eight documents are one per operation of ORBIT_FIT_OPS, each keyed by the operation's name.
KVTK_DOC(BatchDCInit,
         DOC_HEAD("BatchDCInit", "Initialises BatchDC.dll for use in the program.")
         DOC_PARAMS("apPtr: int64")
         DOC_ITEM("apPtr", "int64", "The handle that was returned from DllMainInit.")
         DOC_CODE("BatchDC.dll was initialised"))
KVTK_DOC(BatchDCGetInfo,
         DOC_HEAD("BatchDCGetInfo", "Returns information about the current version of BatchDC.dll.")
         DOC_NO_PARAMS
         DOC_RETURNS("infoStr: str")
         DOC_ITEM("infoStr", "str, 128 characters", "Information about BatchDC.dll, the full 128 characters."))
KVTK_DOC(BatchDCLoadFile,
         DOC_HEAD("BatchDCLoadFile", "Reads BatchDC input data from an input file.")
         DOC_PARAMS("batchDCInputFile: str")
         DOC_ITEM("batchDCInputFile", "str, 512 characters", "The name of the file that holds the BatchDC parameters.")
         DOC_CODE("the file was read"))
KVTK_DOC(BatchDCLoadCard,
         DOC_HEAD("BatchDCLoadCard", "Reads BatchDC input data from an input card.")
         DOC_PARAMS("card: str")
         DOC_ITEM("card", "str, 512 characters", "A BatchDC input card.")
         DOC_CODE("the card was read"))
KVTK_DOC(BatchDCSaveFile,
         DOC_HEAD("BatchDCSaveFile", "Saves the currently loaded BatchDC settings to a file.")
         DOC_PARAMS("batchDCFile: str, saveMode: int, saveForm: int")
         DOC_ITEM("batchDCFile", "str, 512 characters", "The file name.")
         DOC_ITEM("saveMode", "int", "0 creates a new file, 1 appends to an existing one.")
         DOC_ITEM("saveForm", "int", "0 writes the text form; 1 is reserved and not yet implemented.")
         DOC_CODE("the settings were saved"))
KVTK_DOC(BatchDCGetParams,
         DOC_HEAD("BatchDCGetParams", "Gets the BatchDC parameter data (P Card), all fields.  Each call returns new\n"
                                      "buffers." DOC_ARRAYS_NOTE)
         DOC_NO_PARAMS
         DOC_RETURNS("paramInts, paramReals, paramStr")
         DOC_PARAM_INTS("[0] paramInts", "The integer BatchDC parameters.")
         DOC_PARAM_REALS("[1] paramReals", "The double BatchDC parameters.")
         DOC_ITEM("[2] paramStr", "str, 512 characters", "The BatchDC parameters in character-string form."))
KVTK_DOC(BatchDCSetParams,
         DOC_HEAD("BatchDCSetParams", "Sets the BatchDC parameter data (P Card), all fields.  The library reads the\n"
                                      "buffers in place during the call." DOC_ARRAYS_NOTE)
         DOC_PARAMS("paramInts: IntDataBuffer256, paramReals: DoubleDataBuffer256, paramStr: str")
         DOC_PARAM_INTS("paramInts", "The integer BatchDC parameters, as BatchDCGetParams returns them.")
         DOC_PARAM_REALS("paramReals", "The double BatchDC parameters, as BatchDCGetParams returns them.")
         DOC_ITEM("paramStr", "str, 512 characters", "The BatchDC parameters in character-string form.")
         DOC_RETURNS_NONE)
KVTK_DOC(BatchDCSolve,
         DOC_HEAD("BatchDCSolve", "Performs batch least-squares differential corrections for the given satellite\n"
                                  "and returns the corrected elements and related data.  Every output is\n"
                                  "returned whatever the code." DOC_ARRAYS_NOTE)
         DOC_PARAMS("satKey: SatKey")
         DOC_ITEM("satKey", "SatKey", "The satellite's unique key.")
         DOC_RETURNS("errCode, dcEltInts, dcEltReals, dcEltStrs")
         DOC_ITEM("[0] errCode", "int", "0 if successful, non-0 on an error.")
         DOC_PARAM_INTS("[1] dcEltInts", "A new buffer: the resulting integer BatchDC data.")
         DOC_PARAM_REALS("[2] dcEltReals", "A new buffer: the resulting double BatchDC data.")
         DOC_ITEM("[3] dcEltStrs", "str, 512 characters", "The resulting BatchDC data as text."))

int32_t Ops::BatchDCInit(Self *self, int64_t apPtr) { return S::call<&BVTab::BatchDCInit>(self, apPtr); }

kvtk::Str Ops::BatchDCGetInfo(Self *self) {
    // text_result gives the callback a buffer of kInfoWidth characters, and the returned string is
    // made from what the library wrote there.
    return korvane::text_result<kInfoWidth>([&](char *buf) { S::call<&BVTab::BatchDCGetInfo>(self, buf); });
}

int32_t Ops::BatchDCLoadFile(Self *self, korvane::FileName batchDCInputFile) {
    korvane::TextIn<kTextWidth> file(batchDCInputFile);
    // If the name cannot be converted, the library is not called and 0 is returned; the
    // conversion's failure is what the caller receives.
    return file.ok() ? S::call<&BVTab::BatchDCLoadFile>(self, file.get()) : 0;
}

int32_t Ops::BatchDCLoadCard(Self *self, kvtk::Text card) {
    korvane::TextIn<kTextWidth> text(card);
    // Same pattern as BatchDCLoadFile: a card that fails to convert never reaches the library.
    return text.ok() ? S::call<&BVTab::BatchDCLoadCard>(self, text.get()) : 0;
}

int32_t Ops::BatchDCSaveFile(Self *self, korvane::FileName batchDCFile, int32_t saveMode, int32_t saveForm) {
    korvane::TextIn<kTextWidth> file(batchDCFile);
    // saveMode and saveForm pass through unchecked, so their meaning (0 new or 1 append; 0 text
    // form) is decided by the library alone.
    return file.ok() ? S::call<&BVTab::BatchDCSaveFile>(self, file.get(), saveMode, saveForm) : 0;
}

PyObject *Ops::BatchDCGetParams(Self *self) {
    Arrays params;
    // Both buffers are made before the text buffer and before the call, so a failed allocation
    // ends the operation without touching the library.
    if (!params.make()) return nullptr;
    korvane::TextOut<kTextWidth> text;
    if (!text.ok()) return nullptr;
    // One call fills the first 200 elements of each 256-element buffer as well as the text.
    S::call<&BVTab::BatchDCGetParams>(self, params.ints_ptr(), params.reals_ptr(), text.get());
    // A raised error ends the operation here, before the text is decoded, so no tuple is built
    // after a failed call.
    if (PyErr_Occurred()) return nullptr;
    PyObject *paramStr = text.decode();
    if (!paramStr) return nullptr;
    // release hands both new buffers to the tuple in the documented order: ints, then reals, then
    // text.
    return kvtk::out_tuple(params.ints.release(), params.reals.release(), paramStr);
}

PyObject *Ops::BatchDCSetParams(Self *self, IntBuffer256Arg paramInts, DoubleBuffer256Arg paramReals,
                                kvtk::Text paramStr) {
    korvane::TextIn<kTextWidth> text(paramStr);
    if (!text.ok()) return nullptr;
    // Arrays::of yields pointers into the caller's own buffers, which the library reads during the
    // call; nothing is written back to them.
    S::call<&BVTab::BatchDCSetParams>(self, Arrays::of(paramInts), Arrays::of(paramReals), text.get());
    // Returns None unless the call raised.
    return kvtk::none_unless_failed();
}

PyObject *Ops::BatchDCSolve(Self *self, SatKeyArg satKey) {
    Arrays result;
    if (!result.make()) return nullptr;
    korvane::TextOut<kTextWidth> text;
    if (!text.ok()) return nullptr;
    int64_t key;
    // The key is converted only after the outputs exist; if the conversion fails, the operation
    // ends with the buffers still held by the Refs.
    if (!satKey.value(&key)) return nullptr;
    // The library's code is kept, not tested. A non-zero code still returns every output, and only
    // a raised error stops the operation.
    int32_t code = S::call<&BVTab::BatchDCSolve>(self, key, result.ints_ptr(), result.reals_ptr(), text.get());
    if (PyErr_Occurred()) return nullptr;
    PyObject *dcEltStrs = text.decode();
    if (!dcEltStrs) return nullptr;
    // The code leads the tuple, so callers always unpack four values whatever the code.
    return kvtk::out_tuple(code, result.ints.release(), result.reals.release(), dcEltStrs);
}

// Registers the module _orbit_fit_core with the traits above and the operation table from the
// header.
KVTK_SERVICE_MODULE(_orbit_fit_core, Traits, ORBIT_FIT_OPS)
