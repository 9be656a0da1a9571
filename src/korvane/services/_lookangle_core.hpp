// _LamodService: the service of the look-angle library (its input and run
// parameters, sensor-satellite pairs, look angles, passes, orbiting-sensor
// view data, right ascension and declination, generated observations).
#pragma once
#include "geomkit/vector3.hpp"
#include "korvane/data/_common.hpp"
#include "korvane/data/geodetic_state.hpp"
#include "korvane/data/keys/satellite_key.hpp"
#include "korvane/data/keys/sensor_key.hpp"
#include "korvane/data/keys/sensor_satellite_key.hpp"
#include "korvane/data/lamod/joint_view_settings.hpp"
#include "korvane/data/lamod/lookangle_record.hpp"
#include "korvane/data/lamod/orbit_sensor_view.hpp"
#include "korvane/data/lamod/pass_event_table.hpp"
#include "korvane/data/number_array.hpp"
#include "korvane/wrappers/lookangle_binding.hpp"
#include "kvtk/kinds.hpp"
#include "kvtk/service.hpp"

// The classes the operations use, as the module imports them.
namespace korvane::lamod {
using SenKeyClass = kvtk::Imported<SenKeyObject, SenKeyVTab>;
using SatKeyClass = kvtk::Imported<SatKeyObject, SatKeyVTab>;
using SenSatKeyClass = kvtk::Imported<SenSatKeyObject, SenSatKeyVTab>;
using NumberArrayClass = kvtk::Imported<NumberArrayObject, NumberArrayVTab>;
using ViewOptionsClass = kvtk::Imported<ConcurrentViewOptionsObject, ConcurrentViewOptionsVTab>;
using PassListClass = kvtk::Imported<RiseCulmSetListObject, RiseCulmSetListVTab>;
using LookClass = kvtk::Imported<LamodLookObject, LamodLookVTab>;
using ViewDataClass = kvtk::Imported<OrbSenViewDataObject, OrbSenViewDataVTab>;
using Vector3Class = kvtk::Imported<Vector3Object, Vector3VTab>;

using SenKeyArg = kvtk::Key<SenKeyClass>;
using SatKeyArg = kvtk::Key<SatKeyClass>;
using PairKeyArg = kvtk::Key<SenSatKeyClass>;
using ViewOptionsArg = kvtk::Record<ViewOptionsClass>;
using Vector3Arg = kvtk::Record<Vector3Class>;

using PairKeyResult = kvtk::Instance<SenSatKeyClass>;
using NumberArrayResult = kvtk::Instance<NumberArrayClass>;
using ViewOptionsResult = kvtk::Instance<ViewOptionsClass>;
using PassListResult = kvtk::Instance<PassListClass>;
using LookResult = kvtk::Instance<LookClass>;
using ViewDataResult = kvtk::Instance<ViewDataClass>;
} // namespace korvane::lamod

