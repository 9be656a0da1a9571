// _ObsOpsService: the service of the observation-operations library (the
// IOMOD initial-orbit parameters, and initial orbits and tracks computed from
// loaded observations).
#pragma once
#include "geomkit/vector3.hpp"
#include "korvane/data/_common.hpp"
#include "korvane/data/double_data_buffer.hpp"
#include "korvane/data/keys/observation_key_pair.hpp"
#include "korvane/data/keys/observation_key_table.hpp"
#include "korvane/wrappers/observation_ops_binding.hpp"
#include "kvtk/kinds.hpp"
#include "kvtk/service.hpp"

// The classes the operations use, as the module imports them.
namespace korvane::obsops {
using ObsKeyListClass = kvtk::Imported<ObsKeyListObject, ObsKeyListVTab>;
using TwoKeysClass = kvtk::Imported<TwoObsKeyArrayObject, TwoObsKeyArrayVTab>;
using ThreeKeysClass = kvtk::Imported<ThreeObsKeyArrayObject, ThreeObsKeyArrayVTab>;
using Vector3Class = kvtk::Imported<Vector3Object, Vector3VTab>;
using Buffer128Class = kvtk::Imported<DoubleDataBuffer128Object, DoubleDataBuffer128VTab>;

using KeyListArg = kvtk::Record<ObsKeyListClass>;
using TwoKeysArg = kvtk::Record<TwoKeysClass>;
using ThreeKeysArg = kvtk::Record<ThreeKeysClass>;
using Buffer128Arg = kvtk::Record<Buffer128Class>;
} // namespace korvane::obsops

// One operation per export, slot for slot with ObsOpsWrapper's table.
#define OBSOPS_OPS(X)                                                                                          \
    X(ObsOpsInit, int32_t, (Self * self, int64_t apPtr))                                                       \
    X(ObsOpsGetInfo, kvtk::Str, (Self * self))                                                                 \
    X(IomodLoadFile, int32_t, (Self * self, korvane::FileName iomodInputFile))                                        \
    X(IomodSaveFile, int32_t, (Self * self, korvane::FileName iomodFile, int32_t saveMode, int32_t saveForm))         \
    X(IomodGetIpCard, kvtk::Str, (Self * self))                                                                \
    X(IomodGetIpAll, PyObject *, (Self * self))                                                                \
    X(IomodSetIpAll, PyObject *,                                                                               \
      (Self * self, int32_t printIOHG, int32_t useFirst3Obs, int32_t satNum, int32_t sortOrder,                \
       kvtk::Text satName, int32_t runDC, int32_t runRotas, korvane::obsops::Buffer128Arg extArr))             \
    X(IomodGetIpField, kvtk::Str, (Self * self, int32_t xf_IP))                                                \
    X(IomodSetIpField, PyObject *, (Self * self, int32_t xf_IP, kvtk::Text valueStr))                          \
    X(ManyObsToPosVel, PyObject *, (Self * self, korvane::obsops::KeyListArg obsKeyArr, int32_t arrSize))      \
    X(ThreeObsToPosVel, PyObject *, (Self * self, korvane::obsops::ThreeKeysArg arr3ObsKeys))                 \
    X(TwoObsToPosVel, PyObject *, (Self * self, korvane::obsops::TwoKeysArg arr2ObsKeys))                     \
    X(FindTrack, PyObject *,                                                                                   \
      (Self * self, korvane::obsops::KeyListArg obsKeyArr, int32_t arrSize, int32_t startIdx))                 \
    X(ATrackToPosVel, PyObject *,                                                                              \
      (Self * self, korvane::obsops::KeyListArg obsKeys, int32_t trackStartIdx, int32_t trackLength))

KVTK_DECLARE_SERVICE(_ObsOpsService, _observation_ops_binding, OBSOPS_OPS)
