// _TimeFuncService: the service of the time-function library (calendar and
// time-scale conversions, date-time groups, the timing-constants table, the
// Greenwich angle and the prediction-control settings).
#pragma once
#include "korvane/data/_common.hpp"
#include "kvtk/service.hpp"
#include "korvane/wrappers/timekeeping_binding.hpp"

// One operation per export, slot for slot with TimeFuncWrapper's table.
#define TIMEKEEPING_OPS(X)                                                                          \
    X(TimeFuncInit, int32_t, (Self * self, int64_t apPtr))                                          \
    X(TimeFuncGetInfo, kvtk::Str, (Self * self))                                                    \
    X(TConLoadFile, int32_t, (Self * self, korvane::FileName tconFile))                                    \
    X(TimeFuncLoadFile, int32_t, (Self * self, korvane::FileName tconFile))                                \
    X(IsTConFileLoaded, int32_t, (Self * self))                                                     \
    X(TConSaveFile, int32_t, (Self * self, korvane::FileName tConFile, int32_t saveMode, int32_t saveForm)) \
    X(TConAddARec, int32_t,                                                                         \
      (Self * self, double refDs50UTC, double leapDs50UTC, double taiMinusUTC, double ut1MinusUTC,   \
       double ut1Rate, double polarX, double polarY))                                               \
    X(TConAddOne, int32_t,                                                                          \
      (Self * self, double refDs50UTC, double taiMinusUTC, double ut1MinusUTC, double ut1Rate,      \
       double polarX, double polarY))                                                               \
    X(UTCToTConRec, PyObject *, (Self * self, double ds50UTC))                                      \
    X(TConRemoveAll, int32_t, (Self * self))                                                        \
    X(UTCToDTG20, kvtk::Str, (Self * self, double ds50UTC))                                         \
    X(UTCToDTG19, kvtk::Str, (Self * self, double ds50UTC))                                         \
    X(UTCToDTG17, kvtk::Str, (Self * self, double ds50UTC))                                         \
    X(UTCToDTG15, kvtk::Str, (Self * self, double ds50UTC))                                         \
    X(DTGToUTC, double, (Self * self, kvtk::Text dtg))                                              \
    X(UTCToTAI, double, (Self * self, double ds50UTC))                                              \
    X(UTCToUT1, double, (Self * self, double ds50UTC))                                              \
    X(UTCToET, double, (Self * self, double ds50UTC))                                               \
    X(TAIToUTC, double, (Self * self, double ds50TAI))                                              \
    X(TAIToUT1, double, (Self * self, double ds50TAI))                                              \
    X(YrDaysToUTC, double, (Self * self, int32_t year, double dayOfYear))                           \
    X(UTCToYrDays, PyObject *, (Self * self, double ds50UTC))                                       \
    X(TimeComps1ToUTC, double, (Self * self, int32_t year, int32_t dayOfYear, int32_t hh, int32_t mm, double sss)) \
    X(UTCToTimeComps1, PyObject *, (Self * self, double ds50UTC))                                   \
    X(TimeComps2ToUTC, double,                                                                      \
      (Self * self, int32_t year, int32_t mon, int32_t dayOfMonth, int32_t hh, int32_t mm, double sss)) \
    X(UTCToTimeComps2, PyObject *, (Self * self, double ds50UTC))                                   \
    X(ThetaGrnwch, double, (Self * self, double ds50UT1, int64_t envFk))                            \
    X(ThetaGrnwchFK4, double, (Self * self, double ds50UT1))                                        \
    X(ThetaGrnwchFK5, double, (Self * self, double ds50UT1))                                        \
    X(TimeConvFrTo, double, (Self * self, int32_t funcIdx, double frArr))                           \
    X(Get6P, PyObject *, (Self * self))                                                             \
    X(Set6P, PyObject *,                                                                            \
      (Self * self, int32_t startFrEpoch, int32_t stopFrEpoch, double startTime, double stopTime,   \
       double interval))                                                                            \
    X(Get6PCardLine, kvtk::Str, (Self * self))

// Declares _TimeFuncService, whose object keeps the library binding in the field
// _timekeeping_binding, with one method for each TIMEKEEPING_OPS row. Each row gives the method
// name, its C return type and its parameter list, and every list starts with the service object.
// The rows follow TimeFuncWrapper's table slot for slot, so adding, removing or moving a row here
// needs the same change in that table. timekeeping_front.cpp sizes its front by
// _TimeFuncServiceObject, so it depends on this declaration through this header.
KVTK_DECLARE_SERVICE(_TimeFuncService, _timekeeping_binding, TIMEKEEPING_OPS)
