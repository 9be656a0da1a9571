// Records whose numbers the library writes after it has said how many there
// are: key lists, pass lists, number arrays.  Such a record keeps its numbers
// in a separate zero-filled storage object behind a typed view:
//
//   struct ObsKeyListObject {            // kvtk::ListFields<VTab> gives these
//       PyObject_HEAD
//       ObsKeyListVTab *vtab;            // with a slot `to_ptr`: the address to fill
//       PyObject *storage;               // None without storage
//       kvtk::View view;
//       PyObject *items;                 // lists only: the objects built from the numbers
//       static constexpr Py_ssize_t row_width = 0;             // values per row; 0: single values
//       static constexpr bool storage_when_empty = false;      // a count of 0 still gets an address
//   };
//
// Its constructor (sized by an argument) and a service (sized by the
// library's count) make it by the same two steps: `init_counted` sets the
// fields of a record without storage, `give_storage` gives it storage for n
// values or rows.  A service goes through `counted_result`, which orders them
// so that the count is still true when the library fills:
//
//   1. the record, empty: its allocation may start a collection, and a
//      collection runs Python code (finalizers, gc.callbacks) and may let
//      another thread run, either of which can change what the library holds;
//   2. the library's count;
//   3. storage for that count from allocators that never start a collection
//      (the storage object is not a collected object; its block is calloc's),
//      and nothing released that could run a finalizer;
//   4. the library's fill.
// No Python code runs from 2 to 4, so the library writes exactly as many
// values as the storage holds.  Building objects from them comes after.
#pragma once
#include "view.hpp"
#include <type_traits>

namespace kvtk {

template <class O, class = void> struct HasItems : std::false_type {};
template <class O> struct HasItems<O, std::void_t<decltype(&O::items)>> : std::true_type {};

// The fields of a new record (zero from its allocation) as a record without
// storage has them.  Every field holds an object before the list of items is
// made, since making it may start a collection that visits the record.
template <class Object, class VTab>
inline bool init_counted(Object *self, VTab *vtab) {
    self->vtab = vtab;
    self->storage = new_ref(Py_None);
    if constexpr (HasItems<Object>::value) {
        self->items = new_ref(Py_None);
        PyObject *list = PyList_New(0);
        if (!list) return false;
        Py_SETREF(self->items, list);
    }
    return true;
}

// Zero-filled storage for `n` values (rows of Object::row_width values) of
// type T, the view over exactly n of them.  A negative n is refused with the
// view's own message; 0 gives no storage unless Object::storage_when_empty
// (then one unseen value or row, so that the library gets an address).
// Starts no collection and runs no Python code.
template <class T, class Object>
inline bool give_storage(Object *self, Py_ssize_t n) {
    if (n < 0) {
        PyErr_Format(PyExc_ValueError, "Invalid shape in axis %d: %zd.", 0, n);
        return false;
    }
    if (n == 0 && !Object::storage_when_empty) return true;
    const Py_ssize_t rows = n ? n : 1;
    PyObject *s = Object::row_width ? allocate(self->view, {rows, Object::row_width}, format_of<T>())
                                    : allocate(self->view, {rows}, format_of<T>());
    if (!s) return false;
    Py_SETREF(self->storage, s);  // None: releasing it runs nothing
    self->view.shape[0] = n;
    return true;
}

// A new record of the imported class C (C::type, C::vtab, C::of) holding as
// many values (rows) as `count(&n)` gives, zero-filled, which `fill(address)`
// then lets the library write; steps as above.  `count` and `fill` call the
// library and nothing else, and tell whether they could (false: an exception
// is set, which fails the result).  With a count of 0 and no storage, `fill`
// is not called.
template <class C, class Count, class Fill>
inline PyObject *counted_result(Count &&count, Fill &&fill) {
    using Object = typename C::Object;
    using T = std::remove_pointer_t<decltype(C::vtab->to_ptr(nullptr))>;
    if (!ready_views()) return nullptr;
    Ref o(C::type->tp_alloc(C::type, 0));
    if (!o) return nullptr;
    Object *self = C::of(o.get());
    if (!init_counted(self, C::vtab)) return nullptr;
    int32_t n = 0;
    if (!count(&n) || !give_storage<T>(self, n)) return nullptr;
    if (!is_set(self->view)) return o.release();
    T *address = self->vtab->to_ptr(self);
    if (!address || !fill(address)) return nullptr;
    return o.release();
}

} // namespace kvtk
