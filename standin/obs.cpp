// Stand-in for the observation library file.
#include "standin.hpp"

using namespace standin;

// The sixteen observation fields, in the order every export takes them.
#define OBS_FIELDS                                                                       \
    char secClass, int32_t satNum, int32_t senNum, double obsTimeDs50UTC, double elOrDec, \
        double azOrRA, double range, double rangeRate, double elRate, double azRate,      \
        double rangeAccel, char obsType, int32_t trackInd, int32_t ASTAT, int32_t siteTag, \
        int32_t spadocTag
#define OBS_FIELD_VALUES                                                                  \
    secClass, satNum, senNum, obsTimeDs50UTC, elOrDec, azOrRA, range, rangeRate, elRate,  \
        azRate, rangeAccel, obsType, trackInd, ASTAT, siteTag, spadocTag
#define OBS_FIELD_OUTS                                                                    \
    char *secClass, int32_t *satNum, int32_t *senNum, double *obsTimeDs50UTC,             \
        double *elOrDec, double *azOrRA, double *range, double *rangeRate, double *elRate, \
        double *azRate, double *rangeAccel, char *obsType, int32_t *trackInd,             \
        int32_t *ASTAT, int32_t *siteTag, int32_t *spadocTag

STANDIN_API int32_t ObsInit(int64_t apPtr) { return run(__func__, 0, apPtr); }
STANDIN_API void ObsGetInfo(char *infoStr) { act(__func__, buf(infoStr, 128, "infoStr")); }
STANDIN_API void ObsSetTTYYear(int32_t ttyYear) { act(__func__, ttyYear); }
STANDIN_API int32_t ObsLoadFile(const char *obsFile) { return run(__func__, 0, obsFile); }
STANDIN_API int32_t ObsSaveFile(const char *obsFile, int32_t saveMode, int32_t saveForm) { return run(__func__, 0, obsFile, saveMode, saveForm); }
STANDIN_API int32_t ObsRemove(int64_t obsKey) { return run(__func__, 0, obsKey); }
STANDIN_API int32_t ObsRemoveAll(void) { return run(__func__, 0); }

// The count announced here is how many keys ObsGetLoaded writes next.
STANDIN_API int32_t ObsGetCount(void) {
    int32_t n = run(__func__, 3);
    remember("ObsGetCount", n);
    return n;
}
STANDIN_API void ObsGetLoaded(int32_t order, int64_t *obsKeys) { act(__func__, order, out(obsKeys, recall("ObsGetCount", 3))); }

STANDIN_API int32_t ObsLoadCard(const char *card) { return run(__func__, 0, card); }
STANDIN_API int64_t ObsAddFrB3Card(const char *card) { return run(__func__, int64_t{6000000011}, card); }
STANDIN_API int64_t ObsAddFrFields(OBS_FIELDS, const double *pos, const double *vel, const double *extArr) { return run(__func__, int64_t{6000000012}, OBS_FIELD_VALUES, in(pos, 3), in(vel, 3), in(extArr, 128)); }
STANDIN_API int32_t ObsGetAllFields(int64_t obsKey, OBS_FIELD_OUTS, double *pos, double *vel, double *extArr) { return run(__func__, 0, obsKey, OBS_FIELD_VALUES, out(pos, 3), out(vel, 3), out(extArr, 128)); }
STANDIN_API int32_t ObsUpdateFrFields(int64_t obsKey, char secClass, double elOrDec, double azOrRA, double range, double rangeRate, double elRate, double azRate, double rangeAccel, char obsType, int32_t trackInd, int32_t ASTAT, int32_t siteTag, int32_t spadocTag, const double *pos, const double *vel, const double *extArr) { return run(__func__, 0, obsKey, secClass, elOrDec, azOrRA, range, rangeRate, elRate, azRate, rangeAccel, obsType, trackInd, ASTAT, siteTag, spadocTag, in(pos, 3), in(vel, 3), in(extArr, 128)); }
#ifndef STANDIN_OMIT_ObsGetField
STANDIN_API int32_t ObsGetField(int64_t obsKey, int32_t xf_Obs, char *strValue) { return run(__func__, 0, obsKey, xf_Obs, buf(strValue, 512, "strValue")); }
#endif
STANDIN_API int32_t ObsSetField(int64_t obsKey, int32_t xf_Obs, const char *strValue) { return run(__func__, 0, obsKey, xf_Obs, strValue); }
STANDIN_API int32_t ObsGetB3Card(int64_t obsKey, char *b3Card) { return run(__func__, 0, obsKey, buf(b3Card, 512, "b3Card")); }
STANDIN_API int32_t ObsGetTTYCard(int64_t obsKey, char *ttyCard1, char *ttyCard2) { return run(__func__, 0, obsKey, buf(ttyCard1, 512, "ttyCard1"), buf(ttyCard2, 512, "ttyCard2")); }
STANDIN_API void ObsFieldsToB3Card(OBS_FIELDS, const double *pos, char *b3Card) { act(__func__, OBS_FIELD_VALUES, in(pos, 3), buf(b3Card, 512, "b3Card")); }
STANDIN_API void ObsFieldsToTTYCard(char secClass, int32_t satNum, int32_t senNum, double obsTimeDs50UTC, double elOrDec, double azOrRA, double range, double rangeRate, double elRate, double azRate, double rangeAccel, char obsType, const double *pos, char *ttyCard1, char *ttyCard2) { act(__func__, secClass, satNum, senNum, obsTimeDs50UTC, elOrDec, azOrRA, range, rangeRate, elRate, azRate, rangeAccel, obsType, in(pos, 3), buf(ttyCard1, 512, "ttyCard1"), buf(ttyCard2, 512, "ttyCard2")); }
STANDIN_API int64_t ObsFieldsToObsKey(int32_t satNum, int32_t senNum, double obsTimeDs50UTC) { return run(__func__, int64_t{6000000013}, satNum, senNum, obsTimeDs50UTC); }
STANDIN_API int32_t ObsB3Parse(const char *b3ObsCard, OBS_FIELD_OUTS, double *pos) { return run(__func__, 0, b3ObsCard, OBS_FIELD_VALUES, out(pos, 3)); }
STANDIN_API int32_t ObsLoadFileGID(const char *obsFile, int32_t gid) { return run(__func__, 0, obsFile, gid); }
STANDIN_API int32_t ObsSaveFileGID(const char *obsFile, int32_t gid, int32_t saveMode, int32_t saveForm) { return run(__func__, 0, obsFile, gid, saveMode, saveForm); }
STANDIN_API int32_t ObsRemoveGID(int32_t gid) { return run(__func__, 0, gid); }

// As ObsGetCount, for ObsGetLoadedGID.
STANDIN_API int32_t ObsGetCountGID(int32_t gid) {
    int32_t n = run(__func__, 2, gid);
    remember("ObsGetCountGID", n);
    return n;
}
STANDIN_API void ObsGetLoadedGID(int32_t gid, int32_t order, int64_t *obsKeys) { act(__func__, gid, order, out(obsKeys, recall("ObsGetCountGID", 2))); }

STANDIN_API int32_t ObsTypeCToI(char obsTypeChar) { return run(__func__, 9, obsTypeChar); }
STANDIN_API char ObsTypeIToC(int32_t obsTypeInt) { return run(__func__, 'Z', obsTypeInt); }
