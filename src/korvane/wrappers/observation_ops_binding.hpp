// ObsOpsWrapper: the binding of the observation-operations library.
#pragma once
#include "kvtk/binding.hpp"

// Only the Init and GetInfo rows carry the ObsOps prefix; the rest are Iomod settings or free
// solvers. IomodSetIpAll takes as values what IomodGetIpAll takes as pointers, the text becoming
// const char *, while the trailing double * stays a pointer in both. ManyObsToPosVel, FindTrack
// and ATrackToPosVel take an int64_t array with int32_t arguments beside it. ThreeObsToPosVel and
// TwoObsToPosVel take the array alone.
#define OBSOPS_EXPORTS(X)                                                                          \
    X(ObsOpsInit, int32_t(int64_t))                                                                \
    X(ObsOpsGetInfo, void(char *))                                                                 \
    X(IomodLoadFile, int32_t(const char *))                                                        \
    X(IomodSaveFile, int32_t(const char *, int32_t, int32_t))                                      \
    X(IomodGetIpCard, void(char *))                                                                \
    X(IomodGetIpAll, void(int32_t *, int32_t *, int32_t *, int32_t *, char *, int32_t *, int32_t *, \
                          double *))                                                               \
    X(IomodSetIpAll, void(int32_t, int32_t, int32_t, int32_t, const char *, int32_t, int32_t,      \
                          double *))                                                               \
    X(IomodGetIpField, void(int32_t, char *))                                                      \
    X(IomodSetIpField, void(int32_t, const char *))                                                \
    X(ManyObsToPosVel, int32_t(int64_t *, int32_t, double *, double *, double *, int64_t *))       \
    X(ThreeObsToPosVel, int32_t(int64_t *, double *, double *, double *))                          \
    X(TwoObsToPosVel, int32_t(int64_t *, double *, double *, double *))                            \
    X(FindTrack, int32_t(int64_t *, int32_t, int32_t, int32_t *))                                  \
    X(ATrackToPosVel, int32_t(int64_t *, int32_t, int32_t, double *, double *, double *, int64_t *))

// Declares ObsOpsWrapper from OBSOPS_EXPORTS.
KVTK_DECLARE_BINDING(ObsOpsWrapper, OBSOPS_EXPORTS)
