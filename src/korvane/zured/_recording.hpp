// What the solver modules give tests: a record of the arguments of every
// solver call, and a result forced on the next call.  Both are off until a
// test turns them on, and then cost a pointer test per call.
#pragma once
#include "kvtk/args.hpp"

#include <array>

namespace zured {

struct Recording {
    PyObject *calls = nullptr;  // owned list of argument tuples while recording, else null

    // Appends the call's arguments as received.  The list is held from the
    // start: making the tuple may run the collector, and with it Python code
    // that stops or restarts the recording.
    bool record(std::initializer_list<PyObject *> args) {
        if (KV_LIKELY(!calls)) return true;
        kvtk::Ref list = kvtk::Ref::borrow(calls);
        kvtk::Ref t(PyTuple_New((Py_ssize_t)args.size()));
        if (!t) return false;
        Py_ssize_t i = 0;
        for (PyObject *a : args) {
            if (!a) {
                if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "null argument to a solver");
                return false;
            }
            PyTuple_SET_ITEM(t.get(), i++, kvtk::new_ref(a));
        }
        return PyList_Append(list.get(), t.get()) == 0;
    }

    // _recorded_calls(): a new list of the tuples recorded since _reset_recording().
    PyObject *recorded(Py_ssize_t nargs, PyObject *kw) {
        if (!kvtk::parse_none("_recorded_calls", nargs, kw)) return nullptr;
        if (!calls) return PyList_New(0);
        kvtk::Ref list = kvtk::Ref::borrow(calls);  // the copy's allocation may run code that stops the recording
        return PyList_GetSlice(list.get(), 0, PyList_GET_SIZE(list.get()));
    }

    // _reset_recording(): forgets what was recorded and records from now on.
    PyObject *reset(Py_ssize_t nargs, PyObject *kw) {
        if (!kvtk::parse_none("_reset_recording", nargs, kw)) return nullptr;
        PyObject *fresh = PyList_New(0);
        if (!fresh) return nullptr;
        Py_XSETREF(calls, fresh);
        Py_RETURN_NONE;
    }

    // _stop_recording(): forgets what was recorded and records nothing more.
    PyObject *stop(Py_ssize_t nargs, PyObject *kw) {
        if (!kvtk::parse_none("_stop_recording", nargs, kw)) return nullptr;
        Py_CLEAR(calls);
        Py_RETURN_NONE;
    }
};

// The three module functions over a module's one Recording `R`.
template <Recording &R>
struct RecordingFunctions {
    using Function = PyObject *(*)(PyObject *, PyObject *const *, Py_ssize_t, PyObject *);

    static PyObject *recorded(PyObject *, PyObject *const *, Py_ssize_t n, PyObject *kw) { return R.recorded(n, kw); }
    static PyObject *reset(PyObject *, PyObject *const *, Py_ssize_t n, PyObject *kw) { return R.reset(n, kw); }
    static PyObject *stop(PyObject *, PyObject *const *, Py_ssize_t n, PyObject *kw) { return R.stop(n, kw); }

    static PyMethodDef def(const char *name, Function f) {
        return {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(f)), METH_FASTCALL | METH_KEYWORDS,
                nullptr};
    }
    static PyMethodDef recorded_def() { return def("_recorded_calls", &recorded); }
    static PyMethodDef reset_def() { return def("_reset_recording", &reset); }
    static PyMethodDef stop_def() { return def("_stop_recording", &stop); }

    // The module's function table: the three above, then `force`, its own
    // function that forces the next result.
    static std::array<PyMethodDef, 5> table(const char *force_name, Function force) {
        return {recorded_def(), reset_def(), stop_def(), def(force_name, force),
                PyMethodDef{nullptr, nullptr, 0, nullptr}};
    }
};

} // namespace zured
