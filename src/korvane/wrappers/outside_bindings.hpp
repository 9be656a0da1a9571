// The bindings of the library areas whose operations this package does not
// offer yet: each binds its area's init export and reserves a pointer field
// for every other export of the area, so that it has the shape (and instance
// size) that the fronts import.  One table; the build makes each module
// korvane.wrappers.<stem>_binding (class <Area>Wrapper, library file <Area>,
// init export <Area>Init) and a stand-in library file from it.
#pragma once
#include "kvtk/binding.hpp"

// Area, module stem, number of export pointers.
#define KORVANE_OUTSIDE_BINDINGS(X)           \
    X(ZuredFunc, zured_math, 45)              \
    X(SpProp, special_prop, 32)               \
    X(Combo, conjunction, 15)                 \
    X(ExtEphem, external_ephemeris, 26)       \
    X(SpVec, state_vector, 19)                \
    X(Rotas, association, 17)                 \
    X(Tle, twoline, 27)                       \
    X(Sgp4Prop, analytic_prop, 16)

// The one bound export of each: the area's init, taking the library handle.
#define KORVANE_INIT_EXPORT(Area) KORVANE_INIT_EXPORT_##Area
#define KORVANE_INIT_EXPORT_ZuredFunc(X) X(ZuredFuncInit, int32_t(int64_t))
#define KORVANE_INIT_EXPORT_SpProp(X) X(SpPropInit, int32_t(int64_t))
#define KORVANE_INIT_EXPORT_Combo(X) X(ComboInit, int32_t(int64_t))
#define KORVANE_INIT_EXPORT_ExtEphem(X) X(ExtEphemInit, int32_t(int64_t))
#define KORVANE_INIT_EXPORT_SpVec(X) X(SpVecInit, int32_t(int64_t))
#define KORVANE_INIT_EXPORT_Rotas(X) X(RotasInit, int32_t(int64_t))
#define KORVANE_INIT_EXPORT_Tle(X) X(TleInit, int32_t(int64_t))
#define KORVANE_INIT_EXPORT_Sgp4Prop(X) X(Sgp4PropInit, int32_t(int64_t))

#define KORVANE_DECLARE_OUTSIDE_BINDING(Area, stem, count) \
    KVTK_DECLARE_BINDING_RESERVING(Area##Wrapper, KORVANE_INIT_EXPORT_##Area, count - 1)
KORVANE_OUTSIDE_BINDINGS(KORVANE_DECLARE_OUTSIDE_BINDING)

// The module of one row (the build writes one source per row with this line).
#define KORVANE_OUTSIDE_BINDING_MODULE(Area, stem) \
    KVTK_BINDING_MODULE(stem##_binding, "korvane.wrappers", Area##Wrapper, #Area, KORVANE_INIT_EXPORT_##Area)
