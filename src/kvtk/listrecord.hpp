// List records: an object that owns a separately allocated, zero-filled block
// of values (or of rows of values), a typed view over it and a Python list of
// the objects built from it.  Its method table holds `to_ptr` (the address the
// library fills or reads) and a build method that appends one object per
// value or row, in order, without clearing the list first.
//
// The C interface, in the record's header:
//
//   struct SatKeyListObject;
//   struct SatKeyListVTab {                                  // slots in order
//       int64_t *(*to_ptr)(SatKeyListObject *self);
//       PyObject *(*_build_satellite_keys)(SatKeyListObject *self);
//   };
//   struct SatKeyListObject : kvtk::ListFields<SatKeyListVTab> {};
//
// The declaration, in its module (ListDefaults gives what may stay as it is):
//
//   struct Decl : kvtk::ListDefaults {
//       using Object = SatKeyListObject;
//       using VTab = SatKeyListVTab;
//       using Element = int64_t;                      // int32_t, int64_t or double
//       static constexpr const char *cls = "korvane.data.keys.satellite_key_table.SatKeyList";
//       static constexpr const char *doc = "...";
//       static constexpr const char *list_name = "satellite_keys", *list_doc = "...";
//       static constexpr auto to_ptr = &VTab::to_ptr;
//       static constexpr auto build = &VTab::_build_satellite_keys;
//       static PyObject *make(const kvtk::View &v, Py_ssize_t i);   // the object for value or row i
//   };
//   kvtk::ListRecord<Decl>::ready(module)
//
// The record's C struct says how it holds its numbers (counted.hpp):
// `row_width` 0 gives one dimension of single values, otherwise rows of that
// many values.  ListDefaults: `fixed_rows` 0 takes the row count from a
// required `size` argument (0 rows: no storage), otherwise every record has
// that many rows and construction ignores its arguments.
//
// A list of rows may name its row class instead of `make`:
//
//       using Row = RiseCulmSetTimeRow;   // a RowClass declaration (below)
//
// and the build then makes each row object directly from the row's values.
//
// Row classes: a few doubles made once from exactly that many values (by
// position or keyword, all converted before any is stored), read-only
// properties, no method table, no instance dictionary, no part in cyclic
// collection, no pickling (construction does work of its own):
//
//   struct RiseCulmSetTimeRow {
//       using Object = RiseCulmSetTimeObject;   // PyObject_HEAD, then the doubles
//       static constexpr const char *cls = "korvane.data.lamod.pass_event_table.RiseCulmSetTime";
//       static constexpr const char *doc = "...";
//       static constexpr kvtk::RowField fields[] = {   // constructor order
//           {"rise_tai", offsetof(Object, rise_tai), 0, "Rise time in DS1950 TAI"}, ...};
//   };
//   kvtk::RowClass<RiseCulmSetTimeRow>::ready(module)
#pragma once
#include "callargs.hpp"
#include "counted.hpp"
#include "pickle.hpp"
#include "typeimport.hpp"
#include "view.hpp"
#include <string>
#include <type_traits>

namespace kvtk {

struct RowField {
    const char *name;    // the property and the constructor's keyword
    Py_ssize_t offset;   // of the double in the object
    Py_ssize_t column;   // the value of a list row it is made from
    const char *doc;
};

template <class Decl>
struct RowClass {
    using Object = typename Decl::Object;
    static constexpr Py_ssize_t N = (Py_ssize_t)(sizeof(Decl::fields) / sizeof(Decl::fields[0]));
    static constexpr Py_ssize_t max_column() {
        Py_ssize_t m = 0;
        for (const RowField &f : Decl::fields) m = f.column > m ? f.column : m;
        return m;
    }

    static inline PyTypeObject type = blank_type();
    static inline PyObject *names[N] = {};  // interned keywords
    static inline PyGetSetDef getset[N + 1] = {};
    static inline PyMethodDef methods[3] = {};

    static double &at(PyObject *o, Py_ssize_t k) {
        return *reinterpret_cast<double *>(reinterpret_cast<char *>(o) + Decl::fields[k].offset);
    }

