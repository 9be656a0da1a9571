// _EnvConstService: the service of the environment-constants library (the
// earth-constants model, the fundamental catalogue and their constants).
#pragma once
#include "korvane/data/_common.hpp"
#include "kvtk/service.hpp"
#include "korvane/wrappers/earth_model_binding.hpp"

// One operation per export, slot for slot with EnvConstWrapper's table.
#define EARTH_MODEL_OPS(X)                                                                            \
    X(EnvInit, int32_t, (Self * self, int64_t apPtr))                                                 \
    X(EnvGetInfo, kvtk::Str, (Self * self))                                                           \
    X(EnvLoadFile, int32_t, (Self * self, korvane::FileName envFile))                                        \
    X(EnvSaveFile, int32_t, (Self * self, korvane::FileName envConstFile, int32_t saveMode, int32_t saveForm)) \
    X(EnvGetFkIdx, int32_t, (Self * self))                                                            \
    X(EnvSetFkIdx, PyObject *, (Self * self, int32_t xf_FkMod))                                       \
    X(EnvGetGeoIdx, int32_t, (Self * self))                                                           \
    X(EnvSetGeoIdx, PyObject *, (Self * self, int32_t xf_GeoMod))                                     \
    X(EnvGetGeoStr, kvtk::Str, (Self * self))                                                         \
    X(EnvSetGeoStr, PyObject *, (Self * self, kvtk::Text geoStr))                                     \
    X(EnvGetGeoConst, double, (Self * self, int32_t xf_GeoCon))                                       \
    X(EnvGetFkConst, double, (Self * self, int32_t xf_FkCon))                                         \
    X(EnvGetFkPtr, int64_t, (Self * self))

// The service type is declared from its binding and from EARTH_MODEL_OPS, whose every entry gives
// an operation's name, its result type and its parameters with Self first. Adding an export
// therefore means one more X line here, in the wrapper's slot position. Text getters return
// kvtk::Str, the index and geo-string setters return a PyObject pointer, and the two constant
// getters return a double chosen by an integer field number.
KVTK_DECLARE_SERVICE(_EnvConstService, _earth_model_binding, EARTH_MODEL_OPS)
