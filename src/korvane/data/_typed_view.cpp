// korvane.data._typed_view: the typed array view on its own, for tests and
// benchmarks.  `owned(shape, format)` gives a view over new owned storage;
// `Sample` is a record with three arrays of its own, each behind a view;
// `SampleRecord` an array record of three doubles that also shows its array
// through a view and holds one object (`other`, None at first).
#include "kvtk/arrayrecord.hpp"
#include "kvtk/callargs.hpp"
#include "kvtk/module.hpp"
#include "kvtk/view.hpp"

using kvtk::Ref;

namespace {

// The three arrays live inside the object itself, and sample_new points each View at one of them,
// so every view describes memory of this very instance.
struct SampleObject {
    PyObject_HEAD
    double d[6];
    int32_t i[3];
    int64_t q[2];
    kvtk::View d_view;
    kvtk::View i_view;
    kvtk::View q_view;
    // tp_weaklistoffset points here; sample_dealloc calls PyObject_ClearWeakRefs only when this is
    // non-null.
    PyObject *weakrefs;
};

PyTypeObject SampleType = kvtk::blank_type();

// Arguments are ignored here, and tp_init is init_ignoring_arguments. Each view is set over its
// array with that array's length (6, 3 and 2), so a view never covers more than its own array.
PyObject *sample_new(PyTypeObject *t, PyObject *, PyObject *) {
    PyObject *o = kvtk::new_instance(t);
    if (!o) return nullptr;
    auto *self = reinterpret_cast<SampleObject *>(o);
    kvtk::set_over(self->d_view, self->d, 6);
    kvtk::set_over(self->i_view, self->i, 3);
    kvtk::set_over(self->q_view, self->q, 2);
    return o;
}

void sample_dealloc(PyObject *o) {
    if (reinterpret_cast<SampleObject *>(o)->weakrefs) PyObject_ClearWeakRefs(o);
    Py_TYPE(o)->tp_free(o);
}

// The pointer-to-member picks which of the three views the getter shows, and the record is passed
// to view_object with it.
template <kvtk::View SampleObject::*Field>
PyObject *sample_view(PyObject *o, void *) {
    return kvtk::view_object(reinterpret_cast<SampleObject *>(o)->*Field, o);
}

// Takes no arguments. It returns the addresses of d, i and q as ints, which tests can set against
// what the views report; "N" hands each new int to the tuple.
PyObject *sample_addresses(PyObject *o, PyObject *const *, Py_ssize_t nargs, PyObject *kw) {
    if (!kvtk::parse_none("addresses", nargs, kw)) return nullptr;
    auto *self = reinterpret_cast<SampleObject *>(o);
    return Py_BuildValue("(NNN)", PyLong_FromVoidPtr(self->d), PyLong_FromVoidPtr(self->i),
                         PyLong_FromVoidPtr(self->q));
}

PyGetSetDef sample_getset[] = {
    {"d", sample_view<&SampleObject::d_view>, nullptr, "View over the record's six doubles.", nullptr},
    {"i", sample_view<&SampleObject::i_view>, nullptr, "View over the record's three int32 values.", nullptr},
    {"q", sample_view<&SampleObject::q_view>, nullptr, "View over the record's two int64 values.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyMethodDef sample_methods[] = {
    {"addresses", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(&sample_addresses)),
     METH_FASTCALL | METH_KEYWORDS, "The addresses of the double, int32 and int64 arrays."},
    {nullptr, nullptr, 0, nullptr},
};

// An int means one extent, and a tuple gives one or two: 5 gives ndim 1 and shape {5}, (2, 3)
// gives ndim 2, while () or (1, 2, 3) raise ValueError. The -1 check with PyErr_Occurred tells a
// real -1 from a failed conversion, which is OverflowError when the value is too large. Negative
// extents are not refused here.
bool shape_of(PyObject *o, Py_ssize_t shape[2], int *ndim) {
    if (!PyTuple_Check(o)) {
        *ndim = 1;
        shape[0] = PyNumber_AsSsize_t(o, PyExc_OverflowError);
        return !(shape[0] == -1 && PyErr_Occurred());
    }
    *ndim = (int)PyTuple_GET_SIZE(o);
    if (*ndim < 1 || *ndim > 2) {
        PyErr_Format(PyExc_ValueError, "a shape has one or two extents, not %d", *ndim);
        return false;
    }
    for (int d = 0; d < *ndim; ++d) {
        shape[d] = PyNumber_AsSsize_t(PyTuple_GET_ITEM(o, d), PyExc_OverflowError);
        if (shape[d] == -1 && PyErr_Occurred()) return false;
    }
    return true;
}

PyObject *owned(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kw) {
    static PyObject *names[] = {KV_STR("shape"), KV_STR("format")};
    PyObject *a[2];
    if (!kvtk::parse_several("owned", args, nargs, kw, names, 2, a)) return nullptr;
    Py_ssize_t shape[2];
    int ndim;
    if (!shape_of(a[0], shape, &ndim)) return nullptr;
    // A format passes only as a str of exactly one character from "iqd": "d" passes, "" fails on
    // f[0], "dd" fails on f[1]. A non-str gives a null f and so ValueError, and an error that
    // PyUnicode_AsUTF8 raised is kept rather than overwritten.
    const char *f = PyUnicode_Check(a[1]) ? PyUnicode_AsUTF8(a[1]) : nullptr;
    if (!f || f[0] == 0 || f[1] != 0 || !std::strchr("iqd", f[0])) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_ValueError, "format must be 'i', 'q' or 'd'");
        return nullptr;
    }
    kvtk::View v{};
    // The view object is made while v still describes the new storage, and release(v) comes only
    // after that. The Ref drops this function's reference to the storage when it returns.
    Ref storage(ndim == 1 ? kvtk::allocate(v, {shape[0]}, f[0]) : kvtk::allocate(v, {shape[0], shape[1]}, f[0]));
    if (!storage) return nullptr;
    PyObject *view = kvtk::view_object(v, nullptr);
    kvtk::release(v);
    return view;
}

