// LamodWrapper: the binding of the look-angle library.
#pragma once
#include "kvtk/binding.hpp"

// Each row X(name, type) pairs an export with its function type. As an X-macro the list feeds
// KVTK_DECLARE_BINDING and KVTK_BINDING_MODULE alike. Inputs travel as values and outputs as
// pointers: LamodSet1pAll takes, as values and in the same order, the eleven types whose pointers
// LamodGet1pAll takes. LamodSet3pAll keeps its second argument a pointer, as LamodGet3pAll does.
// The int64_t that LamodInitSenSat returns is the type taken first by the sensor-satellite data,
// pass, look-angle, view-data, GenObs and RemoveSenSat rows. A char * output with no length beside
// it, such as LamodGet1pCard's, needs a caller buffer large enough for what is written.
#define LAMOD_EXPORTS(X)                                                                        \
    X(LamodInit, int32_t(int64_t))                                                              \
    X(LamodGetInfo, void(char *))                                                               \
    X(LamodLoadFile, int32_t(const char *))                                                     \
    X(LamodLoadCard, int32_t(const char *))                                                     \
    X(LamodSaveFile, int32_t(const char *, int32_t, int32_t))                                   \
    X(LamodGetNumOfSensSats, void(int32_t *, int32_t *))                                        \
    X(LamodGetSenNums, void(int32_t *))                                                         \
    X(LamodGetSatNums, void(int32_t *))                                                         \
    X(LamodGet1pCard, void(char *))                                                             \
    X(LamodGet1pAll, void(int32_t *, double *, double *, double *, int32_t *, int32_t *,        \
                          int32_t *, int32_t *, char *, int32_t *, double *))                   \
    X(LamodSet1pAll, void(int32_t, double, double, double, int32_t, int32_t, int32_t, int32_t,  \
                          char, int32_t, double))                                               \
    X(LamodGet1pField, void(int32_t, char *))                                                   \
    X(LamodSet1pField, void(int32_t, const char *))                                             \
    X(LamodGet3pAll, void(int32_t *, int32_t *))                                                \
    X(LamodSet3pAll, void(int32_t, int32_t *))                                                  \
    X(LamodGetObsFileName, void(char *))                                                        \
    X(LamodSetObsFileName, void(const char *))                                                  \
    X(LamodSenSatVisible, int32_t(int32_t, int64_t))                                            \
    X(LamodInitSenSat, int64_t(int32_t, int64_t))                                               \
    X(LamodGetSenSatDataAll, int32_t(int64_t, int32_t *, int32_t *, double *, double *,         \
                                     double *, double *))                                       \
    X(LamodGetSenSatDataField, int32_t(int64_t, int32_t, char *))                               \
    X(LamodGetNumPasses, int32_t(int64_t))                                                      \
    X(LamodGetRiseCulmSetTimes, int32_t(int64_t, double *))                                     \
    X(LamodComputeLookAngle, int32_t(int64_t, double, int32_t *, double *, double *, double *)) \
    X(LamodGetOrbSenViewdata, int32_t(int64_t, double *, double *, double *, int32_t *,         \
                                      int32_t *, double *))                                     \
    X(LamodGetViewDataField, void(int64_t, int32_t, double *))                                  \
    X(LamodCompRaDec, void(double *, double *, double *, int32_t *, int32_t *, double *,        \
                           int32_t *, int32_t *, double *))                                     \
    X(LamodGenObs, int32_t(int64_t, int32_t, char, char *, char *, int32_t *))                  \
    X(LamodRemoveSenSat, int32_t(int64_t))                                                      \
    X(LamodRemoveAllSenSats, int32_t())                                                         \
    X(LamodReset, void())

// Declares LamodWrapper; lookangle_binding.cpp expands LAMOD_EXPORTS again for the module.
KVTK_DECLARE_BINDING(LamodWrapper, LAMOD_EXPORTS)
