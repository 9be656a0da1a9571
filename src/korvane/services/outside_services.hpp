// The implementation services of the library areas whose operations this
// package does not offer yet: the service frame with its lifecycle and the
// area's init only (the library is loaded, initialised with the library
// handle and released; nothing else is called).  One table; the build makes
// each module korvane.services._<stem>_core (class _<Area>Service, binding
// field _<stem>_binding) from it.
#pragma once
#include "kvtk/doc.hpp"
#include "kvtk/service.hpp"
#include "korvane/wrappers/covariance_msg_binding.hpp"
#include "korvane/wrappers/outside_bindings.hpp"
#include "korvane/wrappers/satellite_state_binding.hpp"
#include "korvane/wrappers/sensor_binding.hpp"

// Area, module stem, further pointer-sized fields after the binding.
#define KORVANE_OUTSIDE_SERVICES(X)           \
    X(ZuredFunc, zured_math, 0)               \
    X(SatState, satellite_state, 0)           \
    X(SpProp, special_prop, 0)                \
    X(Combo, conjunction, 0)                  \
    X(Vcm, covariance_msg, 0)                 \
    X(ExtEphem, external_ephemeris, 0)        \
    X(SpVec, state_vector, 0)                 \
    X(Sensor, sensor, 0)                      \
    X(Rotas, association, 0)                  \
    X(Tle, twoline, 0)                        \
    X(Sgp4Prop, analytic_prop, 1)

#define KORVANE_FURTHER_FIELDS_0
#define KORVANE_FURTHER_FIELDS_1 void *_further[1];

// The one operation of each: the area's init, at the binding's slot 3.
#define KORVANE_INIT_OP(Area) KORVANE_INIT_OP_##Area
#define KORVANE_INIT_OP_ZuredFunc(X) X(ZuredFuncInit, int32_t, (Self * self, int64_t apPtr))
#define KORVANE_INIT_OP_SatState(X) X(SatStateInit, int32_t, (Self * self, int64_t apPtr))
#define KORVANE_INIT_OP_SpProp(X) X(SpPropInit, int32_t, (Self * self, int64_t apPtr))
#define KORVANE_INIT_OP_Combo(X) X(ComboInit, int32_t, (Self * self, int64_t apPtr))
#define KORVANE_INIT_OP_Vcm(X) X(VcmInit, int32_t, (Self * self, int64_t apPtr))
#define KORVANE_INIT_OP_ExtEphem(X) X(ExtEphemInit, int32_t, (Self * self, int64_t apPtr))
#define KORVANE_INIT_OP_SpVec(X) X(SpVecInit, int32_t, (Self * self, int64_t apPtr))
#define KORVANE_INIT_OP_Sensor(X) X(SensorInit, int32_t, (Self * self, int64_t apPtr))
#define KORVANE_INIT_OP_Rotas(X) X(RotasInit, int32_t, (Self * self, int64_t apPtr))
#define KORVANE_INIT_OP_Tle(X) X(TleInit, int32_t, (Self * self, int64_t apPtr))
#define KORVANE_INIT_OP_Sgp4Prop(X) X(Sgp4PropInit, int32_t, (Self * self, int64_t apPtr))

#define KORVANE_DECLARE_OUTSIDE_SERVICE(Area, stem, further) \
    KVTK_DECLARE_SERVICE_EX(_##Area##Service, _##stem##_binding, KORVANE_INIT_OP_##Area, KORVANE_FURTHER_FIELDS_##further)
KORVANE_OUTSIDE_SERVICES(KORVANE_DECLARE_OUTSIDE_SERVICE)

#define KORVANE_INIT_BODY(name, R, params)                                                        \
    int32_t Ops::name(Self *self, int64_t apPtr) { return S::call<&BVTab::name>(self, apPtr); } \
    KVTK_DOC(name, DOC_HEAD(#name, "Initialises the library file for use in the program.")        \
                   DOC_PARAMS("apPtr: int64")                                                      \
                   DOC_ITEM("apPtr", "int64", "The handle that was returned from DllMainInit.")    \
                   DOC_RETURNS("errCode: int")                                                     \
                   DOC_ITEM("errCode", "int", "0 if the library file is initialised, non-0 on an error."))

// The module of one row (the build writes one source per row with this line).
#define KORVANE_OUTSIDE_SERVICE_MODULE(Area, stem)                                                  \
    namespace {                                                                                     \
    KVTK_SERVICE_TRAITS("korvane.services._" #stem "_core", _##Area##Service, _##stem##_binding,    \
                        "korvane.wrappers." #stem "_binding", Area##Wrapper, Area##Init,            \
                        KORVANE_INIT_OP_##Area)                                                     \
    }                                                                                               \
    KORVANE_INIT_OP_##Area(KORVANE_INIT_BODY)                                                       \
    KVTK_SERVICE_MODULE(_##stem##_core, Traits, KORVANE_INIT_OP_##Area)