// One operation per export, slot for slot with LamodWrapper's table.
#define LOOKANGLE_OPS(X)                                                                                       \
    X(LamodInit, int32_t, (Self * self, int64_t apPtr))                                                        \
    X(LamodGetInfo, kvtk::Str, (Self * self))                                                                  \
    X(LamodLoadFile, int32_t, (Self * self, korvane::FileName lamodInputFile))                                        \
    X(LamodLoadCard, int32_t, (Self * self, kvtk::Text card))                                                  \
    X(LamodSaveFile, int32_t, (Self * self, korvane::FileName lamodFile, int32_t saveMode, int32_t saveForm))         \
    X(LamodGetNumOfSensSats, PyObject *, (Self * self))                                                        \
    X(LamodGetSenNums, korvane::lamod::NumberArrayResult, (Self * self))                                       \
    X(LamodGetSatNums, korvane::lamod::NumberArrayResult, (Self * self))                                       \
    X(LamodGet1pCard, kvtk::Str, (Self * self))                                                                \
    X(LamodGet1pAll, PyObject *, (Self * self))                                                                \
    X(LamodSet1pAll, PyObject *,                                                                               \
      (Self * self, int32_t timeFlg, double startTime, double stopTime, double interval, int32_t prtOpt,      \
       int32_t punchObs, int32_t visFlg, int32_t stepMode, kvtk::CharCode schedMode, int32_t diagMode,         \
       double solAspAngle))                                                                                    \
    X(LamodGet1pField, kvtk::Str, (Self * self, int32_t xf_1P))                                                \
    X(LamodSet1pField, PyObject *, (Self * self, int32_t xf_1P, kvtk::Text valueStr))                          \
    X(LamodGet3pAll, korvane::lamod::ViewOptionsResult, (Self * self))                                         \
    X(LamodSet3pAll, PyObject *, (Self * self, korvane::lamod::ViewOptionsArg joint_view_settings))            \
    X(LamodGetObsFileName, kvtk::Str, (Self * self))                                                           \
    X(LamodSetObsFileName, PyObject *, (Self * self, korvane::FileName obsFile))                                      \
    X(LamodSenSatVisible, int32_t,                                                                             \
      (Self * self, korvane::lamod::SenKeyArg sensor_key, korvane::lamod::SatKeyArg satellite_key))            \
    X(LamodInitSenSat, korvane::lamod::PairKeyResult,                                                          \
      (Self * self, korvane::lamod::SenKeyArg sensor_key, korvane::lamod::SatKeyArg satellite_key))            \
    X(LamodGetSenSatDataAll, PyObject *, (Self * self, korvane::lamod::PairKeyArg sensor_satellite_key))       \
    X(LamodGetSenSatDataField, kvtk::Str,                                                                      \
      (Self * self, korvane::lamod::PairKeyArg sensor_satellite_key, int32_t xf_SenSat))                       \
    X(LamodGetNumPasses, int32_t, (Self * self, korvane::lamod::PairKeyArg sensor_satellite_key))              \
    X(LamodGetRiseCulmSetTimes, korvane::lamod::PassListResult,                                                \
      (Self * self, korvane::lamod::PairKeyArg sensor_satellite_key))                                          \
    X(LamodComputeLookAngle, korvane::lamod::LookResult,                                                       \
      (Self * self, korvane::lamod::PairKeyArg sensor_satellite_key, double currDs50TAI))                      \
    X(LamodGetOrbSenViewdata, korvane::lamod::ViewDataResult,                                                  \
      (Self * self, korvane::lamod::PairKeyArg sensor_satellite_key))                                          \
    X(LamodGetViewDataField, int32_t,                                                                          \
      (Self * self, korvane::lamod::PairKeyArg sensor_satellite_key, int32_t xf_View))                         \
    X(LamodCompRaDec, PyObject *, (Self * self, korvane::lamod::Vector3Arg xlPos))                             \
    X(LamodGenObs, PyObject *,                                                                                 \
      (Self * self, korvane::lamod::PairKeyArg sensor_satellite_key, int32_t punchObs,                         \
       kvtk::CharCode obsClass))                                                                               \
    X(LamodRemoveSenSat, PyObject *, (Self * self, korvane::lamod::PairKeyArg sensor_satellite_key))           \
    X(LamodRemoveAllSenSats, int32_t, (Self * self))                                                           \
    X(LamodReset, PyObject *, (Self * self))

// Declares _LamodService from the LOOKANGLE_OPS list, with _lookangle_binding as its binding. Each
// X entry gives one operation's name, its C++ result type and its parameter list, and every list
// begins with the Self pointer. So editing an entry changes the signature that the operation's
// definition must match. In those entries, keys come in as Key arguments, records as Record
// arguments, and new objects go out as Instance results, all through the aliases declared above.
KVTK_DECLARE_SERVICE(_LamodService, _lookangle_binding, LOOKANGLE_OPS)
