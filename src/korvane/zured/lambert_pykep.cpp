// korvane.zured.lambert_pykep: LambertProblem, every solution of one Lambert
// problem up to a number of revolutions, solved when the object is made.
#include "korvane/zured/lambert_pykep.hpp"
#include "korvane/zured/_lambert_solver.hpp"
#include "korvane/zured/_recording.hpp"
#include "korvane/zured/_vectors.hpp"
#include "kvtk/callargs.hpp"
#include "kvtk/convert.hpp"
#include "kvtk/longwork.hpp"
#include "kvtk/methodtype.hpp"
#include "kvtk/module.hpp"
#include "kvtk/typeimport.hpp"
#include <new>

using kvtk::Ref;

namespace {

PyTypeObject type = kvtk::blank_type();
LambertProblemVTab vtab{};
zured::Vector3Class vector3;

zured::Recording recording;
// What the next construction holds instead of solving (owned; null when nothing is forced).
PyObject *forced_v1 = nullptr;
PyObject *forced_v2 = nullptr;

// The solutions of one solve as the solver hands them over: as many as
// plan_lambert's default asks for in place, any more in blocks of a fixed
// size (whose allocation may throw std::bad_alloc), so that no solution is
// ever copied again: a growing array would stop the solve for the copy of all
// it holds, which in a solve of millions of solutions keeps Ctrl-C waiting.
// Now and then the solver asks whether to go on: a long solve lets other
// threads and pending signals in as kvtk::LongWork does, so that Ctrl-C stops
// it.  The blocks are given back as the object ends, after a stop too,
// without holding the caller up (kvtk::Blocks).
class Collected {
public:
    bool add(const lambert::Solution &s) {
        if (KV_LIKELY(n_ < kInPlace)) in_place_[n_] = s;
        else spill(s);
        ++n_;
        return true;
    }
    KV_COLD bool poll() { return work_.go_on(); }  // apart too: asked once in lambert::kPollEvery revolution counts
    void hold() { work_.hold(); }
    size_t size() const { return n_; }
    const lambert::Solution &operator[](size_t i) const {
        if (i < kInPlace) return in_place_[i];
        i -= kInPlace;
        return blocks_[i / kBlock][i % kBlock];
    }

private:
    // apart, so that the solver's loop around add() stays as tight as without it
    KV_COLD void spill(const lambert::Solution &s) {
        const size_t i = n_ - kInPlace;
        lambert::Solution *block = i % kBlock == 0 ? blocks_.add() : blocks_[blocks_.size() - 1];
        block[i % kBlock] = s;
    }

