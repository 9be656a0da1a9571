// korvane.data.number_array: NumberArray(count), `count` zero-filled C ints
// behind a method table, read and written as a sequence of ints.
#include "korvane/data/number_array.hpp"
#include "kvtk/callargs.hpp"
#include "kvtk/module.hpp"
#include "kvtk/pickle.hpp"
#include "kvtk/typeimport.hpp"

namespace {

using Object = NumberArrayObject;

// Blank until exec_module fills it; the module publishes it only after ready_type succeeds.
PyTypeObject type = kvtk::blank_type();
// One table shared by every NumberArray; exec_module sets to_ptr before the type is readied, so no
// instance ever sees it empty.
NumberArrayVTab vtab{};

Object *self_of(PyObject *o) { return reinterpret_cast<Object *>(o); }

// Returns view.data as is. For a count of 0, storage_when_empty still yields an address, but
// nothing may be read through it.
int32_t *to_ptr(Object *self) { return reinterpret_cast<int32_t *>(self->view.data); }

PyObject *tp_new(PyTypeObject *t, PyObject *args, PyObject *kwds) {
    // Interned once, on the first construction, and reused by every later call.
    static PyObject *names[] = {PyUnicode_InternFromString("count")};
    PyObject *count_arg;
    int32_t count;
    // count is parsed and then converted to int32; either failure returns with the exception
    // already set.
    if (!kvtk::parse_tuple_dict("__init__", args, kwds, names, 1, &count_arg) || !kvtk::to_c(count_arg, &count))
        return nullptr;
    kvtk::Ref o(kvtk::new_instance(t));
    if (!o) return nullptr;
    Object *self = self_of(o.get());
    // If either step fails, o still owns the new instance, so returning nullptr drops it.
    // release() hands ownership to the caller only on success.
    if (!kvtk::init_counted(self, &vtab) || !kvtk::give_storage<int32_t>(self, count)) return nullptr;
    return o.release();
}

// Drops the storage reference and then the view over it before freeing the object itself.
void dealloc(PyObject *o) {
    Object *self = self_of(o);
    Py_CLEAR(self->storage);
    kvtk::release(self->view);
    Py_TYPE(o)->tp_free(o);
}

Py_ssize_t length(PyObject *o) { return NumberArray_count(self_of(o)); }

int32_t *element(PyObject *o, Py_ssize_t i) {
    // Python's sequence protocol adds the length to a negative index before calling here. With 3
    // ints, a[-1] arrives as 2, while a[-4] arrives as -1 and a[3] as 3, and both raise.
    if (i < 0 || i >= length(o)) {
        PyErr_SetString(PyExc_IndexError, "NumberArray index out of range");
        return nullptr;
    }
    return to_ptr(self_of(o)) + i;
}

PyObject *item(PyObject *o, Py_ssize_t i) {
    int32_t *p = element(o, i);
    return p ? PyLong_FromLong(*p) : nullptr;
}

int ass_item(PyObject *o, Py_ssize_t i, PyObject *value) {
    // A null value means del a[i].
    if (!value) {
        PyErr_SetString(PyExc_TypeError, "NumberArray elements cannot be deleted");
        return -1;
    }
    int32_t v;
    // The value is converted before the index is checked, so a bad value raises its own error even
    // for an index out of range.
    if (!kvtk::to_c(value, &v)) return -1;
    int32_t *p = element(o, i);
    if (!p) return -1;
    *p = v;
    return 0;
}

PyObject *repr(PyObject *o) {
    // PySequence_List reads items through sq_item until IndexError, giving for example
    // NumberArray([0, 0]) for a new array of two.
    kvtk::Ref items(PySequence_List(o));
    return items ? PyUnicode_FromFormat("NumberArray(%R)", items.get()) : nullptr;
}

PySequenceMethods sequence = [] {
    PySequenceMethods s{};
    s.sq_length = length;
    s.sq_item = item;
    s.sq_ass_item = ass_item;
    return s;
}();

// Pickling is refused through both __reduce__ and __setstate__.
PyMethodDef methods[] = {kvtk::refusing_reduce_def(), kvtk::refusing_setstate_def(), {nullptr, nullptr, 0, nullptr}};

bool exec_module(PyObject *m) {
    // The view support must be ready before any instance can be given storage.
    if (!kvtk::ready_views()) return false;
    vtab.to_ptr = &to_ptr;
    type.tp_name = "korvane.data.number_array.NumberArray";
    type.tp_doc = "NumberArray(count)\n\n"
                  "An array of `count` C ints, zero when made, that the library fills or reads in\n"
                  "one call; indexing, assignment, len() and iteration give its values.";
    type.tp_basicsize = sizeof(Object);
    type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
    type.tp_new = tp_new;
    // tp_new already consumed count, so __init__ accepts the same arguments and does nothing with
    // them.
    type.tp_init = kvtk::init_ignoring_arguments;
    type.tp_dealloc = dealloc;
    type.tp_repr = repr;
    type.tp_as_sequence = &sequence;
    type.tp_methods = methods;
    // Each step runs only if the one before it succeeded. PyModule_AddObject steals a reference
    // only on success, which new_ref supplies.
    return kvtk::ready_type(&type, kvtk::Signature().add("count")) && kvtk::publish_vtable(&type, &vtab) &&
           PyModule_AddObject(m, "NumberArray", kvtk::new_ref((PyObject *)&type)) == 0;
}

} // namespace

KVTK_MODULE(number_array, "korvane.data", exec_module)
