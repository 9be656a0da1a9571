// Stand-in for the covariance-message library file.  Every 64-bit argument is
// taken as an opaque value and journaled as it is: none is read or written
// through.
#include "standin.hpp"

using namespace standin;

// Each covariance-message entry point forwards its own name from __func__ and its arguments,
// unchanged and in declared order, to a helper from standin.hpp. Functions that return a value
// call run, passing a fixed value of their return type before the arguments. The two void
// functions call act, which takes no such value. Nothing is kept between calls in this file, so no
// call order is required here.
STANDIN_API int32_t VcmInit(int64_t apPtr) { return run(__func__, 0, apPtr); }
STANDIN_API void VcmGetInfo(int64_t infoStr) { act(__func__, infoStr); }
STANDIN_API int32_t VcmLoadFile(int64_t vcmFile) { return run(__func__, 0, vcmFile); }
STANDIN_API int32_t VcmSaveFile(int64_t vcmFile, int32_t saveMode, int32_t saveForm) { return run(__func__, 0, vcmFile, saveMode, saveForm); }
STANDIN_API int32_t VcmRemoveSat(int64_t satKey) { return run(__func__, 0, satKey); }
STANDIN_API int32_t VcmRemoveAllSats(void) { return run(__func__, 0); }
// This is the only int32_t function whose fixed value is 3 rather than 0.
STANDIN_API int32_t VcmGetCount(void) { return run(__func__, 3); }
STANDIN_API void VcmGetLoaded(int32_t order, int64_t satKeys) { act(__func__, order, satKeys); }
// Functions returning int64_t wrap their constant in int64_t{} so it has exactly the return type,
// and each such function uses a different constant.
STANDIN_API int64_t VcmAddSatFrLines(int64_t vcmString) { return run(__func__, int64_t{6000000041}, vcmString); }
STANDIN_API int64_t VcmAddSatFrFields(int64_t vcmData, int64_t vcmStrings) { return run(__func__, int64_t{6000000042}, vcmData, vcmStrings); }
STANDIN_API int32_t VcmUpdateSatFrFields(int64_t satKey, int64_t vcmData, int64_t vcmStrings) { return run(__func__, 0, satKey, vcmData, vcmStrings); }
STANDIN_API int32_t VcmGetField(int64_t satKey, int32_t xf_Vcm, int64_t valueStr) { return run(__func__, 0, satKey, xf_Vcm, valueStr); }
STANDIN_API int32_t VcmSetField(int64_t satKey, int32_t xf_Vcm, int64_t valueStr) { return run(__func__, 0, satKey, xf_Vcm, valueStr); }
// All thirty-two output arguments follow satKey in the call to run, so thirty-three values are
// forwarded after the name and fixed value.
STANDIN_API int32_t VcmGetAllFields(int64_t satKey, int64_t v1, int64_t v2, int64_t v3, int64_t v4, int64_t v5, int64_t v6, int64_t v7, int64_t v8, int64_t v9, int64_t v10, int64_t v11, int64_t v12, int64_t v13, int64_t v14, int64_t v15, int64_t v16, int64_t v17, int64_t v18, int64_t v19, int64_t v20, int64_t v21, int64_t v22, int64_t v23, int64_t v24, int64_t v25, int64_t v26, int64_t v27, int64_t v28, int64_t v29, int64_t v30, int64_t v31, int64_t v32) { return run(__func__, 0, satKey, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15, v16, v17, v18, v19, v20, v21, v22, v23, v24, v25, v26, v27, v28, v29, v30, v31, v32); }
STANDIN_API int32_t VcmGetLines(int64_t satKey, int64_t vcmLines) { return run(__func__, 0, satKey, vcmLines); }
STANDIN_API int32_t Vcm1LineToMultiLine(int64_t vcm1Line, int64_t vcmLines) { return run(__func__, 0, vcm1Line, vcmLines); }
STANDIN_API int64_t VcmGetSatKey(int32_t satNum) { return run(__func__, int64_t{6000000043}, satNum); }
STANDIN_API int64_t VcmFieldsToSatKey(int32_t satNum, int64_t epochDtg) { return run(__func__, int64_t{6000000044}, satNum, epochDtg); }