    static constexpr size_t kInPlace = 21;  // the zero-revolution solution and two for each of 10 revolutions
    static constexpr size_t kBlock = 16384;  // 768 KiB, whole pages
    lambert::Solution in_place_[kInPlace];
    kvtk::Blocks<lambert::Solution, kBlock> blocks_;
    size_t n_ = 0;
    kvtk::LongWork work_;
};

// A new list of new Vector3, one per solution, of v1 or of v2.
PyObject *vector_list(const Collected &solutions, lambert::Vec lambert::Solution::*which) {
    kvtk::UnseenList list((Py_ssize_t)solutions.size());
    if (!list) return nullptr;
    for (size_t i = 0; i < solutions.size(); ++i) {
        if (!list.step(i)) return nullptr;
        PyObject *v = zured::new_vector(vector3, solutions[i].*which);  // a Vector3 is no collected object
        if (!v) return nullptr;
        list.set((Py_ssize_t)i, v);
    }
    return list.done();
}

// A new LambertProblem from vectorcall arguments: what the class's tp_new
// does, and the class call itself where the class is not subclassed.
PyObject *make(PyTypeObject *t, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static PyObject *names[] = {KV_STR("r1"),  KV_STR("r2"),       KV_STR("tof"),
                                KV_STR("mu"), KV_STR("prograde"), KV_STR("max_revs")};
    PyObject *a[6];
    if (!kvtk::parse_several("__init__", args, nargs, kwnames, names, 6, a)) return nullptr;
    if (!recording.record({a[0], a[1], a[2], a[3], a[4], a[5]})) return nullptr;
    double tof, mu;
    int32_t max_revs;
    if (!kvtk::to_c(a[2], &tof) || !kvtk::to_c(a[3], &mu)) return nullptr;
    const int prograde = PyObject_IsTrue(a[4]);
    if (prograde < 0 || !kvtk::to_c(a[5], &max_revs)) return nullptr;
    if (!kvtk::check_instance(a[0], vector3.type, "r1", false) ||
        !kvtk::check_instance(a[1], vector3.type, "r2", false))
        return nullptr;

    // Before 3.12 allocating a collected object (this one, a list) may start a
    // collection, whose callbacks and finalizers are Python code: at
    // interpreter exit it may end the thread there.
    Ref self(kvtk::stay_if_ended([t] { return kvtk::new_instance(t); }));
    if (!self) return nullptr;
    auto *p = reinterpret_cast<LambertProblemObject *>(self.get());
    p->vtab = &vtab;
    p->r1 = kvtk::new_ref(a[0]);
    p->r2 = kvtk::new_ref(a[1]);
    p->tof = tof;
    p->mu = mu;
    p->max_revs = max_revs;
    p->prograde = prograde;
    if (forced_v1) {
        p->v1_list = forced_v1;
        p->v2_list = forced_v2;
        forced_v1 = forced_v2 = nullptr;
        return self.release();
    }
    kvtk::LongCall call;  // the solve and its two lists, as one piece of long work
    Collected solutions;
    const lambert::Vec r1 = zured::components(a[0]), r2 = zured::components(a[1]);
    lambert::Error e = lambert::Error::none;
    bool out_of_memory = false;
    try {
        e = lambert::solve(r1, r2, tof, mu, prograde != 0, max_revs, solutions);
    } catch (const std::bad_alloc &) {  // two solutions per revolution asked for: as many as memory holds
        out_of_memory = true;
    }
    solutions.hold();
    if (out_of_memory) return PyErr_NoMemory();
    if (e == lambert::Error::stopped) return nullptr;
    if (e != lambert::Error::none) {
        PyErr_SetString(PyExc_ValueError, lambert::explain(e, r1, r2, tof, mu, prograde != 0, max_revs).text);
        return nullptr;
    }
    p->v1_list = vector_list(solutions, &lambert::Solution::v1);
    if (!p->v1_list) return nullptr;
    p->v2_list = vector_list(solutions, &lambert::Solution::v2);
    if (!p->v2_list) return nullptr;
    return self.release();
}

PyObject *tp_new(PyTypeObject *t, PyObject *args, PyObject *kw) {
    kvtk::FlatArgs flat;
    return flat.init(args, kw) ? make(t, flat.values, flat.nargs, flat.kwnames.get()) : nullptr;
}

int traverse(PyObject *o, visitproc visit, void *arg) {
    auto *p = reinterpret_cast<LambertProblemObject *>(o);
    Py_VISIT(p->r1);
    Py_VISIT(p->r2);
    Py_VISIT(p->v1_list);
    Py_VISIT(p->v2_list);
    return 0;
}

int clear(PyObject *o) {
    auto *p = reinterpret_cast<LambertProblemObject *>(o);
    Py_CLEAR(p->r1);
    Py_CLEAR(p->r2);
    Py_CLEAR(p->v1_list);
    Py_CLEAR(p->v2_list);
    return 0;
}

void dealloc(PyObject *o) {
    PyObject_GC_UnTrack(o);
    clear(o);
    Py_TYPE(o)->tp_free(o);
}

Py_ssize_t solution_count(LambertProblemObject *self) {
    if (!self->v1_list) {
        PyErr_SetString(PyExc_AttributeError, "v1_list");
        return -1;
    }
    return PyObject_Length(self->v1_list);
}

PyObject *get_v1_list(PyObject *o, void *) {
    PyObject *v = reinterpret_cast<LambertProblemObject *>(o)->v1_list;
    return kvtk::new_ref(v ? v : Py_None);
}

PyObject *get_v2_list(PyObject *o, void *) {
    PyObject *v = reinterpret_cast<LambertProblemObject *>(o)->v2_list;
    return kvtk::new_ref(v ? v : Py_None);
}

PyGetSetDef getset[] = {
    {"v1_list", get_v1_list, nullptr,
     "Velocity at r1 of each solution (the length unit of r1 per the time unit of tof), in solution order.",
     nullptr},
    {"v2_list", get_v2_list, nullptr,
     "Velocity at r2 of each solution (the length unit of r1 per the time unit of tof), in solution order.",
     nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// _force_next(v1_list, v2_list): the next LambertProblem holds these two
// objects instead of solving.
PyObject *force_next(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kw) {
    static PyObject *names[] = {KV_STR("v1_list"), KV_STR("v2_list")};
    PyObject *a[2];
    if (!kvtk::parse_several("_force_next", args, nargs, kw, names, 2, a)) return nullptr;
    kvtk::remember(forced_v1, a[0]);
    kvtk::remember(forced_v2, a[1]);
    Py_RETURN_NONE;
}

auto functions = zured::RecordingFunctions<recording>::table("_force_next", &force_next);

constexpr const char *kDoc =
    "LambertProblem(r1, r2, tof, mu, prograde, max_revs)\n\n"
    "The solutions of Lambert's problem: the conic arcs from position r1 to position r2\n"
    "(Vector3) in time tof around a body of gravitational parameter mu, in any consistent\n"
    "units: lengths in L and times in T, with mu in L^3/T^2, give velocities in L/T (km, s\n"
    "and km^3/s^2 give km/s).\n"
    "prograde: the transfer angle is below 180 degrees when the z component of r1 x r2 is\n"
    "positive or zero, else above it; retrograde the reverse. max_revs: the most full\n"
    "revolutions an arc may make. v1_list and v2_list hold the velocities at r1 and r2:\n"
    "the zero-revolution solution first, then for each number of revolutions up to\n"
    "max_revs that the time of flight allows its two solutions, the left branch before\n"
    "the right (the one of the smaller semi-major axis first). The list is whole or\n"
    "refused: a time of flight beyond the solver's reach for any arc asked for (too\n"
    "short for the doubles, or so long that neighbouring doubles no longer resolve\n"
    "an arc) raises ValueError naming the reach.\n"
    "Each position must be between 1e-150 and 1e+150 long.";

bool exec_module(PyObject *m) {
    if (!kvtk::prepare_long_work() || !zured::import_vector3(vector3)) return false;
    vtab.solution_count = &solution_count;
    type.tp_name = "korvane.zured.lambert_pykep.LambertProblem";
    type.tp_basicsize = sizeof(LambertProblemObject);
    type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC;
    type.tp_doc = kDoc;
    type.tp_new = tp_new;
    type.tp_init = kvtk::init_ignoring_arguments;  // solved when made; a subclass's __init__ may pass anything on
    type.tp_dealloc = dealloc;
    type.tp_traverse = traverse;
    type.tp_clear = clear;
    type.tp_getset = getset;
    kvtk::Signature sig;  // every one required, by position or keyword
    for (const char *name : {"r1", "r2", "tof", "mu", "prograde", "max_revs"}) sig.add(name);
    if (!kvtk::ready_type(&type, sig) || !kvtk::publish_vtable(&type, &vtab)) return false;
    kvtk::set_construct<&make>(type);
    if (PyModule_AddObject(m, "LambertProblem", kvtk::new_ref(reinterpret_cast<PyObject *>(&type))) < 0) return false;
    return PyModule_AddFunctions(m, functions.data()) == 0;
}

} // namespace

KVTK_MODULE(lambert_pykep, "korvane.zured", exec_module)
