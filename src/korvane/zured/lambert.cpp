// korvane.zured.lambert: zero-revolution Lambert solutions around the Earth,
// published as C functions (lambert_omfes, lambert_u, lambert_battin) for
// compiled callers.
#include "korvane/zured/lambert.hpp"
#include "korvane/zured/_lambert_solver.hpp"
#include "korvane/zured/_recording.hpp"
#include "korvane/zured/_vectors.hpp"
#include "kvtk/convert.hpp"
#include "kvtk/module.hpp"
#include "kvtk/typeimport.hpp"
#include <vector>

using kvtk::Ref;

namespace {

// Every solve in this module uses this value, so r1 and r2 in km and tof in seconds give
// velocities in km/s.
constexpr double kEarthMu = 398600.4418;  // km^3/s^2

// Filled by exec_module's import; check_instance and new_vector depend on it, so the exported
// functions work only after the module has run.
zured::Vector3Class vector3;

zured::Recording recording;
PyObject *forced_omfes = nullptr;  // owned: what the next lambert_omfes returns, or null

// Solves with zero revolutions and returns s[0], which is the zero-revolution arc. A solver error
// becomes ValueError, with the text from explain given the same inputs.
PyObject *zero_revolution(Vector3Object *r1, Vector3Object *r2, double tof, int prograde) {
    PyObject *a = reinterpret_cast<PyObject *>(r1), *b = reinterpret_cast<PyObject *>(r2);
    if (!kvtk::check_instance(a, vector3.type, "r1", false) ||
        !kvtk::check_instance(b, vector3.type, "r2", false))
        return nullptr;
    std::vector<lambert::Solution> s;
    const lambert::Vec p1 = zured::components(a), p2 = zured::components(b);
    lambert::Error e = lambert::solve(p1, p2, tof, kEarthMu, prograde != 0, 0, s);
    if (e != lambert::Error::none) {
        PyErr_SetString(PyExc_ValueError, lambert::explain(e, p1, p2, tof, kEarthMu, prograde != 0, 0).text);
        return nullptr;
    }
    Ref v1(zured::new_vector(vector3, s[0].v1));
    // v2 is made only if v1 succeeded. PyTuple_Pack takes its own references, and the Refs drop
    // theirs.
    Ref v2(v1 ? zured::new_vector(vector3, s[0].v2) : nullptr);
    return v2 ? PyTuple_Pack(2, v1.get(), v2.get()) : nullptr;
}

PyObject *lambert_omfes(Vector3Object *r1, Vector3Object *r2, double tof, int prograde) {
    // tof and prograde are boxed only while recording, so the usual path allocates nothing extra.
    if (KV_UNLIKELY(recording.calls)) {
        Ref t(PyFloat_FromDouble(tof)), p(PyLong_FromLong(prograde));
        if (!t || !p ||
            !recording.record({reinterpret_cast<PyObject *>(r1), reinterpret_cast<PyObject *>(r2), t.get(), p.get()}))
            return nullptr;
    }
    // Recording runs first, so forced calls are still recorded. The forced reference goes to the
    // caller and the slot is cleared, so only this one call is affected.
    if (KV_UNLIKELY(forced_omfes)) {
        PyObject *r = forced_omfes;
        forced_omfes = nullptr;
        return r;
    }
    return zero_revolution(r1, r2, tof, prograde);
}

PyObject *lambert_u(Vector3Object *r1, Vector3Object *r2, double tof, int prograde, int skip_dispatch) {
    if (KV_UNLIKELY(recording.calls)) {
        Ref t(PyFloat_FromDouble(tof)), p(PyLong_FromLong(prograde)), f(PyLong_FromLong(skip_dispatch));
        if (!t || !p || !f ||
            !recording.record(
                {reinterpret_cast<PyObject *>(r1), reinterpret_cast<PyObject *>(r2), t.get(), p.get(), f.get()}))
            return nullptr;
    }
    // skip_dispatch is recorded but takes no part in the solve.
    return zero_revolution(r1, r2, tof, prograde);
}

// The universal-variable solution serves both names.
constexpr lambert_api::OmfesFn omfes_fn = &lambert_omfes;
constexpr lambert_api::UFn u_fn = &lambert_u;
// Both published names point to the same function.
constexpr lambert_api::UFn battin_fn = &lambert_u;

// _force_next_omfes(result): the next lambert_omfes returns `result` instead of solving.
PyObject *force_next_omfes(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kw) {
    if (!kvtk::parse_one("_force_next_omfes", nargs, kw)) return nullptr;
    kvtk::remember(forced_omfes, args[0]);
    Py_RETURN_NONE;
}

// Kept at namespace scope because the function objects that PyModule_AddFunctions makes point into
// this table for as long as the module lives.
auto functions = zured::RecordingFunctions<recording>::table("_force_next_omfes", &force_next_omfes);

bool exec_module(PyObject *m) {
    // Must come before the exports, since every exported function checks and builds Vector3
    // through this class.
    if (!zured::import_vector3(vector3)) return false;
    return kvtk::export_function(m, "lambert_omfes", omfes_fn, lambert_api::kOmfesSig) &&
           kvtk::export_function(m, "lambert_u", u_fn, lambert_api::kUSig) &&
           kvtk::export_function(m, "lambert_battin", battin_fn, lambert_api::kBattinSig) &&
           PyModule_AddFunctions(m, functions.data()) == 0;
}

} // namespace

KVTK_MODULE(lambert, "korvane.zured", exec_module)
