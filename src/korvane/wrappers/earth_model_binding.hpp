// EnvConstWrapper: the binding of the environment-constants library.
#pragma once
#include "kvtk/binding.hpp"

// Unlike the Vcm, SatState and Sensor tables, this one types its arguments. Text travels as char *
// for output and const char * for input. The Fk and Geo constants are read one at a time as double
// by an int32_t index. EnvGetFkPtr alone hands back an int64_t.
#define ENVCONST_EXPORTS(X)                                  \
    X(EnvInit, int32_t(int64_t))                             \
    X(EnvGetInfo, void(char *))                              \
    X(EnvLoadFile, int32_t(const char *))                    \
    X(EnvSaveFile, int32_t(const char *, int32_t, int32_t))  \
    X(EnvGetFkIdx, int32_t())                                \
    X(EnvSetFkIdx, void(int32_t))                            \
    X(EnvGetGeoIdx, int32_t())                               \
    X(EnvSetGeoIdx, void(int32_t))                           \
    X(EnvGetGeoStr, void(char *))                            \
    X(EnvSetGeoStr, void(const char *))                      \
    X(EnvGetGeoConst, double(int32_t))                       \
    X(EnvGetFkConst, double(int32_t))                        \
    X(EnvGetFkPtr, int64_t())

// Declares EnvConstWrapper; earth_model_binding.cpp expands ENVCONST_EXPORTS again for the module.
KVTK_DECLARE_BINDING(EnvConstWrapper, ENVCONST_EXPORTS)
