// VcmWrapper: the binding of the vector covariance message library.
// Every eight-byte argument is passed on as int64_t, bit for bit: the callers
// decide which of them are keys and which are addresses.
#pragma once
#include "kvtk/binding.hpp"

// Each row X(name, type) pairs one export with its function type, the return type first. The list
// is an X-macro, so KVTK_DECLARE_BINDING and KVTK_BINDING_MODULE expand the same rows, and a row
// added or changed here reaches both at once. Apart from the int32_t arguments, every argument is
// int64_t, so a key and an address look alike to the compiler and nothing here tells them apart.
// VcmGetAllFields takes 33 int64_t arguments. VcmRemoveAllSats and VcmGetCount take none.
#define VCM_EXPORTS(X)                                                                  \
    X(VcmInit, int32_t(int64_t))                                                        \
    X(VcmGetInfo, void(int64_t))                                                        \
    X(VcmLoadFile, int32_t(int64_t))                                                    \
    X(VcmSaveFile, int32_t(int64_t, int32_t, int32_t))                                  \
    X(VcmRemoveSat, int32_t(int64_t))                                                   \
    X(VcmRemoveAllSats, int32_t())                                                      \
    X(VcmGetCount, int32_t())                                                           \
    X(VcmGetLoaded, void(int32_t, int64_t))                                             \
    X(VcmAddSatFrLines, int64_t(int64_t))                                               \
    X(VcmAddSatFrFields, int64_t(int64_t, int64_t))                                     \
    X(VcmUpdateSatFrFields, int32_t(int64_t, int64_t, int64_t))                         \
    X(VcmGetField, int32_t(int64_t, int32_t, int64_t))                                  \
    X(VcmSetField, int32_t(int64_t, int32_t, int64_t))                                  \
    X(VcmGetAllFields, int32_t(int64_t, int64_t, int64_t, int64_t, int64_t, int64_t,    \
                               int64_t, int64_t, int64_t, int64_t, int64_t, int64_t,    \
                               int64_t, int64_t, int64_t, int64_t, int64_t, int64_t,    \
                               int64_t, int64_t, int64_t, int64_t, int64_t, int64_t,    \
                               int64_t, int64_t, int64_t, int64_t, int64_t, int64_t,    \
                               int64_t, int64_t, int64_t))                              \
    X(VcmGetLines, int32_t(int64_t, int64_t))                                           \
    X(Vcm1LineToMultiLine, int32_t(int64_t, int64_t))                                   \
    X(VcmGetSatKey, int64_t(int32_t))                                                   \
    X(VcmFieldsToSatKey, int64_t(int32_t, int64_t))

// Declares VcmWrapper from the rows above. VCM_EXPORTS has to stay defined in this header, because
// covariance_msg_binding.cpp names it again when it defines the module.
KVTK_DECLARE_BINDING(VcmWrapper, VCM_EXPORTS)
