// SensorWrapper: the binding of the sensor library.
// Every eight-byte argument is passed on as int64_t, bit for bit: the callers
// decide which of them are keys and which are addresses.
#pragma once
#include "kvtk/binding.hpp"

// Unlike the Vcm and SatState tables, nearly every row here takes an int32_t first rather than an
// int64_t. SensorGetOrbSatKey and SensorSetOrbSatKey add an int64_t after it. The Get rows pass
// only int64_t after that int32_t, while their Set rows pass typed values. For example,
// SensorGetLocAll takes six int64_t where SensorSetLocAll takes double, double, int64_t, int64_t,
// int32_t and char. The Get1L, Set1L, Get2L and Set2L rows are long, so an argument added to or
// dropped from any of them shifts every argument after it.
#define SENSOR_EXPORTS(X)                                                                     \
    X(SensorInit, int32_t(int64_t))                                                           \
    X(SensorGetInfo, void(int64_t))                                                           \
    X(SensorLoadFile, int32_t(int64_t))                                                       \
    X(SensorLoadCard, int32_t(int64_t))                                                       \
    X(SensorSaveFile, int32_t(int64_t, int32_t, int32_t))                                     \
    X(SensorRemove, int32_t(int32_t))                                                         \
    X(SensorRemoveAll, int32_t())                                                             \
    X(SensorGetCount, int32_t())                                                              \
    X(SensorGetLoaded, void(int32_t, int64_t))                                                \
    X(SensorGetLocAll, int32_t(int32_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t)) \
    X(SensorSetLocAll, int32_t(int32_t, double, double, int64_t, int64_t, int32_t, char))     \
    X(SensorGetLocField, int32_t(int32_t, int32_t, int64_t))                                  \
    X(SensorSetLocField, int32_t(int32_t, int32_t, int64_t))                                  \
    X(SensorGet1L, int32_t(int32_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t,     \
                           int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t,     \
                           int64_t, int64_t, int64_t))                                        \
    X(SensorSet1L, int32_t(int32_t, char, char, int32_t, double, char, double, double, double, \
                           double, double, int32_t, int32_t, int32_t, double, int32_t,        \
                           double))                                                           \
    X(SensorGet2L, int32_t(int32_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t,     \
                           int64_t, int64_t, int64_t, int64_t, int64_t))                      \
    X(SensorSet2L, int32_t(int32_t, char, double, double, double, double, int32_t, double,    \
                           double, double, double, double))                                   \
    X(SensorGetLimField, int32_t(int32_t, int32_t, int64_t))                                  \
    X(SensorSetLimField, int32_t(int32_t, int32_t, int64_t))                                  \
    X(SensorGetLines, int32_t(int32_t, int64_t, int64_t, int64_t))                            \
    X(SensorGetOrbSatKey, int32_t(int32_t, int64_t))                                          \
    X(SensorSetOrbSatKey, int32_t(int32_t, int64_t))

// Declares SensorWrapper; sensor_binding.cpp expands SENSOR_EXPORTS again for the module.
KVTK_DECLARE_BINDING(SensorWrapper, SENSOR_EXPORTS)