    // The values are converted in order, and stored only when all converted.
    static PyObject *tp_new(PyTypeObject *t, PyObject *args, PyObject *kwds) {
        PyObject *given[N];
        double values[N];
        if (!parse_tuple_dict("__init__", args, kwds, names, N, given)) return nullptr;
        for (Py_ssize_t k = 0; k < N; ++k)
            if (!to_c(given[k], &values[k])) return nullptr;
        PyObject *o = new_instance(t);
        if (!o) return nullptr;
        for (Py_ssize_t k = 0; k < N; ++k) at(o, k) = values[k];
        return o;
    }

    // A new object of the class itself holding row `i` of `rows`: the same
    // as calling the class with the row's values, without a call.
    static PyObject *make(const View &rows, Py_ssize_t i) {
        PyObject *o = type.tp_alloc(&type, 0);  // the class itself: nothing more to prepare
        if (!o) return nullptr;
        for (Py_ssize_t k = 0; k < N; ++k) at(o, k) = item<double>(rows, i, Decl::fields[k].column);
        return o;
    }

    static PyObject *get(PyObject *o, void *k) { return PyFloat_FromDouble(at(o, (Py_ssize_t)(intptr_t)k)); }

    static bool ready(PyObject *m) {
        for (Py_ssize_t k = 0; k < N; ++k) {
            names[k] = PyUnicode_InternFromString(Decl::fields[k].name);
            if (!names[k]) return false;
            getset[k] = {Decl::fields[k].name, get, nullptr, Decl::fields[k].doc, (void *)(intptr_t)k};
        }
        methods[0] = refusing_reduce_def();
        methods[1] = refusing_setstate_def();
        type.tp_name = Decl::cls;
        type.tp_doc = Decl::doc;
        type.tp_basicsize = sizeof(Object);
        type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
        type.tp_new = tp_new;
        type.tp_init = init_ignoring_arguments;
        type.tp_getset = getset;
        type.tp_methods = methods;
        Signature sig;  // every value, by position or keyword
        for (PyObject *n : names) sig.add(n);
        if (!ready_type(&type, sig)) return false;
        const char *short_name = std::strrchr(Decl::cls, '.') + 1;
        return PyModule_AddObject(m, short_name, new_ref((PyObject *)&type)) == 0;
    }
};

template <class D, class = void> struct HasRow : std::false_type {};
template <class D> struct HasRow<D, std::void_t<typename D::Row>> : std::true_type {};

template <class VTab>
struct ListFields {
    PyObject_HEAD
    VTab *vtab;
    PyObject *storage;  // the storage object, None without storage
    View view;          // over the storage; unset without storage
    PyObject *items;    // the list of built objects
    static constexpr Py_ssize_t row_width = 0;  // a list of rows says how many values make one
    static constexpr bool storage_when_empty = false;
};

// The number of values (rows) a list record holds: 0 without storage.
template <class VTab>
inline Py_ssize_t list_count(const ListFields<VTab> *list) {
    return extent(list->view, 0);
}

struct ListDefaults {
    static constexpr Py_ssize_t fixed_rows = 0;
    static constexpr const char *size_name = "size";
};

template <class Decl>
struct ListRecord {
    using Object = typename Decl::Object;
    using VTab = typename Decl::VTab;
    using T = typename Decl::Element;

    static inline PyTypeObject type = blank_type();
    static inline VTab vtab{};

    static Object *self_of(PyObject *o) { return reinterpret_cast<Object *>(o); }

    static PyObject *make(const View &rows, Py_ssize_t i) {
        if constexpr (HasRow<Decl>::value) {
            static_assert(Object::row_width > RowClass<typename Decl::Row>::max_column(), "row values lie inside a row");
            return RowClass<typename Decl::Row>::make(rows, i);
        } else {
            return Decl::make(rows, i);
        }
    }

    // Slot: address of value 0, or AttributeError without storage.
    static T *to_ptr(Object *self) { return first<T>(self->view); }

