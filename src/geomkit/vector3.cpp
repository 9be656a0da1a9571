// geomkit.vector3: the class Vector3, with its length and its difference,
// the latter also a C-level method that Python subclasses may override.
#include "geomkit/vector3.hpp"
#include "geomkit/components.hpp"
#include "kvtk/args.hpp"
#include "kvtk/module.hpp"
#include "kvtk/override.hpp"
#include <cmath>

namespace {

using C = geomkit::Components<Vector3Object, Vector3VTab, 3>;

// Filled by exec_module before the class is readied, so every override lookup in subtract_slot
// finds it set.
PyObject *subtract_name = nullptr;  // interned "subtract"
// One cache shared by every subtract_slot call on any instance.
kvtk::OverrideCache subtract_cache;

PyObject *subtract_body(Vector3Object *self, PyObject *other) {
    // Anything not accepted as a Vector3 raises TypeError naming the argument other, before any
    // allocation.
    if (!kvtk::check_instance(other, &C::type, "other", false)) return nullptr;
    auto *o = reinterpret_cast<Vector3Object *>(other);
    Vector3Object *r = C::make();
    if (!r) return nullptr;
    // Component by component: (1, 2, 3) minus (0.5, 0, 4) gives (0.5, 2, -1).
    for (int i = 0; i < 3; ++i) r->data[i] = self->data[i] - o->data[i];
    return reinterpret_cast<PyObject *>(r);
}

// The Python-visible method goes straight to the body; parse_one refuses any call but one argument
// before args[0] is read.
PyObject *subtract_entry(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kw) {
    if (!kvtk::parse_one("subtract", nargs, kw)) return nullptr;
    return subtract_body(reinterpret_cast<Vector3Object *>(self), args[0]);
}

// Through the method table: a Python subclass's `subtract` runs instead
// unless the caller skips the check; its result must be a Vector3 or None.
PyObject *subtract_slot(Vector3Object *self, PyObject *other, int skip_dispatch) {
    // C callers pass nonzero to reach the compiled body without the attribute lookup.
    if (!skip_dispatch) {
        PyObject *found = nullptr;
        // k is 1 when the instance's subtract resolves to something other than subtract_entry,
        // negative on error; otherwise the compiled body runs.
        int k = kvtk::find_override(reinterpret_cast<PyObject *>(self), subtract_name,
                                    reinterpret_cast<const void *>(&subtract_entry), subtract_cache, &found);
        if (k < 0) return nullptr;
        if (k == 1) {
            // Ref releases found after the call, on success or failure.
            kvtk::Ref f(found);
            kvtk::Ref r(PyObject_CallOneArg(f.get(), other));
            if (!r) return nullptr;
            // A Vector3 or None passes; any other result raises and is dropped by r.
            if (!kvtk::convertible(r.get(), &C::type, true)) return nullptr;
            return r.release();
        }
    }
    return subtract_body(self, other);
}

// Takes no arguments; (3, 4, 12) gives 13.
PyObject *magnitude(PyObject *self, PyObject *const *, Py_ssize_t nargs, PyObject *kw) {
    if (!kvtk::parse_none("magnitude", nargs, kw)) return nullptr;
    const double *v = reinterpret_cast<Vector3Object *>(self)->data;
    return PyFloat_FromDouble(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
}

// Each function is cast through void(*)(void) to PyCFunction; the fastcall and keyword flags tell
// Python its real signature.
PyMethodDef methods[] = {
    {"magnitude", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(&magnitude)),
     METH_FASTCALL | METH_KEYWORDS, "magnitude()\n\nThe Euclidean length of the vector."},
    {"subtract", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(&subtract_entry)),
     METH_FASTCALL | METH_KEYWORDS, "subtract(other)\n\nA new Vector3: this vector minus other."},
    {nullptr, nullptr, 0, nullptr},
};

bool exec_module(PyObject *m) {
    subtract_name = PyUnicode_InternFromString("subtract");
    if (!subtract_name) return false;
    // Set before C::exec readies and publishes the class, so the method table holds subtract from
    // the start.
    C::vtab.subtract = &subtract_slot;
    return C::exec(m, "geomkit.vector3.Vector3", "Vector3", {"x", "y", "z"},
                   "Vector3(x=0.0, y=0.0, z=0.0)\n\nA vector of three doubles.", methods);
}

} // namespace

KVTK_MODULE(vector3, "geomkit", exec_module)