PyMethodDef module_functions[] = {
    {"owned", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(&owned)), METH_FASTCALL | METH_KEYWORDS,
     "owned(shape, format): a view over new zero-filled storage of `shape` (an int, or a tuple of one or two\n"
     "ints) and element format 'i', 'q' or 'd'."},
    {nullptr, nullptr, 0, nullptr},
};

struct SampleRecordObject;
struct SampleRecordVTab {
    double *(*to_ptr)(SampleRecordObject *self);
};
// The vtab comes first, then the array of three, its view and the one held object, which
// SampleRecord names through its pointers to members.
struct SampleRecordObject {
    PyObject_HEAD
    SampleRecordVTab *vtab;
    double _sample_array[3];
    kvtk::View _sample_view;
    PyObject *other;
};

PyObject *get_other(PyObject *o, void *) { return kvtk::new_ref(reinterpret_cast<SampleRecordObject *>(o)->other); }

// Deleting is refused. Py_SETREF stores the new reference before it drops the old one.
int set_other(PyObject *o, PyObject *value, void *) {
    if (!value) return kvtk::refuse_delete();
    Py_SETREF(reinterpret_cast<SampleRecordObject *>(o)->other, kvtk::new_ref(value));
    return 0;
}

PyGetSetDef record_getset[] = {
    {"other", get_other, set_other, "Any object the record holds.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The declaration that ArrayRecord<SampleRecord>::ready reads: the array with its three elements,
// the view shown as "data", the held objects and the extra getset.
struct SampleRecord : kvtk::ArrayDefaults {
    using Object = SampleRecordObject;
    using VTab = SampleRecordVTab;
    static constexpr auto array = &Object::_sample_array;
    static constexpr const char *array_name = "_sample_array";
    static constexpr const char *cls = "korvane.data._typed_view.SampleRecord";
    static constexpr const char *title = "Sample array record";
    static constexpr const char *description = "Three doubles, each a property, all of them a view.";
    static constexpr kvtk::ArrayElement elements[] = {
        {"x", "X", "km", "X (x) units: km"},
        {"y", "Y", "km", "Y (y) units: km"},
        {"z", "Z", "km", "Z (z) units: km"},
    };
    static constexpr auto view = &Object::_sample_view;
    static constexpr const char *view_property = "data";
    static constexpr const char *view_doc = "The three doubles as a view.";
    static constexpr PyObject *Object::*objects[] = {&Object::other};
    // other starts as None, so get_other has a value to return from the first call on.
    static bool construct(Object *self) {
        self->other = kvtk::new_ref(Py_None);
        return true;
    }
    static inline PyGetSetDef *extra_getset = record_getset;
};

// ready_views runs before any type is readied. PyModule_AddObject steals a reference on success,
// which is why the static type is handed over through new_ref.
bool exec_module(PyObject *m) {
    if (!kvtk::ready_views()) return false;
    SampleType.tp_name = "korvane.data._typed_view.Sample";
    SampleType.tp_basicsize = sizeof(SampleObject);
    SampleType.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
    SampleType.tp_new = sample_new;
    SampleType.tp_init = kvtk::init_ignoring_arguments;
    SampleType.tp_dealloc = sample_dealloc;
    SampleType.tp_weaklistoffset = offsetof(SampleObject, weakrefs);
    SampleType.tp_getset = sample_getset;
    SampleType.tp_methods = sample_methods;
    SampleType.tp_doc = "A record with its own double[6], int32[3] and int64[2], each behind a typed view.";
    if (!kvtk::ready_type(&SampleType)) return false;
    if (PyModule_AddObject(m, "Sample", kvtk::new_ref((PyObject *)&SampleType)) < 0) return false;
    return kvtk::ArrayRecord<SampleRecord>::ready(m) && PyModule_AddFunctions(m, module_functions) == 0;
}

} // namespace

KVTK_MODULE(_typed_view, "korvane.data", exec_module)
