// Stand-in for the batch differential correction library file.
#include "standin.hpp"

using namespace standin;

STANDIN_API int32_t BatchDCInit(int64_t apPtr) { return run(__func__, 0, apPtr); }
STANDIN_API void BatchDCGetInfo(char *infoStr) { act(__func__, buf(infoStr, 128, "infoStr")); }
STANDIN_API int32_t BatchDCLoadFile(const char *batchDCInputFile) { return run(__func__, 0, batchDCInputFile); }
STANDIN_API int32_t BatchDCLoadCard(const char *card) { return run(__func__, 0, card); }
STANDIN_API int32_t BatchDCSaveFile(const char *batchDCFile, int32_t saveMode, int32_t saveForm) { return run(__func__, 0, batchDCFile, saveMode, saveForm); }
STANDIN_API void BatchDCGetParams(int32_t *paramInts, double *paramReals, char *paramStr) { act(__func__, out(paramInts, 256), out(paramReals, 256), buf(paramStr, 512, "paramStr")); }
STANDIN_API void BatchDCSetParams(const int32_t *paramInts, const double *paramReals, const char *paramStr) { act(__func__, in(paramInts, 256), in(paramReals, 256), paramStr); }
#ifndef STANDIN_OMIT_BatchDCSolve
STANDIN_API int32_t BatchDCSolve(int64_t satKey, int32_t *dcEltInts, double *dcEltReals, char *dcEltStrs) { return run(__func__, 0, satKey, out(dcEltInts, 256), out(dcEltReals, 256), buf(dcEltStrs, 512, "dcEltStrs")); }
#endif
