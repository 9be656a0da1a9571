// Stand-in for the sensor library file.  Every 64-bit argument is taken as an
// opaque value and journaled as it is: none is read or written through.
#include "standin.hpp"

using namespace standin;

// Sensor keys in this file are int32_t, unlike the int64_t satellite keys of the satellite-state
// exports, so senKey is never one of the 64-bit values.
STANDIN_API int32_t SensorInit(int64_t apPtr) { return run(__func__, 0, apPtr); }
STANDIN_API void SensorGetInfo(int64_t infoStr) { act(__func__, infoStr); }
STANDIN_API int32_t SensorLoadFile(int64_t sensorFile) { return run(__func__, 0, sensorFile); }
STANDIN_API int32_t SensorLoadCard(int64_t card) { return run(__func__, 0, card); }
STANDIN_API int32_t SensorSaveFile(int64_t sensorFile, int32_t saveMode, int32_t saveForm) { return run(__func__, 0, sensorFile, saveMode, saveForm); }
STANDIN_API int32_t SensorRemove(int32_t senKey) { return run(__func__, 0, senKey); }
STANDIN_API int32_t SensorRemoveAll(void) { return run(__func__, 0); }
STANDIN_API int32_t SensorGetCount(void) { return run(__func__, 3); }
// SensorGetLoaded returns nothing, so it goes through act. order comes before the 64-bit senKeys,
// as in the signature.
STANDIN_API void SensorGetLoaded(int32_t order, int64_t senKeys) { act(__func__, order, senKeys); }
STANDIN_API int32_t SensorGetLocAll(int32_t senKey, int64_t v1, int64_t v2, int64_t v3, int64_t v4, int64_t v5, int64_t v6) { return run(__func__, 0, senKey, v1, v2, v3, v4, v5, v6); }
// SensorSetLocAll takes mixed types: two doubles, two 64-bit values, an int32_t and a char. Each
// is passed as declared, so only v1 and v2 are among the 64-bit values.
STANDIN_API int32_t SensorSetLocAll(int32_t senKey, double d1, double d2, int64_t v1, int64_t v2, int32_t i1, char c1) { return run(__func__, 0, senKey, d1, d2, v1, v2, i1, c1); }
// SensorGetLocField and SensorSetLocField have identical signatures and calls. For both, value is
// a 64-bit argument, even on the Set side, and only __func__ tells the two apart.
STANDIN_API int32_t SensorGetLocField(int32_t senKey, int32_t xf_SenLoc, int64_t value) { return run(__func__, 0, senKey, xf_SenLoc, value); }
STANDIN_API int32_t SensorSetLocField(int32_t senKey, int32_t xf_SenLoc, int64_t value) { return run(__func__, 0, senKey, xf_SenLoc, value); }
// Sixteen 64-bit values follow senKey, from v1 to v16.
STANDIN_API int32_t SensorGet1L(int32_t senKey, int64_t v1, int64_t v2, int64_t v3, int64_t v4, int64_t v5, int64_t v6, int64_t v7, int64_t v8, int64_t v9, int64_t v10, int64_t v11, int64_t v12, int64_t v13, int64_t v14, int64_t v15, int64_t v16) { return run(__func__, 0, senKey, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15, v16); }
// SensorSet1L takes its values directly as chars, int32_t and doubles, interleaved as the
// signature lists them, and run receives them in that same order.
STANDIN_API int32_t SensorSet1L(int32_t senKey, char c1, char c2, int32_t i1, double d1, char c3, double d2, double d3, double d4, double d5, double d6, int32_t i2, int32_t i3, int32_t i4, double d7, int32_t i5, double d8) { return run(__func__, 0, senKey, c1, c2, i1, d1, c3, d2, d3, d4, d5, d6, i2, i3, i4, d7, i5, d8); }
STANDIN_API int32_t SensorGet2L(int32_t senKey, int64_t v1, int64_t v2, int64_t v3, int64_t v4, int64_t v5, int64_t v6, int64_t v7, int64_t v8, int64_t v9, int64_t v10, int64_t v11) { return run(__func__, 0, senKey, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11); }
STANDIN_API int32_t SensorSet2L(int32_t senKey, char c1, double d1, double d2, double d3, double d4, int32_t i1, double d5, double d6, double d7, double d8, double d9) { return run(__func__, 0, senKey, c1, d1, d2, d3, d4, i1, d5, d6, d7, d8, d9); }
STANDIN_API int32_t SensorGetLimField(int32_t senKey, int32_t xf_SenLim, int64_t value) { return run(__func__, 0, senKey, xf_SenLim, value); }
STANDIN_API int32_t SensorSetLimField(int32_t senKey, int32_t xf_SenLim, int64_t value) { return run(__func__, 0, senKey, xf_SenLim, value); }
// The three line arguments are 64-bit values and follow senKey in order.
STANDIN_API int32_t SensorGetLines(int32_t senKey, int64_t line1, int64_t line2, int64_t line3) { return run(__func__, 0, senKey, line1, line2, line3); }
STANDIN_API int32_t SensorGetOrbSatKey(int32_t senKey, int64_t orbSatKey) { return run(__func__, 0, senKey, orbSatKey); }
STANDIN_API int32_t SensorSetOrbSatKey(int32_t senKey, int64_t orbSatKey) { return run(__func__, 0, senKey, orbSatKey); }
