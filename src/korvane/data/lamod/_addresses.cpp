// korvane.data.lamod._addresses: the addresses the look-angle service hands
// the library for each record, taken exactly as the service takes them (the
// classes imported with their sizes and tables, the headers' accessors and
// the published slots), for tests and benchmarks.
#include "joint_view_settings.hpp"
#include "lookangle_record.hpp"
#include "orbit_sensor_view.hpp"
#include "pass_event_table.hpp"
#include "kvtk/args.hpp"
#include "kvtk/module.hpp"
#include "kvtk/typeimport.hpp"
#include <initializer_list>

namespace {

// Classes imported in exec_module and kept for the module's life. Each function below accepts only
// an instance of one of them.
PyTypeObject *look_type, *view_type, *options_type, *passes_type, *pass_type;  // owned
// Method tables filled by import_class. The slot calls below go through these module-level tables,
// not through each object's vtab field.
LamodLookVTab *look_vtab;
OrbSenViewDataVTab *view_vtab;
ConcurrentViewOptionsVTab *options_vtab;
RiseCulmSetListVTab *passes_vtab;

// The addresses as a tuple of ints.
PyObject *addresses(std::initializer_list<const void *> ps) {
    // If PyTuple_New fails, t is empty and the first pass of the loop returns nullptr with that
    // error. With no addresses the loop never runs and t is returned as it is.
    kvtk::Ref t(PyTuple_New((Py_ssize_t)ps.size()));
    Py_ssize_t i = 0;
    for (const void *p : ps) {
        // Each address becomes a Python int. If one conversion fails, returning drops t's Ref and
        // with it the partly filled tuple.
        PyObject *x = t ? PyLong_FromVoidPtr(const_cast<void *>(p)) : nullptr;
        if (!x) return nullptr;
        PyTuple_SET_ITEM(t.get(), i++, x);
    }
    // Hands the tuple's reference to the caller.
    return t.release();
}

// Checks the call through kvtk::parse_one before args[0] is read, then checks that args[0] is an
// instance of t. Returns the argument cast to Object, or nullptr when either check fails.
template <class Object>
Object *argument(PyObject *const *args, Py_ssize_t nargs, PyObject *kw, const char *fname, PyTypeObject *t,
                 const char *argname) {
    if (!kvtk::parse_one(fname, nargs, kw) || !kvtk::check_instance(args[0], t, argname, false)) return nullptr;
    return reinterpret_cast<Object *>(args[0]);
}

// (look_code, look values, sensor state, satellite state)
PyObject *look(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kw) {
    auto *r = argument<LamodLookObject>(args, nargs, kw, "look", look_type, "lookangle_record");
    if (!r) return nullptr;
    // The sensor accessor refuses a None state with TypeError and gives no address.
    double *sen = LamodLook_sen_elts(r);
    // The satellite state is asked for only if the sensor's succeeded, so a failure leaves one
    // error. The return on null covers both cases.
    double *sat = sen ? LamodLook_sat_elts(r) : nullptr;
    if (!sat) return nullptr;
    // The order in which the service hands these to the library: look code, six look values,
    // sensor state, satellite state.
    return addresses({LamodLook_look_code(r), look_vtab->to_ptr(r), sen, sat});
}

// (sun vector, moon vector, angles, boresight1, boresight2, off-boresight angles)
PyObject *view_data(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kw) {
    auto *r = argument<OrbSenViewDataObject>(args, nargs, kw, "view_data", view_type, "orbit_sensor_view");
    if (!r) return nullptr;
    double *sun = OrbSenViewData_sun_uv(r);
    // As in look, the moon vector is fetched only after the sun vector succeeded, and one null
    // check covers both.
    double *moon = sun ? OrbSenViewData_moon_uv(r) : nullptr;
    if (!moon) return nullptr;
    // Six addresses: the angles and off-boresight angles come from view_vtab's slots, the other
    // four from the header accessors.
    return addresses({sun, moon, view_vtab->angles_to_ptr(r), OrbSenViewData_boresight1(r),
                      OrbSenViewData_boresight2(r), view_vtab->off_boresight_to_ptr(r)});
}

// (view option, sensors)
PyObject *view_options(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kw) {
    auto *r = argument<ConcurrentViewOptionsObject>(args, nargs, kw, "view_options", options_type,
                                                    "joint_view_settings");
    if (!r) return nullptr;
    // The view option's own address first, then slot 0's address of the first of the three sensor
    // numbers.
    return addresses({ConcurrentViewOptions_view_option(r), options_vtab->to_ptr(r)});
}

// (rows, row count): no address for a list without rows
PyObject *passes(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kw) {
    auto *r = argument<RiseCulmSetListObject>(args, nargs, kw, "passes", passes_type, "rcsTimeArr");
    if (!r) return nullptr;
    // For a list without rows, to_ptr gives no address and sets the error, so no tuple is built.
    double *rows = passes_vtab->to_ptr(r);
    if (!rows) return nullptr;
    // N passes the new int into the tuple without another reference. n formats the Py_ssize_t row
    // count from RiseCulmSetList_count.
    return Py_BuildValue("(Nn)", PyLong_FromVoidPtr(rows), RiseCulmSetList_count(r));
}

// Slot 1 of the pass list, as the service calls it after the library wrote the rows.
PyObject *build_passes(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kw) {
    auto *r = argument<RiseCulmSetListObject>(args, nargs, kw, "build_passes", passes_type, "rcsTimeArr");
    // Calls slot 1 directly and returns its result unchanged, as the service does once the library
    // has written the rows.
    return r ? passes_vtab->_build_rise_culm_set_times(r) : nullptr;
}

// Casts each fastcall function through void (*)(void) to the PyCFunction type that PyMethodDef
// stores. The METH_FASTCALL | METH_KEYWORDS flags tell Python the real signature.
#define FN(name, doc) \
    {#name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(&name)), METH_FASTCALL | METH_KEYWORDS, doc}

// The module's functions. The all-null entry ends the table.
PyMethodDef functions[] = {
    FN(look, "look(record): addresses of a LamodLook's look_code, look values, sensor and satellite states."),
    FN(view_data, "view_data(record): addresses of an OrbSenViewData's sun and moon vectors, angles, two\n"
                  "boresight fields and off-boresight angles."),
    FN(view_options, "view_options(record): addresses of a ConcurrentViewOptions' view option and sensors."),
    FN(passes, "passes(record): address of a RiseCulmSetList's rows and their count."),
    FN(build_passes, "build_passes(record): the pass list's build slot."),
    {nullptr, nullptr, 0, nullptr},
};

// Imports in a chain: each class is imported only if the one before it succeeded, so the first
// failure leaves every later pointer null.
bool exec_module(PyObject *m) {
    // import_class is given the object size these headers expect, and it fills look_vtab with the
    // class's method table.
    look_type = kvtk::import_class("korvane.data.lamod.lookangle_record", "LamodLook", sizeof(LamodLookObject),
                                   &look_vtab);
    view_type = look_type ? kvtk::import_class("korvane.data.lamod.orbit_sensor_view", "OrbSenViewData",
                                               sizeof(OrbSenViewDataObject), &view_vtab)
                          : nullptr;
    options_type = view_type ? kvtk::import_class("korvane.data.lamod.joint_view_settings", "ConcurrentViewOptions",
                                                  sizeof(ConcurrentViewOptionsObject), &options_vtab)
                             : nullptr;
    passes_type = options_type ? kvtk::import_class("korvane.data.lamod.pass_event_table", "RiseCulmSetList",
                                                    sizeof(RiseCulmSetListObject), &passes_vtab)
                               : nullptr;
    // RiseCulmSetTime is imported as a type with its size only, with no method table.
    pass_type = passes_type ? kvtk::import_type("korvane.data.lamod.pass_event_table", "RiseCulmSetTime",
                                                sizeof(RiseCulmSetTimeObject))
                            : nullptr;
    // The functions are added only once all five classes are in place. A failure in
    // PyModule_AddFunctions also makes setup return false.
    return pass_type && PyModule_AddFunctions(m, functions) == 0;
}

} // namespace

// Registers exec_module as the setup step of _addresses in korvane.data.lamod.
KVTK_MODULE(_addresses, "korvane.data.lamod", exec_module)
