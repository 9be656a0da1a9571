// BatchDCWrapper: the binding of the batch differential correction library.
#pragma once
#include "kvtk/binding.hpp"

// BatchDCGetParams and BatchDCSetParams take the same int32_t, double and text pointers, so one
// set of buffers can be read, changed and written back. BatchDCSolve adds an int64_t first.
#define BATCHDC_EXPORTS(X)                                          \
    X(BatchDCInit, int32_t(int64_t))                                \
    X(BatchDCGetInfo, void(char *))                                 \
    X(BatchDCLoadFile, int32_t(const char *))                       \
    X(BatchDCLoadCard, int32_t(const char *))                       \
    X(BatchDCSaveFile, int32_t(const char *, int32_t, int32_t))     \
    X(BatchDCGetParams, void(int32_t *, double *, char *))          \
    X(BatchDCSetParams, void(int32_t *, double *, const char *))    \
    X(BatchDCSolve, int32_t(int64_t, int32_t *, double *, char *))

// Declares BatchDCWrapper from BATCHDC_EXPORTS.
KVTK_DECLARE_BINDING(BatchDCWrapper, BATCHDC_EXPORTS)
