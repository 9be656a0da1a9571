// korvane.zured.maneuver: two-burn transfers from the solutions of Lambert's
// problem.  Each planner is one body shared by its module function (which
// parses and converts its arguments) and its published C entry (which checks
// its objects as the function does).
#include "korvane/zured/maneuver.hpp"
#include "korvane/data/_geomkit.hpp"
#include "korvane/zured/_lambert_solver.hpp"
#include "korvane/zured/lambert.hpp"
#include "korvane/zured/lambert_pykep.hpp"
#include "kvtk/args.hpp"
#include "kvtk/callargs.hpp"
#include "kvtk/convert.hpp"
#include "kvtk/longwork.hpp"
#include "kvtk/methodtype.hpp"
#include "kvtk/module.hpp"
#include "kvtk/pickle.hpp"
#include "kvtk/typeimport.hpp"
#include "kvtk/valuerecord.hpp"

using kvtk::Ref;
using maneuver_api::PlanLambertOptionalArgs;

namespace {

constexpr double kEarthMu = 398600.4418;  // km^3/s^2: the vectors are in km and km/s
constexpr double kSecondsPerDay = 86400.0;

// What the module imported and keeps (owned).
PyTypeObject *vector3_class = nullptr;
Vector3VTab *vector3_vtab = nullptr;
PyTypeObject *frame_classes[5] = {};  // _ZuredState, ECI_J2K, ECI_Date, EFG, ECR
PyTypeObject *&eci_date_class = frame_classes[2];
PyTypeObject *lambert_problem = nullptr;
LambertProblemVTab *lambert_problem_vtab = nullptr;
lambert_api::OmfesFn lambert_omfes = nullptr;
lambert_api::UFn lambert_u = nullptr;
lambert_api::UFn lambert_battin = nullptr;

PyObject *five = nullptr;   // owned: the revolution limit of plan_lambert_pykep
PyObject *print = nullptr;  // owned: the built-in print, once looked up

// -- SatBurn: a value record whose delta_v, when not given, is a new Vector3() --

using Burn = kvtk::ValueRecord<SatBurnObject>;
constexpr auto burn_fields = KVTK_FIELD_DEFS(SatBurnObject, SAT_BURN_FIELDS);

// A new SatBurn, as SatBurn(time, delta_v) makes it; `delta_v` is a Vector3 or None.
PyObject *new_burn(double time, PyObject *delta_v) {
    PyObject *o = Burn::tp_new(&Burn::type, nullptr, nullptr);
    if (!o) return nullptr;
    auto *b = reinterpret_cast<SatBurnObject *>(o);
    b->time = time;
    Py_SETREF(b->delta_v, kvtk::new_ref(delta_v));
    return o;
}

// -- LambertMultiRevResult -----------------------------------------------------

PyTypeObject result_type = kvtk::blank_type();

// Before 3.12 allocating a collected object (the list, the result; a burn and
// a pair in plan_lambert's loop) may start a collection, whose callbacks and
// finalizers are Python code: at interpreter exit it may end the thread there.
PyObject *result_new(PyTypeObject *t, PyObject *, PyObject *) {
    Ref burns(kvtk::stay_if_ended([] { return PyList_New(0); }));
    if (!burns) return nullptr;
    PyObject *o = kvtk::stay_if_ended([t] { return kvtk::new_instance(t); });
    if (o) reinterpret_cast<LambertMultiRevResultObject *>(o)->burns = burns.release();
    return o;
}

int result_traverse(PyObject *o, visitproc visit, void *arg) {
    Py_VISIT(reinterpret_cast<LambertMultiRevResultObject *>(o)->burns);
    return 0;
}

int result_clear(PyObject *o) {
    Py_XSETREF(reinterpret_cast<LambertMultiRevResultObject *>(o)->burns, kvtk::new_ref(Py_None));
    return 0;
}

void result_dealloc(PyObject *o) {
    PyObject_GC_UnTrack(o);
    Py_CLEAR(reinterpret_cast<LambertMultiRevResultObject *>(o)->burns);
    Py_TYPE(o)->tp_free(o);
}

PyObject *result_burns(PyObject *o, void *) {
    PyObject *v = reinterpret_cast<LambertMultiRevResultObject *>(o)->burns;
    return kvtk::new_ref(v ? v : Py_None);
}

PyGetSetDef result_getset[] = {
    {"burns", result_burns, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyMethodDef result_methods[] = {kvtk::refusing_reduce_def(), kvtk::refusing_setstate_def(),
                                {nullptr, nullptr, 0, nullptr}};

bool ready_result(PyObject *m) {
    result_type.tp_name = "korvane.zured.maneuver.LambertMultiRevResult";
    result_type.tp_basicsize = sizeof(LambertMultiRevResultObject);
    result_type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC;
    result_type.tp_new = result_new;
    result_type.tp_init = kvtk::init_ignoring_arguments;
    result_type.tp_dealloc = result_dealloc;
    result_type.tp_traverse = result_traverse;
    result_type.tp_clear = result_clear;
    result_type.tp_getset = result_getset;
    result_type.tp_methods = result_methods;
    return kvtk::ready_type(&result_type, kvtk::Signature()) &&
           PyModule_AddObject(m, "LambertMultiRevResult", kvtk::new_ref(reinterpret_cast<PyObject *>(&result_type))) == 0;
}

// -- what the planners share ---------------------------------------------------

// `o` as a Vector3, refused with the host's conversion message otherwise (None included).
bool is_vector(PyObject *o) {
    return kvtk::convertible(o, vector3_class, false);
}

// Entry i of a sequence of solutions.
PyObject *item(PyObject *seq, Py_ssize_t i) {
    if (PyList_CheckExact(seq)) {
        PyObject *v = PyList_GetItem(seq, i);
        return v ? kvtk::new_ref(v) : nullptr;
    }
    Ref index(PyLong_FromSsize_t(i));
    return index ? PyObject_GetItem(seq, index.get()) : nullptr;
}

// Entry i of a sequence, which must be a Vector3.
PyObject *vector_item(PyObject *seq, Py_ssize_t i) {
    Ref v(item(seq, i));
    if (!v || !is_vector(v.get())) return nullptr;
    return v.release();
}

// What the planners say of a vector or time that is not finite (a position
// or time of flight that reaches the solver is refused by it, in its own words).
constexpr const char *kNotFinite = "positions, velocities and times must be finite";

bool not_finite() {
    PyErr_SetString(PyExc_ValueError, kNotFinite);
    return false;
}

// A Vector3 whose components are all finite; else ValueError.
bool finite_vector(PyObject *v) {
    const double *d = reinterpret_cast<Vector3Object *>(v)->data;
    return lambert::finite({d[0], d[1], d[2]}) || not_finite();
}

// receiver - other, through the receiver's C-level subtract.
PyObject *subtract(PyObject *receiver, PyObject *other) {
    auto *r = reinterpret_cast<Vector3Object *>(receiver);
    return r->vtab->subtract(r, other, 0);
}

// LambertProblem(r1, r2, tof, mu, prograde, max_revs), called as a class.
PyObject *solve(PyObject *r1, PyObject *r2, double tof, bool prograde, PyObject *max_revs) {
    Ref t(PyFloat_FromDouble(tof)), mu(PyFloat_FromDouble(kEarthMu));
    if (!t || !mu) return nullptr;
    PyObject *args[] = {r1, r2, t.get(), mu.get(), prograde ? Py_True : Py_False, max_revs};
    Ref p(PyObject_Vectorcall(reinterpret_cast<PyObject *>(lambert_problem), args, 6, nullptr));
    if (!p) return nullptr;
    if (!kvtk::convertible(p.get(), lambert_problem, false)) return nullptr;
    return p.release();
}

// A solver's list, held for as long as the caller uses it.
PyObject *solutions(PyObject *problem, PyObject *LambertProblemObject::*which) {
    PyObject *v = reinterpret_cast<LambertProblemObject *>(problem)->*which;
    return kvtk::new_ref(v ? v : Py_None);
}

// -- plan_lambert --------------------------------------------------------------

PyObject *fail(const char *qualname) {
    kvtk::add_traceback(qualname, "maneuver.cpp");
    return nullptr;
}

constexpr const char *kPlanLambertQual = "korvane.zured.maneuver.plan_lambert";

bool check_vectors(PyObject *r_initial, PyObject *v_initial, PyObject *r_final, PyObject *v_final) {
    return kvtk::check_instance(r_initial, vector3_class, "r_initial", false) &&
           kvtk::check_instance(v_initial, vector3_class, "v_initial", false) &&
           kvtk::check_instance(r_final, vector3_class, "r_final", false) &&
           kvtk::check_instance(v_final, vector3_class, "v_final", false);
}

// Every solution as (first burn, second burn); the four vectors are Vector3s.
PyObject *plan_lambert_body(PyObject *r_initial, PyObject *v_initial, double time_sec, PyObject *r_final,
                            PyObject *v_final, double deltat_sec, bool is_prograde, int max_revs) {
    if (!std::isfinite(time_sec) || !std::isfinite(deltat_sec)) {
        not_finite();
        return nullptr;
    }
    if (!finite_vector(r_initial) || !finite_vector(v_initial) || !finite_vector(r_final) || !finite_vector(v_final))
        return nullptr;
    Ref revs(PyLong_FromLong(max_revs));
    if (!revs) return nullptr;
    kvtk::LongCall call;  // the solve, its lists and the burns, as one piece of long work
    Ref problem(solve(r_initial, r_final, deltat_sec, is_prograde, revs.get()));
    if (!problem) return nullptr;
    Ref result(result_new(&result_type, nullptr, nullptr));
    if (!result) return nullptr;
    Ref v1_list(solutions(problem.get(), &LambertProblemObject::v1_list));
    Ref v2_list(solutions(problem.get(), &LambertProblemObject::v2_list));
    const Py_ssize_t n = PyObject_Length(v1_list.get());
    if (n < 0) return nullptr;
    const double arrival = time_sec + deltat_sec;
    kvtk::LongLoop loop;
    for (Py_ssize_t i = 0; i < n; ++i) {
        if (!loop.step((size_t)i)) return nullptr;
        Ref v1(vector_item(v1_list.get(), i));
        if (!v1) return nullptr;
        Ref v2(vector_item(v2_list.get(), i));
        if (!v2) return nullptr;
        Ref dv1(subtract(v1.get(), v_initial));
        if (!dv1) return nullptr;
        Ref dv2(subtract(v_final, v2.get()));
        if (!dv2) return nullptr;
        Ref burns(result_burns(result.get(), nullptr));
        Ref first(kvtk::stay_if_ended([&] { return new_burn(time_sec, dv1.get()); }));
        if (!first) return nullptr;
        Ref second(kvtk::stay_if_ended([&] { return new_burn(arrival, dv2.get()); }));
        if (!second) return nullptr;
        Ref pair(kvtk::stay_if_ended([&] { return PyTuple_Pack(2, first.get(), second.get()); }));
        if (!pair) return nullptr;
        if (PyList_CheckExact(burns.get())) {
            if (PyList_Append(burns.get(), pair.get()) < 0) return nullptr;
        } else {
            Ref r(PyObject_CallMethodOneArg(burns.get(), KV_STR("append"), pair.get()));
            if (!r) return nullptr;
        }
    }
    return result.release();
}

LambertMultiRevResultObject *plan_lambert_entry(Vector3Object *r_initial, Vector3Object *v_initial, double time_sec,
                                                Vector3Object *r_final, Vector3Object *v_final, double deltat_sec,
                                                int, PlanLambertOptionalArgs *optional) {
    bool is_prograde = true;
    int max_revs = 10;
    if (optional && optional->count >= 1) is_prograde = optional->is_prograde != 0;
    if (optional && optional->count >= 2) max_revs = optional->max_revs;
    auto *ri = reinterpret_cast<PyObject *>(r_initial), *vi = reinterpret_cast<PyObject *>(v_initial);
    auto *rf = reinterpret_cast<PyObject *>(r_final), *vf = reinterpret_cast<PyObject *>(v_final);
    PyObject *r = check_vectors(ri, vi, rf, vf)
                      ? plan_lambert_body(ri, vi, time_sec, rf, vf, deltat_sec, is_prograde, max_revs)
                      : nullptr;
    if (!r) fail(kPlanLambertQual);
    return reinterpret_cast<LambertMultiRevResultObject *>(r);
}

PyObject *plan_lambert(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static PyObject *names[] = {KV_STR("r_initial"), KV_STR("v_initial"),  KV_STR("time_sec"),
                                KV_STR("r_final"),   KV_STR("v_final"),    KV_STR("deltat_sec"),
                                KV_STR("is_prograde"), KV_STR("max_revs")};
    PyObject *a[8];
    if (!kvtk::parse_optional("plan_lambert", args, nargs, kwnames, names, 8, 6, a)) return fail(kPlanLambertQual);
    double time_sec, deltat_sec;
    int is_prograde = 1;
    int32_t max_revs = 10;
    if (!kvtk::to_c(a[2], &time_sec) || !kvtk::to_c(a[5], &deltat_sec)) return fail(kPlanLambertQual);
    if (a[6] && (is_prograde = PyObject_IsTrue(a[6])) < 0) return fail(kPlanLambertQual);
    if (a[7] && !kvtk::to_c(a[7], &max_revs)) return fail(kPlanLambertQual);
    if (!check_vectors(a[0], a[1], a[3], a[4])) return fail(kPlanLambertQual);
    PyObject *r = plan_lambert_body(a[0], a[1], time_sec, a[3], a[4], deltat_sec, is_prograde != 0, max_revs);
    return r ? r : fail(kPlanLambertQual);
}

constexpr maneuver_api::PlanLambertFn plan_lambert_fn = &plan_lambert_entry;

// -- the frame planners ----------------------------------------------------------

constexpr const char *kOmfesQual = "korvane.zured.maneuver.plan_lambert_omfes";
constexpr const char *kPykepQual = "korvane.zured.maneuver.plan_lambert_pykep";

// An ECI_Date or None: None fails later, at the first property read.
bool check_frame(PyObject *o, const char *argname) {
    return kvtk::check_instance(o, eci_date_class, argname, true);
}

// One line through the built-in print, looked up once.
bool print_line(PyObject *const *items, size_t n) {
    if (!print && !(print = kvtk::import_from("builtins", "print"))) return false;
    Ref r(PyObject_Vectorcall(print, items, n, nullptr));
    return bool(r);
}

PyObject *attr(PyObject *o, PyObject *name) { return PyObject_GetAttr(o, name); }

// "Burn1:" and the burn's delta_v x, y, z and magnitude(), delta_v read afresh for each.
bool print_burn(PyObject *label, PyObject *burn) {
    PyObject *names[] = {KV_STR("x"), KV_STR("y"), KV_STR("z")};
    Ref values[4];
    for (int k = 0; k < 4; ++k) {
        Ref dv(attr(burn, KV_STR("delta_v")));
        if (!dv) return false;
        values[k].reset(k < 3 ? attr(dv.get(), names[k]) : PyObject_CallMethodNoArgs(dv.get(), KV_STR("magnitude")));
        if (!values[k]) return false;
    }
    PyObject *items[] = {label, values[0].get(), values[1].get(), values[2].get(), values[3].get()};
    return print_line(items, 5);
}

// (end.time - start.time) * 86400.0, in the host's arithmetic, as a double.
bool time_of_flight(PyObject *start, PyObject *end, double *tof) {
    Ref t_end(attr(end, KV_STR("time")));
    if (!t_end) return false;
    Ref t_start(attr(start, KV_STR("time")));
    if (!t_start) return false;
    Ref days(PyNumber_Subtract(t_end.get(), t_start.get()));
    if (!days) return false;
    Ref factor(PyFloat_FromDouble(kSecondsPerDay));
    if (!factor) return false;
    Ref seconds(PyNumber_Multiply(days.get(), factor.get()));
    return seconds && kvtk::to_c(seconds.get(), tof);
}

// SatBurn(state.time, delta_v), the time read afresh.
PyObject *burn_at(PyObject *state, PyObject *delta_v) {
    Ref t(attr(state, KV_STR("time")));
    double time;
    if (!t || !kvtk::to_c(t.get(), &time)) return nullptr;
    return new_burn(time, delta_v);
}

// The two burns of the transfer whose velocities are v1 at the start and v2
// at the end, printed, as a tuple.
PyObject *two_burns(PyObject *start, PyObject *end, PyObject *v1, PyObject *v2) {
    Ref start_vel(attr(start, KV_STR("vel")));
    if (!start_vel || !is_vector(start_vel.get()) || !finite_vector(start_vel.get())) return nullptr;
    Ref dv1(subtract(v1, start_vel.get()));
    if (!dv1) return nullptr;
    Ref end_vel(attr(end, KV_STR("vel")));
    if (!end_vel) return nullptr;
    // an end velocity of another class answers subtract by itself
    if (PyObject_TypeCheck(end_vel.get(), vector3_class) && !finite_vector(end_vel.get())) return nullptr;
    Ref dv2(PyObject_CallMethodOneArg(end_vel.get(), KV_STR("subtract"), v2));
    if (!dv2 || !is_vector(dv2.get())) return nullptr;
    Ref first(burn_at(start, dv1.get()));
    if (!first) return nullptr;
    Ref second(burn_at(end, dv2.get()));
    if (!second || !print_burn(KV_STR("Burn1:"), first.get()) || !print_burn(KV_STR("Burn2:"), second.get()))
        return nullptr;
    return PyTuple_Pack(2, first.get(), second.get());
}

PyObject *plan_lambert_pykep_body(PyObject *start, PyObject *end) {
    double tof;
    if (!time_of_flight(start, end, &tof)) return nullptr;
    Ref r1(attr(start, KV_STR("pos")));
    if (!r1) return nullptr;
    Ref r2(attr(end, KV_STR("pos")));
    if (!r2) return nullptr;
    Ref problem(solve(r1.get(), r2.get(), tof, true, five));
    if (!problem) return nullptr;
    Ref v1_list(solutions(problem.get(), &LambertProblemObject::v1_list));
    Ref v2_list(solutions(problem.get(), &LambertProblemObject::v2_list));
    const Py_ssize_t n = PyObject_Length(v1_list.get());
    if (n < 0) return nullptr;
    Ref count(PyLong_FromSsize_t(n));
    if (!count) return nullptr;
    PyObject *line[] = {KV_STR("# OF ITERS AVAILABLE:"), count.get()};
    if (!print_line(line, 2)) return nullptr;
    Ref v1(vector_item(v1_list.get(), 0));
    if (!v1) return nullptr;
    Ref v2(vector_item(v2_list.get(), 0));
    if (!v2) return nullptr;
    return two_burns(start, end, v1.get(), v2.get());
}

bool unpack_error(Py_ssize_t got) {
    if (got > 2)
        PyErr_Format(PyExc_ValueError, "too many values to unpack (expected %zd)", (Py_ssize_t)2);
    else
        PyErr_Format(PyExc_ValueError, "need more than %zd value%.1s to unpack", got, got == 1 ? "" : "s");
    return false;
}

// Exactly two items of a tuple or list, or of what iterating `o` gives.
bool unpack_two(PyObject *o, Ref &a, Ref &b) {
    if (PyTuple_CheckExact(o) || PyList_CheckExact(o)) {
        const Py_ssize_t n = Py_SIZE(o);
        if (n != 2) return unpack_error(n);
        PyObject **items = PySequence_Fast_ITEMS(o);
        a = Ref::borrow(items[0]);
        b = Ref::borrow(items[1]);
        return true;
    }
    Ref it(PyObject_GetIter(o));
    if (!it) return false;
    a.reset(PyIter_Next(it.get()));
    if (!a) return PyErr_Occurred() ? false : unpack_error(0);
    b.reset(PyIter_Next(it.get()));
    if (!b) return PyErr_Occurred() ? false : unpack_error(1);
    Ref extra(PyIter_Next(it.get()));
    if (extra) return unpack_error(3);
    return !PyErr_Occurred();
}

PyObject *plan_lambert_omfes_body(PyObject *start, PyObject *end) {
    double tof;
    if (!time_of_flight(start, end, &tof)) return nullptr;
    Ref r1(attr(start, KV_STR("pos")));
    if (!r1 || !is_vector(r1.get())) return nullptr;
    Ref r2(attr(end, KV_STR("pos")));
    if (!r2 || !is_vector(r2.get())) return nullptr;
    Ref solution(lambert_omfes(reinterpret_cast<Vector3Object *>(r1.get()),
                               reinterpret_cast<Vector3Object *>(r2.get()), tof, 1));
    if (!solution) return nullptr;
    Ref v1, v2;
    if (!unpack_two(solution.get(), v1, v2) || !is_vector(v1.get()) || !is_vector(v2.get())) return nullptr;
    return two_burns(start, end, v1.get(), v2.get());
}

// A frame planner's C entry and module function over its body.
template <PyObject *(*Body)(PyObject *, PyObject *), const char *const *Qual>
struct FramePlanner {
    static PyObject *run(PyObject *start, PyObject *end) {
        PyObject *r = check_frame(start, "start") && check_frame(end, "end") ? Body(start, end) : nullptr;
        if (!r) fail(*Qual);
        return r;
    }
    static PyObject *entry(ECI_DateObject *start, ECI_DateObject *end, int) {
        return run(reinterpret_cast<PyObject *>(start), reinterpret_cast<PyObject *>(end));
    }
    static PyObject *function(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
        static PyObject *names[] = {KV_STR("start"), KV_STR("end")};
        PyObject *a[2];
        const char *name = std::strrchr(*Qual, '.') + 1;
        if (!kvtk::parse_several(name, args, nargs, kwnames, names, 2, a)) return fail(*Qual);
        return run(a[0], a[1]);
    }
};

constexpr const char *const kOmfesQualRef = kOmfesQual;
constexpr const char *const kPykepQualRef = kPykepQual;
using Omfes = FramePlanner<&plan_lambert_omfes_body, &kOmfesQualRef>;
using Pykep = FramePlanner<&plan_lambert_pykep_body, &kPykepQualRef>;
constexpr maneuver_api::PlanFrameFn plan_lambert_omfes_fn = &Omfes::entry;
constexpr maneuver_api::PlanFrameFn plan_lambert_pykep_fn = &Pykep::entry;

PyMethodDef functions[] = {
    {"plan_lambert", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(&plan_lambert)),
     METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"plan_lambert_omfes", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(&Omfes::function)),
     METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"plan_lambert_pykep", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(&Pykep::function)),
     METH_FASTCALL | METH_KEYWORDS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// -- module --------------------------------------------------------------------

// Keeps an imported class for the life of the module (a failed start that
// is run again replaces what the first attempt kept).
bool keep(PyTypeObject *&slot, PyTypeObject *t) {
    if (t) Py_XSETREF(slot, t);
    return t != nullptr;
}

// Every class the planners' declarations name, whether used or not.
bool import_classes() {
    namespace geo = korvane::geomkit_classes;
    if (!geo::import_others() || !geo::import_vector3(&vector3_class, &vector3_vtab)) return false;
    static const char *const frames[] = {"_ZuredState", "ECI_J2K", "ECI_Date", "EFG", "ECR"};
    for (int k = 0; k < 5; ++k)
        if (!keep(frame_classes[k], kvtk::import_type("korvane.data.elements.frame_state", frames[k],
                                                      sizeof(_ZuredStateObject))))
            return false;
    return keep(lambert_problem, kvtk::import_class("korvane.zured.lambert_pykep", "LambertProblem",
                                                    sizeof(LambertProblemObject), &lambert_problem_vtab));
}

bool exec_module(PyObject *m) {
    if (!kvtk::prepare_long_work()) return false;
    if (!kvtk::export_function(m, "plan_lambert", plan_lambert_fn, maneuver_api::kPlanLambertSig) ||
        !kvtk::export_function(m, "plan_lambert_omfes", plan_lambert_omfes_fn, maneuver_api::kPlanLambertOmfesSig) ||
        !kvtk::export_function(m, "plan_lambert_pykep", plan_lambert_pykep_fn, maneuver_api::kPlanLambertPykepSig))
        return false;
    if (!Burn::ready<burn_fields>(m, "korvane.zured.maneuver.SatBurn", nullptr) || !ready_result(m)) return false;
    if (!import_classes()) return false;
    if (!kvtk::import_function(lambert_api::kModule, "lambert_u", &lambert_u, lambert_api::kUSig) ||
        !kvtk::import_function(lambert_api::kModule, "lambert_battin", &lambert_battin, lambert_api::kBattinSig) ||
        !kvtk::import_function(lambert_api::kModule, "lambert_omfes", &lambert_omfes, lambert_api::kOmfesSig))
        return false;
    Py_XSETREF(five, PyLong_FromLong(5));
    // The planners' parameters, as their parsing above names them.
    kvtk::Signature lambert;
    for (const char *name : {"r_initial", "v_initial", "time_sec", "r_final", "v_final", "deltat_sec"})
        lambert.add(name);
    lambert.add("is_prograde", "True").add("max_revs", "10");
    functions[0].ml_doc = kvtk::signed_doc(functions[0].ml_name, lambert, nullptr);
    for (PyMethodDef *f : {&functions[1], &functions[2]})
        f->ml_doc = kvtk::signed_doc(f->ml_name, kvtk::Signature().add("start").add("end"), nullptr);
    return five && PyModule_AddFunctions(m, functions) == 0;
}

}  // namespace

KVTK_MODULE(maneuver, "korvane.zured", exec_module)
