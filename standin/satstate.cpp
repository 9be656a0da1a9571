// Stand-in for the satellite-state library file.  Every 64-bit argument is
// taken as an opaque value and journaled as it is: none is read or written
// through.
#include "standin.hpp"

using namespace standin;

// Each export hands run, or act for the ones that return void, its own name through __func__
// followed by every parameter in the order the signature declares them, so each call's argument
// list mirrors its signature; a parameter added to a signature is not passed on until it is also
// added to the call.
STANDIN_API int32_t SatStateInit(int64_t apPtr) { return run(__func__, 0, apPtr); }
STANDIN_API void SatStateGetInfo(int64_t infoStr) { act(__func__, infoStr); }
STANDIN_API int32_t SatStateLoadFile(int64_t inputFile, int32_t fileType) { return run(__func__, 0, inputFile, fileType); }
STANDIN_API int32_t SatStateSaveFile(int64_t outFile, int32_t saveMode, int32_t saveForm, int32_t fileType) { return run(__func__, 0, outFile, saveMode, saveForm, fileType); }
// SatStateRemoveSat and SatStateRemoveSatAll have the same parameter and the same call, so only
// the name that __func__ supplies tells them apart.
STANDIN_API int32_t SatStateRemoveSat(int64_t satKey) { return run(__func__, 0, satKey); }
STANDIN_API int32_t SatStateRemoveSatAll(int64_t satKey) { return run(__func__, 0, satKey); }
STANDIN_API int32_t SatStateRemoveAllSats(void) { return run(__func__, 0); }
STANDIN_API void SatStateReset(void) { act(__func__); }
// run gets a second argument other than the 0 most exports pass: 3 here, 1 in SatStateHasCovMtx
// and a 64-bit constant in SatStateNumToKey.
STANDIN_API int32_t SatStateGetCount(void) { return run(__func__, 3); }
STANDIN_API void SatStateGetLoaded(int32_t order, int64_t satKeys) { act(__func__, order, satKeys); }
// int64_t{...} fixes the constant's type to this export's 64-bit return type; the value is larger
// than any int32_t, unlike the constants the other exports pass.
STANDIN_API int64_t SatStateNumToKey(int32_t satNum) { return run(__func__, int64_t{6000000031}, satNum); }
// Nineteen 64-bit values, v1 to v19, follow satKey and reach run in that order.
STANDIN_API int32_t SatStateGetSatDataAll(int64_t satKey, int64_t v1, int64_t v2, int64_t v3, int64_t v4, int64_t v5, int64_t v6, int64_t v7, int64_t v8, int64_t v9, int64_t v10, int64_t v11, int64_t v12, int64_t v13, int64_t v14, int64_t v15, int64_t v16, int64_t v17, int64_t v18, int64_t v19) { return run(__func__, 0, satKey, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15, v16, v17, v18, v19); }
STANDIN_API int32_t SatStateGetSatDataField(int64_t satKey, int32_t xf_Sat, int64_t value) { return run(__func__, 0, satKey, xf_Sat, value); }
STANDIN_API int32_t SatStateInitSat(int64_t satKey) { return run(__func__, 0, satKey); }
// SatStateMse and SatStateDs50UTC share one shape: the key, one double, then five 64-bit values.
// Only the double's name and __func__ differ between them.
STANDIN_API int32_t SatStateMse(int64_t satKey, double mse, int64_t v1, int64_t v2, int64_t v3, int64_t v4, int64_t v5) { return run(__func__, 0, satKey, mse, v1, v2, v3, v4, v5); }
STANDIN_API int32_t SatStateDs50UTC(int64_t satKey, double ds50UTC, int64_t v1, int64_t v2, int64_t v3, int64_t v4, int64_t v5) { return run(__func__, 0, satKey, ds50UTC, v1, v2, v3, v4, v5); }
STANDIN_API int32_t SatStateGetPropOut(int64_t satKey, int32_t index, int64_t destArr) { return run(__func__, 0, satKey, index, destArr); }
STANDIN_API int32_t SatStateEphCom(int64_t primSatKey, int64_t secSatKey, double ds50UTC, int32_t uvwFlag, int64_t xa_Delta) { return run(__func__, 0, primSatKey, secSatKey, ds50UTC, uvwFlag, xa_Delta); }
STANDIN_API int32_t SatStateHasCovMtx(int64_t satKey) { return run(__func__, 1, satKey); }
STANDIN_API int32_t SatStateGetCovUVW(int64_t satKey, double ds50UTC, int64_t covUVW) { return run(__func__, 0, satKey, ds50UTC, covUVW); }
// Of these parameters only ephFileName is a 64-bit value. The three times and the step are doubles
// and the file type is an int32_t, and all six follow satKey in order.
STANDIN_API int32_t SatStateGenEphFile(int64_t satKey, double startDs50UTC, double stopDs50UTC, double stepSizeSecs, int64_t ephFileName, int32_t ephFileType) { return run(__func__, 0, satKey, startDs50UTC, stopDs50UTC, stepSizeSecs, ephFileName, ephFileType); }
