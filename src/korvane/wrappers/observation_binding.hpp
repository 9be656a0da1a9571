// ObsWrapper: the binding of the observation library.
// The sixteen observation fields travel as: char secClass, int32 satNum,
// int32 senNum, double obsTimeDs50UTC, seven measurement doubles, char obsType,
// int32 trackInd, ASTAT, siteTag, spadocTag.
#pragma once
#include "kvtk/binding.hpp"

// The field rows keep the sixteen fields in one order. ObsAddFrFields takes them as 16 values
// followed by three double *, 19 arguments in all. ObsGetAllFields takes an int64_t and then
// pointers to the same 16 fields and three double *, 20 in all. ObsUpdateFrFields drops the
// int32_t, int32_t and double that come second to fourth, which are exactly the three that
// ObsFieldsToObsKey turns into an int64_t. ObsB3Parse reads const char * text into 16 field
// pointers and one double *. The *GID rows repeat LoadFile, SaveFile, Remove, GetCount and
// GetLoaded with one more int32_t. ObsTypeCToI and ObsTypeIToC map char and int32_t each way.
#define OBS_EXPORTS(X)                                                                          \
    X(ObsInit, int32_t(int64_t))                                                                \
    X(ObsGetInfo, void(char *))                                                                 \
    X(ObsSetTTYYear, void(int32_t))                                                             \
    X(ObsLoadFile, int32_t(const char *))                                                       \
    X(ObsSaveFile, int32_t(const char *, int32_t, int32_t))                                     \
    X(ObsRemove, int32_t(int64_t))                                                              \
    X(ObsRemoveAll, int32_t())                                                                  \
    X(ObsGetCount, int32_t())                                                                   \
    X(ObsGetLoaded, void(int32_t, int64_t *))                                                   \
    X(ObsLoadCard, int32_t(const char *))                                                       \
    X(ObsAddFrB3Card, int64_t(const char *))                                                    \
    X(ObsAddFrFields, int64_t(char, int32_t, int32_t, double, double, double, double, double,   \
                              double, double, double, char, int32_t, int32_t, int32_t, int32_t, \
                              double *, double *, double *))                                    \
    X(ObsGetAllFields, int32_t(int64_t, char *, int32_t *, int32_t *, double *, double *,       \
                               double *, double *, double *, double *, double *, double *,      \
                               char *, int32_t *, int32_t *, int32_t *, int32_t *, double *,    \
                               double *, double *))                                             \
    X(ObsUpdateFrFields, int32_t(int64_t, char, double, double, double, double, double, double, \
                                 double, char, int32_t, int32_t, int32_t, int32_t, double *,    \
                                 double *, double *))                                           \
    X(ObsGetField, int32_t(int64_t, int32_t, char *))                                           \
    X(ObsSetField, int32_t(int64_t, int32_t, const char *))                                     \
    X(ObsGetB3Card, int32_t(int64_t, char *))                                                   \
    X(ObsGetTTYCard, int32_t(int64_t, char *, char *))                                          \
    X(ObsFieldsToB3Card, void(char, int32_t, int32_t, double, double, double, double, double,   \
                              double, double, double, char, int32_t, int32_t, int32_t, int32_t, \
                              double *, char *))                                                \
    X(ObsFieldsToTTYCard, void(char, int32_t, int32_t, double, double, double, double, double,  \
                               double, double, double, char, double *, char *, char *))         \
    X(ObsFieldsToObsKey, int64_t(int32_t, int32_t, double))                                     \
    X(ObsB3Parse, int32_t(const char *, char *, int32_t *, int32_t *, double *, double *,       \
                          double *, double *, double *, double *, double *, double *, char *,   \
                          int32_t *, int32_t *, int32_t *, int32_t *, double *))                \
    X(ObsLoadFileGID, int32_t(const char *, int32_t))                                           \
    X(ObsSaveFileGID, int32_t(const char *, int32_t, int32_t, int32_t))                         \
    X(ObsRemoveGID, int32_t(int32_t))                                                           \
    X(ObsGetCountGID, int32_t(int32_t))                                                         \
    X(ObsGetLoadedGID, void(int32_t, int32_t, int64_t *))                                       \
    X(ObsTypeCToI, int32_t(char))                                                               \
    X(ObsTypeIToC, char(int32_t))

// Declares ObsWrapper; observation_binding.cpp expands OBS_EXPORTS again for the module.
KVTK_DECLARE_BINDING(ObsWrapper, OBS_EXPORTS)
