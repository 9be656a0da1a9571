// korvane.data.keys.base_key: _ZuredKey, the base of every library key.  It
// holds the error state each key carries and add_error, which records a
// failure on the key with the caller's trace and the library's last message.
#include "_key_class.hpp"
#include "kvtk/anyarg.hpp"
#include "kvtk/construct.hpp"

using kvtk::Ref;

namespace {

using Self = _ZuredKeyObject;

constexpr const char *kClass = "korvane.data.keys.base_key._ZuredKey";
PyObject *g_module = nullptr;  // owned
PyTypeObject KeyType = kvtk::blank_type();
_ZuredKeyVTab vtab{};

// `name` from this module's namespace, else the built-ins, at the time of
// use: callers (and tests) may rebind it.
PyObject *lookup(const char *name) {
    Ref key(PyUnicode_InternFromString(name));
    if (!key) return nullptr;
    PyObject *v = PyDict_GetItemWithError(PyModule_GetDict(g_module), key.get());
    if (!v && !PyErr_Occurred()) v = PyDict_GetItemWithError(PyEval_GetBuiltins(), key.get());
    if (!v) {
        if (!PyErr_Occurred()) PyErr_Format(PyExc_NameError, "name '%U' is not defined", key.get());
        return nullptr;
    }
    return kvtk::new_ref(v);
}

// The key's error list, made on first use (borrowed; None once the collector
// cleared the key).  A key becomes visible to the collector only once it
// holds the list: until then it refers to nothing.
PyObject *errors_of(Self *self) {
    if (KV_LIKELY(self->errors)) return self->errors;
    self->errors = PyList_New(0);
    if (!self->errors) return nullptr;
    PyObject *o = reinterpret_cast<PyObject *>(self);
    if (!PyObject_GC_IsTracked(o)) PyObject_GC_Track(o);
    return self->errors;
}

PyObject *add_error(Self *self, kvtk::AnyObject error_value) {
    self->has_errors = 1;
    Ref error_class(lookup("ZuredError"));
    Ref trace_fn(error_class ? PyObject_GetAttrString(error_class.get(), "get_caller_trace") : nullptr);
    Ref depth(trace_fn ? PyLong_FromLong(4) : nullptr);
    Ref trace(depth ? PyObject_CallOneArg(trace_fn.get(), depth.get()) : nullptr);
    if (!trace) return nullptr;
    Ref main_class(lookup("DllMainService"));
    Ref main(main_class ? PyObject_CallNoArgs(main_class.get()) : nullptr);
    Ref message(main ? PyObject_CallMethodNoArgs(main.get(), KV_STR("GetLastErrMsg")) : nullptr);
    if (!message) return nullptr;
    PyObject *args[] = {error_value.obj, trace.get(), message.get()};
    Ref record(PyObject_Vectorcall(error_class.get(), args, 3, nullptr));
    if (!record) return nullptr;
    PyObject *errors = errors_of(self);
    if (!errors) return nullptr;
    if (KV_LIKELY(PyList_CheckExact(errors))) {
        if (PyList_Append(errors, record.get()) < 0) return nullptr;
    } else {
        Ref r(PyObject_CallMethodOneArg(errors, KV_STR("append"), record.get()));
        if (!r) return nullptr;
    }
    Py_RETURN_NONE;
}

using AddError = kvtk::Method<&add_error>;

PyObject *add_error_slot(Self *self, PyObject *error_value) { return AddError::slot(self, {error_value}); }

PyObject *key_new(PyTypeObject *t, PyObject *, PyObject *) {
    PyObject *o = kvtk::new_instance(t);
    if (!o) return nullptr;
    reinterpret_cast<Self *>(o)->vtab = &vtab;
    // A subclass defined in Python may hold references of its own: it stays tracked.
    if (!(t->tp_flags & Py_TPFLAGS_HEAPTYPE)) PyObject_GC_UnTrack(o);
    return o;
}

// The class called itself: the same key, its arguments ignored as the
// initialiser ignores them.
PyObject *key_make(PyTypeObject *t, PyObject *const *, Py_ssize_t, PyObject *) {
    PyObject *o = kvtk::allocate_untracked<Self>(t);
    if (o) reinterpret_cast<Self *>(o)->vtab = &vtab;
    return o;
}

int key_traverse(PyObject *o, visitproc visit, void *arg) {
    Py_VISIT(reinterpret_cast<Self *>(o)->errors);
    return 0;
}

int key_clear(PyObject *o) {
    Py_XSETREF(reinterpret_cast<Self *>(o)->errors, kvtk::new_ref(Py_None));
    return 0;
}

void key_dealloc(PyObject *o) {
    PyObject_GC_UnTrack(o);
    Py_CLEAR(reinterpret_cast<Self *>(o)->errors);
    Py_TYPE(o)->tp_free(o);
}

PyObject *get_key(PyObject *, void *) { return PyLong_FromLong(-1); }

PyObject *get_errors(PyObject *o, void *) {
    PyObject *errors = errors_of(reinterpret_cast<Self *>(o));
    Py_XINCREF(errors);
    return errors;
}

PyGetSetDef getset[] = {
    {"key", get_key, nullptr, "The library key for this object int32 or int64", nullptr},
    {"errors", get_errors, nullptr, "A list of errors generated using this key", nullptr},
    {"is_loaded", korvane::get_flag<Self, &Self::is_loaded>, korvane::set_flag<Self, &Self::is_loaded>,
     "True if the key is loaded correctly into the library dlls", nullptr},
    {"has_errors", korvane::get_flag<Self, &Self::has_errors>, korvane::set_flag<Self, &Self::has_errors>,
     "True if errors were generated using this key", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyMethodDef methods[4] = {};

constexpr const char *kAddErrorDoc =
    DOC_HEAD("add_error", "Adds an error on the satellite key")
    DOC_PARAMS("error_value: object")
    DOC_ITEM("error_value", "object",
             "error_value is the object which was invalid resulting in the error needing to be recorded")
    DOC_RETURNS_NONE;

constexpr const char *kClassDoc =
    "A baseclass for library keys\n"
    "\n"
    "Available key types:\n"
    "    ObsKey: a loaded observation\n"
    "    SatKey: a loaded satellite\n"
    "    SenKey: a loaded sensor\n"
    "    SenSatKey: a sensor-satellite pair\n";

bool exec_module(PyObject *m) {
    kvtk::remember(g_module, m);
    if (!AddError::init("add_error", "(Self *self, kvtk::AnyObject error_value)", kClass)) return false;
    vtab.add_error = &add_error_slot;
    methods[0] = AddError::def(kAddErrorDoc);
    methods[1] = kvtk::refusing_reduce_def();
    methods[2] = kvtk::refusing_setstate_def();

    KeyType.tp_name = kClass;
    KeyType.tp_doc = kClassDoc;
    KeyType.tp_basicsize = sizeof(Self);
    KeyType.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC;
    KeyType.tp_new = key_new;
    KeyType.tp_init = kvtk::init_ignoring_arguments;
    KeyType.tp_dealloc = key_dealloc;
    KeyType.tp_traverse = key_traverse;
    KeyType.tp_clear = key_clear;
    KeyType.tp_methods = methods;
    KeyType.tp_getset = getset;
    if (!kvtk::ready_type(&KeyType, kvtk::Signature()) || !kvtk::publish_vtable(&KeyType, &vtab)) return false;
    kvtk::set_construct<key_make>(KeyType, true);  // a new key refers to nothing
    if (PyModule_AddObject(m, "_ZuredKey", kvtk::new_ref((PyObject *)&KeyType)) < 0) return false;

    // Bound here and looked up again at each add_error.
    Ref error_class(kvtk::import_from("korvane.data.zured_error", "ZuredError"));
    if (!error_class || PyModule_AddObject(m, "ZuredError", error_class.release()) < 0) return false;
    Ref main_class(kvtk::import_from("korvane.services.library_main_front", "DllMainService"));
    return main_class && PyModule_AddObject(m, "DllMainService", main_class.release()) == 0;
}

} // namespace

KVTK_MODULE(base_key, "korvane.data.keys", exec_module)
