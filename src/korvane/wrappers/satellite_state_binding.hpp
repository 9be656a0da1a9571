// SatStateWrapper: the binding of the satellite-state library.
// Every eight-byte argument is passed on as int64_t, bit for bit: the callers
// decide which of them are keys and which are addresses.
#pragma once
#include "kvtk/binding.hpp"

// Rows are X(name, function type) in an X-macro, expanded by both the declaration and the module.
// Only the double arguments keep their type; every other eight-byte one is int64_t.
// SatStateNumToKey turns an int32_t into the int64_t that most rows take first. SatStateMse and
// SatStateDs50UTC share one shape: an int64_t, a double, then five int64_t. SatStateGetSatDataAll
// takes 20 int64_t. SatStateRemoveSat and SatStateRemoveSatAll both take one int64_t, while
// SatStateRemoveAllSats and SatStateReset take nothing.
#define SATSTATE_EXPORTS(X)                                                                    \
    X(SatStateInit, int32_t(int64_t))                                                          \
    X(SatStateGetInfo, void(int64_t))                                                          \
    X(SatStateLoadFile, int32_t(int64_t, int32_t))                                             \
    X(SatStateSaveFile, int32_t(int64_t, int32_t, int32_t, int32_t))                           \
    X(SatStateRemoveSat, int32_t(int64_t))                                                     \
    X(SatStateRemoveSatAll, int32_t(int64_t))                                                  \
    X(SatStateRemoveAllSats, int32_t())                                                        \
    X(SatStateReset, void())                                                                   \
    X(SatStateGetCount, int32_t())                                                             \
    X(SatStateGetLoaded, void(int32_t, int64_t))                                               \
    X(SatStateNumToKey, int64_t(int32_t))                                                      \
    X(SatStateGetSatDataAll, int32_t(int64_t, int64_t, int64_t, int64_t, int64_t, int64_t,     \
                                     int64_t, int64_t, int64_t, int64_t, int64_t, int64_t,     \
                                     int64_t, int64_t, int64_t, int64_t, int64_t, int64_t,     \
                                     int64_t, int64_t))                                        \
    X(SatStateGetSatDataField, int32_t(int64_t, int32_t, int64_t))                             \
    X(SatStateInitSat, int32_t(int64_t))                                                       \
    X(SatStateMse, int32_t(int64_t, double, int64_t, int64_t, int64_t, int64_t, int64_t))      \
    X(SatStateDs50UTC, int32_t(int64_t, double, int64_t, int64_t, int64_t, int64_t, int64_t))  \
    X(SatStateGetPropOut, int32_t(int64_t, int32_t, int64_t))                                  \
    X(SatStateEphCom, int32_t(int64_t, int64_t, double, int32_t, int64_t))                     \
    X(SatStateHasCovMtx, int32_t(int64_t))                                                     \
    X(SatStateGetCovUVW, int32_t(int64_t, double, int64_t))                                    \
    X(SatStateGenEphFile, int32_t(int64_t, double, double, double, int64_t, int32_t))

// Declares SatStateWrapper; satellite_state_binding.cpp expands SATSTATE_EXPORTS again for the
// module.
KVTK_DECLARE_BINDING(SatStateWrapper, SATSTATE_EXPORTS)
