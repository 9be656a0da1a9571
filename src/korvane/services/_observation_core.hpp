// _ObsService: the service of the observation library (observations loaded
// from files and cards, added from fields, read, updated, removed and saved by
// key and by group, card conversions and keys).
#pragma once
#include "geomkit/vector3.hpp"
#include "korvane/data/_common.hpp"
#include "korvane/data/double_data_buffer.hpp"
#include "korvane/data/keys/observation_key.hpp"
#include "korvane/data/keys/observation_key_table.hpp"
#include "korvane/data/obs.hpp"
#include "korvane/wrappers/observation_binding.hpp"
#include "kvtk/kinds.hpp"
#include "kvtk/service.hpp"

// The classes the operations use, as the module imports them.
namespace korvane::obs {
using ObsKeyClass = kvtk::Imported<ObsKeyObject, ObsKeyVTab>;
using ObsKeyListClass = kvtk::Imported<ObsKeyListObject, ObsKeyListVTab>;
using Vector3Class = kvtk::Imported<Vector3Object, Vector3VTab>;
using BaseObClass = kvtk::Imported<BaseObObject, BaseObVTab>;
using Buffer128Class = kvtk::Imported<DoubleDataBuffer128Object, DoubleDataBuffer128VTab>;

using ObsKeyArg = kvtk::Key<ObsKeyClass>;
using BaseObArg = kvtk::Record<BaseObClass>;
using Vector3Arg = kvtk::Record<Vector3Class>;
using ObsKeyResult = kvtk::Instance<ObsKeyClass>;
using ObsKeyListResult = kvtk::Instance<ObsKeyListClass>;
using BaseObResult = kvtk::Instance<BaseObClass>;
} // namespace korvane::obs

// One operation per export, slot for slot with ObsWrapper's table.
#define OBSERVATION_OPS(X)                                                                                \
    X(ObsInit, int32_t, (Self * self, int64_t apPtr))                                                     \
    X(ObsGetInfo, kvtk::Str, (Self * self))                                                               \
    X(ObsSetTTYYear, PyObject *, (Self * self, int32_t ttyYear))                                          \
    X(ObsLoadFile, int32_t, (Self * self, korvane::FileName obsFile))                                            \
    X(ObsSaveFile, int32_t, (Self * self, korvane::FileName obsFile, int32_t saveMode, int32_t saveForm))         \
    X(ObsRemove, PyObject *, (Self * self, korvane::obs::ObsKeyArg obsKey))                               \
    X(ObsRemoveAll, int32_t, (Self * self))                                                               \
    X(ObsGetCount, int32_t, (Self * self))                                                                \
    X(ObsGetLoaded, korvane::obs::ObsKeyListResult, (Self * self, int32_t order))                         \
    X(ObsLoadCard, int32_t, (Self * self, kvtk::Text card))                                               \
    X(ObsAddFrB3Card, korvane::obs::ObsKeyResult, (Self * self, kvtk::Text card))                         \
    X(ObsAddFrFields, korvane::obs::ObsKeyResult, (Self * self, korvane::obs::BaseObArg base_ob))         \
    X(ObsGetAllFields, korvane::obs::BaseObResult, (Self * self, korvane::obs::ObsKeyArg obsKey))         \
    X(ObsUpdateFrFields, PyObject *, (Self * self, korvane::obs::BaseObArg base_ob))                      \
    X(ObsGetField, kvtk::Str, (Self * self, korvane::obs::ObsKeyArg obsKey, int32_t xf_Obs))              \
    X(ObsSetField, PyObject *, (Self * self, korvane::obs::ObsKeyArg obsKey, int32_t xf_Obs, kvtk::Text strValue)) \
    X(ObsGetB3Card, kvtk::Str, (Self * self, korvane::obs::ObsKeyArg obsKey))                             \
    X(ObsGetTTYCard, PyObject *, (Self * self, korvane::obs::ObsKeyArg obsKey))                           \
    X(ObsFieldsToB3Card, kvtk::Str,                                                                       \
      (Self * self, kvtk::CharCode secClass, int32_t satNum, int32_t senNum, double obsTimeDs50UTC,        \
       double elOrDec, double azOrRA, double range, double rangeRate, double elRate, double azRate,        \
       double rangeAccel, kvtk::CharCode obsType, int32_t trackInd, int32_t ASTAT, int32_t siteTag,       \
       int32_t spadocTag, korvane::obs::Vector3Arg pos))                                                  \
    X(ObsFieldsToTTYCard, PyObject *,                                                                     \
      (Self * self, kvtk::CharCode secClass, int32_t satNum, int32_t senNum, double obsTimeDs50UTC,        \
       double elOrDec, double azOrRA, double range, double rangeRate, double elRate, double azRate,        \
       double rangeAccel, kvtk::CharCode obsType, korvane::obs::Vector3Arg pos))                          \
    X(ObsFieldsToObsKey, int64_t, (Self * self, int32_t satNum, int32_t senNum, double obsTimeDs50UTC))   \
    X(ObsB3Parse, PyObject *, (Self * self, kvtk::Text b3ObsCard))                                        \
    X(ObsLoadFileGID, int32_t, (Self * self, korvane::FileName obsFile, int32_t gid))                            \
    X(ObsSaveFileGID, int32_t, (Self * self, korvane::FileName obsFile, int32_t gid, int32_t saveMode, int32_t saveForm)) \
    X(ObsRemoveGID, int32_t, (Self * self, int32_t gid))                                                  \
    X(ObsGetCountGID, int32_t, (Self * self, int32_t gid))                                                \
    X(ObsGetLoadedGID, korvane::obs::ObsKeyListResult, (Self * self, int32_t gid, int32_t order))         \
    X(ObsTypeCToI, int32_t, (Self * self, kvtk::CharString obsTypeChar))                                        \
    X(ObsTypeIToC, PyObject *, (Self * self, int32_t obsTypeInt))

// Declares _ObsService over _observation_binding from OBSERVATION_OPS, where each X entry gives an
// operation's name, its result type and its parameters, with Self first. The result type sets how
// each answer is converted: int32_t and int64_t numbers as the library gives them, kvtk::Str for
// text, ObsKeyResult, ObsKeyListResult or BaseObResult for new instances of the imported classes,
// and PyObject * for results the operation builds itself. ObsLoadFileGID, ObsSaveFileGID,
// ObsGetCountGID and ObsGetLoadedGID each add an int32_t gid to the parameters of the entry
// without GID. Entries map slot for slot, so any change here needs the same change in ObsWrapper's
// table.
KVTK_DECLARE_SERVICE(_ObsService, _observation_binding, OBSERVATION_OPS)
