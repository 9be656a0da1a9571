// korvane.zured.maneuver: two-burn transfers planned from Lambert solutions.
// The planners are published as C functions under the signature texts below;
// an importer passes the same text to kvtk::import_function.  Each entry
// returns a new reference, or null with an exception set.
#pragma once
#include "geomkit/vector3.hpp"
#include "korvane/data/elements/frame_state.hpp"
#include "kvtk/fields.hpp"

// A burn: when (seconds or days, as the planner says), and by how much the
// velocity changes (a Vector3 or None, km/s).
#define SAT_BURN_FIELDS(X)           \
    X(time, Double, 0.0, nullptr)    \
    X(delta_v, Instance, &vector3_class, nullptr)

struct SatBurnObject {
    PyObject_HEAD
    SAT_BURN_FIELDS(KVTK_FIELD_MEMBER)
};

// The burns of every solution: a list of (first SatBurn, second SatBurn).
struct LambertMultiRevResultObject {
    PyObject_HEAD
    PyObject *burns;
};

// The frame planners take ECI_Date records (or None).
using ECI_DateObject = _ZuredStateObject;

namespace maneuver_api {

constexpr const char *kModule = "korvane.zured.maneuver";

// What plan_lambert's caller gives beyond the required arguments: `count`
// says how many of the fields that follow are set (is_prograde from 1,
// max_revs from 2); what is not given defaults to true and 10.  A null
// record gives neither.
struct PlanLambertOptionalArgs {
    int count;
    int is_prograde;
    int max_revs;
};

// (r_initial, v_initial, time_sec, r_final, v_final, deltat_sec, skip_dispatch, optional):
// every solution as a pair of burns.  `skip_dispatch` is ignored.
using PlanLambertFn = LambertMultiRevResultObject *(*)(Vector3Object *r_initial, Vector3Object *v_initial,
                                                        double time_sec, Vector3Object *r_final,
                                                        Vector3Object *v_final, double deltat_sec,
                                                        int skip_dispatch, PlanLambertOptionalArgs *optional);
constexpr const char *kPlanLambertSig =
    "LambertMultiRevResultObject *(Vector3Object *, Vector3Object *, double, Vector3Object *, Vector3Object *, "
    "double, int, PlanLambertOptionalArgs *)";

// (start, end, skip_dispatch): the first solution's two burns, printed, as a
// tuple.  `skip_dispatch` is ignored.
using PlanFrameFn = PyObject *(*)(ECI_DateObject *start, ECI_DateObject *end, int skip_dispatch);
constexpr const char *kPlanLambertOmfesSig = "PyObject *(ECI_DateObject *, ECI_DateObject *, int)";
constexpr const char *kPlanLambertPykepSig = kPlanLambertOmfesSig;

}  // namespace maneuver_api
