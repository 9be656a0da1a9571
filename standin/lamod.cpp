// Stand-in for the look-angle library file.
#include "standin.hpp"

using namespace standin;

STANDIN_API int32_t LamodInit(int64_t apPtr) { return run(__func__, 0, apPtr); }
STANDIN_API void LamodGetInfo(char *infoStr) { act(__func__, buf(infoStr, 128, "infoStr")); }
STANDIN_API int32_t LamodLoadFile(const char *lamodInputFile) { return run(__func__, 0, lamodInputFile); }
STANDIN_API int32_t LamodLoadCard(const char *card) { return run(__func__, 0, card); }
STANDIN_API int32_t LamodSaveFile(const char *lamodFile, int32_t saveMode, int32_t saveForm) { return run(__func__, 0, lamodFile, saveMode, saveForm); }

// Two sensors and three satellites: the numbers size the arrays that
// LamodGetSenNums and LamodGetSatNums write, so they stay small.
STANDIN_API void LamodGetNumOfSensSats(int32_t *numSens, int32_t *numSats) {
    Call(__func__).out(numSens).out(numSats);
    if (numSens) *numSens = 2;
    if (numSats) *numSats = 3;
}
STANDIN_API void LamodGetSenNums(int32_t *senNums) { act(__func__, out(senNums, 2)); }
STANDIN_API void LamodGetSatNums(int32_t *satNums) { act(__func__, out(satNums, 3)); }

STANDIN_API void LamodGet1pCard(char *lamod1PCard) { act(__func__, buf(lamod1PCard, 512, "lamod1PCard")); }
STANDIN_API void LamodGet1pAll(int32_t *timeFlg, double *startTime, double *stopTime, double *interval, int32_t *prtOpt, int32_t *punchObs, int32_t *visFlg, int32_t *stepMode, char *schedMode, int32_t *diagMode, double *solAspAngle) { act(__func__, timeFlg, startTime, stopTime, interval, prtOpt, punchObs, visFlg, stepMode, schedMode, diagMode, solAspAngle); }
STANDIN_API void LamodSet1pAll(int32_t timeFlg, double startTime, double stopTime, double interval, int32_t prtOpt, int32_t punchObs, int32_t visFlg, int32_t stepMode, char schedMode, int32_t diagMode, double solAspAngle) { act(__func__, timeFlg, startTime, stopTime, interval, prtOpt, punchObs, visFlg, stepMode, schedMode, diagMode, solAspAngle); }
STANDIN_API void LamodGet1pField(int32_t xf_1P, char *retVal) { act(__func__, xf_1P, buf(retVal, 512, "retVal")); }
STANDIN_API void LamodSet1pField(int32_t xf_1P, const char *valueStr) { act(__func__, xf_1P, valueStr); }
STANDIN_API void LamodGet3pAll(int32_t *viewOption, int32_t *senNums) { act(__func__, viewOption, out(senNums, 3)); }
STANDIN_API void LamodSet3pAll(int32_t viewOption, const int32_t *senNums) { act(__func__, viewOption, in(senNums, 3)); }
STANDIN_API void LamodGetObsFileName(char *obsFile) { act(__func__, buf(obsFile, 512, "obsFile")); }
STANDIN_API void LamodSetObsFileName(const char *obsFile) { act(__func__, obsFile); }
STANDIN_API int32_t LamodSenSatVisible(int32_t senKey, int64_t satKey) { return run(__func__, 1, senKey, satKey); }
STANDIN_API int64_t LamodInitSenSat(int32_t senKey, int64_t satKey) { return run(__func__, int64_t{6000000021}, senKey, satKey); }
STANDIN_API int32_t LamodGetSenSatDataAll(int64_t senSatKey, int32_t *stepMode, int32_t *visPassOnly, double *startDs50TAI, double *stopDs50TAI, double *interval, double *period) { return run(__func__, 0, senSatKey, stepMode, visPassOnly, startDs50TAI, stopDs50TAI, interval, period); }
STANDIN_API int32_t LamodGetSenSatDataField(int64_t senSatKey, int32_t xf_SenSat, char *retVal) { return run(__func__, 0, senSatKey, xf_SenSat, buf(retVal, 512, "retVal")); }

// The number of passes announced here is how many rows
// LamodGetRiseCulmSetTimes writes next.
STANDIN_API int32_t LamodGetNumPasses(int64_t senSatKey) {
    int32_t n = run(__func__, 2, senSatKey);
    remember("LamodGetNumPasses", n);
    return n;
}
STANDIN_API int32_t LamodGetRiseCulmSetTimes(int64_t senSatKey, double *rcsTimes) { return run(__func__, 0, senSatKey, out(rcsTimes, 3 * recall("LamodGetNumPasses", 2))); }

STANDIN_API int32_t LamodComputeLookAngle(int64_t senSatKey, double currDs50TAI, int32_t *lookCode, double *look, double *senElts, double *satElts) { return run(__func__, 0, senSatKey, currDs50TAI, lookCode, out(look, 6), out(senElts, 9), out(satElts, 9)); }
STANDIN_API int32_t LamodGetOrbSenViewdata(int64_t senSatKey, double *sunUV, double *moonUV, double *angles, int32_t *boresight1, int32_t *boresight2, double *offBoresight) { return run(__func__, 0, senSatKey, out(sunUV, 3), out(moonUV, 3), out(angles, 5), boresight1, boresight2, out(offBoresight, 4)); }
STANDIN_API void LamodGetViewDataField(int64_t senSatKey, int32_t xf_View, double *retVal) { act(__func__, senSatKey, xf_View, retVal); }
STANDIN_API void LamodCompRaDec(const double *xlPos, double *rasc, double *decl, int32_t *raHr, int32_t *raMin, double *raSec, int32_t *decDeg, int32_t *decMin, double *decSec) { act(__func__, in(xlPos, 3), rasc, decl, raHr, raMin, raSec, decDeg, decMin, decSec); }
STANDIN_API int32_t LamodGenObs(int64_t senSatKey, int32_t punchObs, char obsClass, char *obsLine1, char *obsLine2, int32_t *numLines) { return run(__func__, 0, senSatKey, punchObs, obsClass, buf(obsLine1, 512, "obsLine1"), buf(obsLine2, 512, "obsLine2"), numLines); }
STANDIN_API int32_t LamodRemoveSenSat(int64_t senSatKey) { return run(__func__, 0, senSatKey); }
STANDIN_API int32_t LamodRemoveAllSenSats(void) { return run(__func__, 0); }
STANDIN_API void LamodReset(void) { act(__func__); }