    // Slot: appends one object per value or row, in order.  The row count is
    // read once; the storage and the list are held across the loop, since
    // building an object may run Python code.  Objects appended before a
    // failure stay in the list.
    static PyObject *build(Object *self) {
        if (!is_set(self->view)) return unset_error();
        View rows = self->view;
        Ref keep(new_ref(rows.owner));
        Ref list(new_ref(self->items));
        if (!PyList_Check(list.get())) {
            PyErr_Format(PyExc_TypeError, "Expected %.16s, got %.200s", "list", Py_TYPE(list.get())->tp_name);
            return nullptr;
        }
        const Py_ssize_t n = rows.shape[0];
        for (Py_ssize_t i = 0; i < n; ++i) {
            Ref obj(make(rows, i));
            if (!obj || PyList_Append(list.get(), obj.get()) < 0) return nullptr;
        }
        Py_RETURN_NONE;
    }

    static PyObject *tp_new(PyTypeObject *t, PyObject *args, PyObject *kwds) {
        Py_ssize_t rows = Decl::fixed_rows;
        if constexpr (Decl::fixed_rows == 0) {
            static PyObject *names[] = {PyUnicode_InternFromString(Decl::size_name)};
            PyObject *size_arg;
            int32_t size;
            if (!parse_tuple_dict("__init__", args, kwds, names, 1, &size_arg) || !to_c(size_arg, &size))
                return nullptr;
            rows = size;
        }
        Ref o(new_instance(t));
        if (!o) return nullptr;
        Object *self = self_of(o.get());
        if (!init_counted(self, &vtab) || !give_storage<T>(self, rows)) return nullptr;
        return o.release();
    }

    static int traverse(PyObject *o, visitproc visit, void *arg) {
        Py_VISIT(self_of(o)->storage);
        Py_VISIT(self_of(o)->items);
        return 0;
    }

    // The view keeps its storage: what to_ptr handed out stays valid.
    static int clear(PyObject *o) {
        Py_XSETREF(self_of(o)->storage, new_ref(Py_None));
        Py_XSETREF(self_of(o)->items, new_ref(Py_None));
        return 0;
    }

    static void dealloc(PyObject *o) {
        PyObject_GC_UnTrack(o);
        Object *self = self_of(o);
        Py_CLEAR(self->storage);
        release(self->view);
        Py_CLEAR(self->items);
        Py_TYPE(o)->tp_free(o);
    }

    static PyObject *get_items(PyObject *o, void *) { return new_ref(self_of(o)->items); }

    static inline PyGetSetDef getset[2] = {};
    static inline PyMethodDef methods[3] = {};
    static inline std::string name;

    // Readies the class, publishes its method table and adds it to module `m`.
    static bool ready(PyObject *m) {
        if (!ready_views()) return false;
        vtab.*(Decl::to_ptr) = &to_ptr;
        vtab.*(Decl::build) = &build;
        getset[0] = {Decl::list_name, get_items, nullptr, Decl::list_doc, nullptr};
        methods[0] = refusing_reduce_def();
        methods[1] = refusing_setstate_def();
        name = Decl::cls;
        type.tp_name = name.c_str();
        type.tp_doc = Decl::doc;
        type.tp_basicsize = sizeof(Object);
        type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC;
        type.tp_new = tp_new;
        type.tp_init = init_ignoring_arguments;
        type.tp_dealloc = dealloc;
        type.tp_traverse = traverse;
        type.tp_clear = clear;
        type.tp_getset = getset;
        type.tp_methods = methods;
        Signature sig;  // the row count, unless every record has the same
        if constexpr (Decl::fixed_rows == 0) sig.add(Decl::size_name);
        if (!ready_type(&type, sig) || !publish_vtable(&type, &vtab)) return false;
        const char *short_name = std::strrchr(Decl::cls, '.') + 1;
        return PyModule_AddObject(m, short_name, new_ref((PyObject *)&type)) == 0;
    }
};

} // namespace kvtk
