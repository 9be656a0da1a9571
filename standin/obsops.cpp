// Stand-in for the observation-operations library file.
#include "standin.hpp"

using namespace standin;

STANDIN_API int32_t ObsOpsInit(int64_t apPtr) { return run(__func__, 0, apPtr); }
STANDIN_API void ObsOpsGetInfo(char *infoStr) { act(__func__, buf(infoStr, 128, "infoStr")); }
STANDIN_API int32_t IomodLoadFile(const char *iomodInputFile) { return run(__func__, 0, iomodInputFile); }
STANDIN_API int32_t IomodSaveFile(const char *iomodFile, int32_t saveMode, int32_t saveForm) { return run(__func__, 0, iomodFile, saveMode, saveForm); }
STANDIN_API void IomodGetIpCard(char *iomodIPCard) { act(__func__, buf(iomodIPCard, 512, "iomodIPCard")); }
STANDIN_API void IomodGetIpAll(int32_t *printIOHG, int32_t *useFirst3Obs, int32_t *satNum, int32_t *sortOrder, char *satName, int32_t *runDC, int32_t *runRotas, double *extArr) { act(__func__, printIOHG, useFirst3Obs, satNum, sortOrder, buf(satName, 8, "satName"), runDC, runRotas, out(extArr, 128)); }
STANDIN_API void IomodSetIpAll(int32_t printIOHG, int32_t useFirst3Obs, int32_t satNum, int32_t sortOrder, const char *satName, int32_t runDC, int32_t runRotas, const double *extArr) { act(__func__, printIOHG, useFirst3Obs, satNum, sortOrder, satName, runDC, runRotas, in(extArr, 128)); }
STANDIN_API void IomodGetIpField(int32_t xf_IP, char *retVal) { act(__func__, xf_IP, buf(retVal, 512, "retVal")); }
STANDIN_API void IomodSetIpField(int32_t xf_IP, const char *valueStr) { act(__func__, xf_IP, valueStr); }
STANDIN_API int32_t ManyObsToPosVel(const int64_t *obsKeyArr, int32_t arrSize, double *timeDs50UTC, double *pos, double *vel, int64_t *arr3ObsKeys) { return run(__func__, 0, in(obsKeyArr, arrSize), arrSize, timeDs50UTC, out(pos, 3), out(vel, 3), out(arr3ObsKeys, 3)); }
STANDIN_API int32_t ThreeObsToPosVel(const int64_t *arr3ObsKeys, double *timeDs50UTC, double *pos, double *vel) { return run(__func__, 0, in(arr3ObsKeys, 3), timeDs50UTC, out(pos, 3), out(vel, 3)); }
STANDIN_API int32_t TwoObsToPosVel(const int64_t *arr2ObsKeys, double *timeDs50UTC, double *pos, double *vel) { return run(__func__, 0, in(arr2ObsKeys, 2), timeDs50UTC, out(pos, 3), out(vel, 3)); }
STANDIN_API int32_t FindTrack(const int64_t *obsKeyArr, int32_t arrSize, int32_t startIdx, int32_t *trackLength) { return run(__func__, 0, in(obsKeyArr, arrSize), arrSize, startIdx, trackLength); }
// The track is the trackLength keys from trackStartIdx on.
STANDIN_API int32_t ATrackToPosVel(const int64_t *obsKeys, int32_t trackStartIdx, int32_t trackLength, double *timeDs50UTC, double *pos, double *vel, int64_t *trackObsKeys) { return run(__func__, 0, in(obsKeys, trackLength, trackStartIdx), trackStartIdx, trackLength, timeDs50UTC, out(pos, 3), out(vel, 3), out(trackObsKeys, 3)); }
