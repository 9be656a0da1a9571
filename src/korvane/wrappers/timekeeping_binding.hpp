// TimeFuncWrapper: the binding of the time-function library.
#pragma once
#include "kvtk/binding.hpp"

// Most conversions come in pairs whose inputs mirror the other's outputs. TimeComps1ToUTC takes
// four int32_t and a double, and UTCToTimeComps1 writes them back through four int32_t * and a
// double *. The Comps2 pair does the same with five int32_t. YrDaysToUTC pairs with UTCToYrDays,
// and Set6P with Get6P. TConAddOne takes six doubles, as many as UTCToTConRec's input and its five
// outputs together. The UTCToDTG rows write text into a char * with no length, so the caller sizes
// each buffer. ThetaGrnwch alone takes an int64_t.
#define TIMEFUNC_EXPORTS(X)                                                               \
    X(TimeFuncInit, int32_t(int64_t))                                                     \
    X(TimeFuncGetInfo, void(char *))                                                      \
    X(TConLoadFile, int32_t(const char *))                                                \
    X(TimeFuncLoadFile, int32_t(const char *))                                            \
    X(IsTConFileLoaded, int32_t())                                                        \
    X(TConSaveFile, int32_t(const char *, int32_t, int32_t))                              \
    X(TConAddARec, int32_t(double, double, double, double, double, double, double))      \
    X(TConAddOne, int32_t(double, double, double, double, double, double))               \
    X(UTCToTConRec, void(double, double *, double *, double *, double *, double *))      \
    X(TConRemoveAll, int32_t())                                                           \
    X(UTCToDTG20, void(double, char *))                                                   \
    X(UTCToDTG19, void(double, char *))                                                   \
    X(UTCToDTG17, void(double, char *))                                                   \
    X(UTCToDTG15, void(double, char *))                                                   \
    X(DTGToUTC, double(const char *))                                                     \
    X(UTCToTAI, double(double))                                                           \
    X(UTCToUT1, double(double))                                                           \
    X(UTCToET, double(double))                                                            \
    X(TAIToUTC, double(double))                                                           \
    X(TAIToUT1, double(double))                                                           \
    X(YrDaysToUTC, double(int32_t, double))                                               \
    X(UTCToYrDays, void(double, int32_t *, double *))                                     \
    X(TimeComps1ToUTC, double(int32_t, int32_t, int32_t, int32_t, double))                \
    X(UTCToTimeComps1, void(double, int32_t *, int32_t *, int32_t *, int32_t *, double *)) \
    X(TimeComps2ToUTC, double(int32_t, int32_t, int32_t, int32_t, int32_t, double))       \
    X(UTCToTimeComps2, void(double, int32_t *, int32_t *, int32_t *, int32_t *, int32_t *, double *)) \
    X(ThetaGrnwch, double(double, int64_t))                                               \
    X(ThetaGrnwchFK4, double(double))                                                     \
    X(ThetaGrnwchFK5, double(double))                                                     \
    X(TimeConvFrTo, void(int32_t, double *, double *))                                    \
    X(Get6P, void(int32_t *, int32_t *, double *, double *, double *))                    \
    X(Set6P, void(int32_t, int32_t, double, double, double))                              \
    X(Get6PCardLine, void(char *))

// Declares TimeFuncWrapper; timekeeping_binding.cpp expands TIMEFUNC_EXPORTS again for the module.
KVTK_DECLARE_BINDING(TimeFuncWrapper, TIMEFUNC_EXPORTS)
