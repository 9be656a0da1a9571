// Typed array views: a fixed-shape, writable window onto a block of numbers
// in one or two dimensions, rows one after another; element formats "i"
// (int32), "q" (int64) and "d" (double).
//
//   View                 the C-level descriptor, a record's `_..._view` field
//   set_over(v, p, ...)  a view over a record's own array: it holds no reference
//                        to the record, so the record is freed by reference
//                        counting alone
//   allocate(v, shape)   new owned storage (zero-filled) and a view over it,
//                        holding the storage object
//   view_object(v, rec)  the Python object a property hands out: a new object
//                        per read that keeps its owner (record or storage) alive
//   at<T>(v, i[, j])     element address, bounds-checked ("axis" in the message)
//   item<T>(v, i[, j])   the element, unchecked, for loops whose bounds are known
//
// Each module readies its own copy of the two classes (ready_views()).
#pragma once
#include "convert.hpp"
#include "methodtype.hpp"
#include "pickle.hpp"
#include <cstdlib>
#include <initializer_list>

namespace kvtk {

template <class T> constexpr char format_of();
template <> constexpr char format_of<int32_t>() { return 'i'; }
template <> constexpr char format_of<int64_t>() { return 'q'; }
template <> constexpr char format_of<double>() { return 'd'; }

constexpr Py_ssize_t itemsize_of(char format) { return format == 'i' ? 4 : 8; }

struct View {
    char *data;        // element 0; null while the view is unset
    PyObject *owner;   // strong: the storage object, or in a handed-out view the record; null over a record's own array
    Py_ssize_t shape[2];
    Py_ssize_t strides[2];  // in bytes
    int ndim;          // 1 or 2
    char format;       // 'i', 'q' or 'd'
};

inline bool is_set(const View &v) { return v.data != nullptr; }

// The extent of `axis`, 0 for an unset view.
inline Py_ssize_t extent(const View &v, int axis) { return v.data && axis < v.ndim ? v.shape[axis] : 0; }

inline std::nullptr_t unset_error() {
    PyErr_SetString(PyExc_AttributeError, "Memoryview is not initialized");
    return nullptr;
}

// Counts a negative index once from the end; false with IndexError outside.
inline bool in_bounds(Py_ssize_t &i, Py_ssize_t n, int axis) {
    if (i < 0) i += n;
    if (KV_LIKELY(i >= 0 && i < n)) return true;
    PyErr_Format(PyExc_IndexError, "Out of bounds on buffer access (axis %d)", axis);
    return false;
}

template <class T> inline T *at(const View &v, Py_ssize_t i) {
    if (KV_UNLIKELY(!v.data)) return unset_error();
    if (!in_bounds(i, v.shape[0], 0)) return nullptr;
    return reinterpret_cast<T *>(v.data + i * v.strides[0]);
}

template <class T> inline T *at(const View &v, Py_ssize_t i, Py_ssize_t j) {
    if (KV_UNLIKELY(!v.data)) return unset_error();
    if (!in_bounds(i, v.shape[0], 0) || !in_bounds(j, v.shape[1], 1)) return nullptr;
    return reinterpret_cast<T *>(v.data + i * v.strides[0] + j * v.strides[1]);
}

template <class T> inline T &item(const View &v, Py_ssize_t i) {
    return *reinterpret_cast<T *>(v.data + i * v.strides[0]);
}

template <class T> inline T &item(const View &v, Py_ssize_t i, Py_ssize_t j) {
    return *reinterpret_cast<T *>(v.data + i * v.strides[0] + j * v.strides[1]);
}

// Address of element 0: what a record hands the library; never null.
template <class T> inline T *first(const View &v) {
    if (KV_UNLIKELY(!v.data)) return unset_error();
    return reinterpret_cast<T *>(v.data);
}

// A contiguous view over `p`: `n` values, or `rows` rows of `cols` values.
template <class T> inline void set_over(View &v, T *p, Py_ssize_t n) {
    v.data = reinterpret_cast<char *>(p);
    v.owner = nullptr;
    v.ndim = 1;
    v.format = format_of<T>();
    v.shape[0] = n;
    v.shape[1] = 0;
    v.strides[0] = sizeof(T);
    v.strides[1] = 0;
}

template <class T> inline void set_over(View &v, T *p, Py_ssize_t rows, Py_ssize_t cols) {
    set_over(v, p, rows);
    v.ndim = 2;
    v.shape[1] = cols;
    v.strides[0] = cols * (Py_ssize_t)sizeof(T);
    v.strides[1] = sizeof(T);
}

inline void release(View &v) {
    v.data = nullptr;
    Py_CLEAR(v.owner);
}

// -- conversions of one element -------------------------------------------------

inline PyObject *get_element(const char *p, char format) {
    switch (format) {
    case 'i': return PyLong_FromLong(*reinterpret_cast<const int32_t *>(p));
    case 'q': return PyLong_FromLongLong(*reinterpret_cast<const int64_t *>(p));
    default: return PyFloat_FromDouble(*reinterpret_cast<const double *>(p));
    }
}

// Converts `o` as a numeric field of the element's type; the element keeps
// its value on a failure.  `tmp` receives the converted bytes.
inline bool convert_element(PyObject *o, char format, char tmp[8]) {
    switch (format) {
    case 'i': return to_c(o, reinterpret_cast<int32_t *>(tmp));
    case 'q': return to_c(o, reinterpret_cast<int64_t *>(tmp));
    default: return to_c(o, reinterpret_cast<double *>(tmp));
    }
}

inline bool set_element(char *p, char format, PyObject *o) {
    alignas(8) char tmp[8];
    if (!convert_element(o, format, tmp)) return false;
    std::memcpy(p, tmp, (size_t)itemsize_of(format));
    return true;
}

// -- owned storage ----------------------------------------------------------------

// One zero-filled block, freed with the object.  It refers to nothing, so it
// takes no part in cyclic collection.  A small block lies in the object's own
// allocation, right after these fields (one allocation instead of two).
struct StorageObject {
    PyObject_HEAD
    char *data;
    Py_ssize_t nbytes;
};

// The largest block kept inside its object: the object stays one of the
// host's small allocations; larger blocks come from calloc, whose pages
// arrive zeroed.
constexpr Py_ssize_t kInlineStorage = 512 - (Py_ssize_t)sizeof(StorageObject);

inline char *inline_data(StorageObject *s) { return reinterpret_cast<char *>(s + 1); }

// Zero-fills the `n` bytes at `p` (a multiple of 4).  Fewer than 64 are
// stored here: some C libraries clear so few with one masked wide store,
// which stalls the processor's next access to those bytes.
inline void zero_fill(char *p, size_t n) {
    if (n >= 64) {
        std::memset(p, 0, n);
        return;
    }
    static constexpr char zeros[16] = {};
    if (n >= 16) std::memcpy(p, zeros, 16);
    if (n >= 32) std::memcpy(p + 16, zeros, 16);
    if (n >= 48) std::memcpy(p + 32, zeros, 16);
    size_t done = n & ~size_t(15);
    if (n & 8) {
        std::memcpy(p + done, zeros, 8);
        done += 8;
    }
    if (n & 4) std::memcpy(p + done, zeros, 4);
}

inline void storage_dealloc(PyObject *o) {
    auto *s = reinterpret_cast<StorageObject *>(o);
    if (s->data != inline_data(s)) std::free(s->data);
    Py_TYPE(o)->tp_free(o);
}

inline PyTypeObject StorageType = [] {
    PyTypeObject t = blank_type();
    t.tp_name = "korvane.typed_storage";
    t.tp_basicsize = sizeof(StorageObject);
    t.tp_dealloc = storage_dealloc;
    t.tp_flags = Py_TPFLAGS_DEFAULT;
    t.tp_doc = "A zero-filled block of numbers owned by a list record; its views give access to it.";
    return t;
}();

// New zero-filled storage of `shape` (one or two extents, each at least 1)
// and format; `v` becomes a view over all of it, holding the storage.
// Returns a new reference to the storage object for the record's own field.
inline PyObject *allocate(View &v, std::initializer_list<Py_ssize_t> shape, char format) {
    const Py_ssize_t itemsize = itemsize_of(format);
    Py_ssize_t count = 1;
    int axis = 0;
    for (Py_ssize_t e : shape) {
        if (e < 1) {
            PyErr_Format(PyExc_ValueError, "Invalid shape in axis %d: %zd.", axis, e);
            return nullptr;
        }
        if (count > PY_SSIZE_T_MAX / e) return PyErr_Format(PyExc_MemoryError, "unable to allocate array data.");
        count *= e;
        ++axis;
    }
    if (count > PY_SSIZE_T_MAX / itemsize) return PyErr_Format(PyExc_MemoryError, "unable to allocate array data.");
    const Py_ssize_t nbytes = count * itemsize;
    StorageObject *s;
    if (nbytes <= kInlineStorage) {
        // Neither allocator starts a collection.
        void *block = PyObject_Malloc(sizeof(StorageObject) + (size_t)nbytes);
        if (!block) return PyErr_NoMemory();
        s = reinterpret_cast<StorageObject *>(PyObject_Init(static_cast<PyObject *>(block), &StorageType));
        s->data = inline_data(s);
        zero_fill(s->data, (size_t)nbytes);
    } else {
        s = PyObject_New(StorageObject, &StorageType);
        if (!s) return nullptr;
        s->data = static_cast<char *>(std::calloc((size_t)count, (size_t)itemsize));
        if (!s->data) {
            s->data = inline_data(s);  // nothing to free
            Py_DECREF(s);
            return PyErr_Format(PyExc_MemoryError, "unable to allocate array data.");
        }
    }
    s->nbytes = nbytes;
    release(v);
    v.data = s->data;
    v.owner = new_ref(reinterpret_cast<PyObject *>(s));
    v.format = format;
    v.ndim = (int)shape.size();
    Py_ssize_t stride = itemsize;
    for (int d = v.ndim - 1; d >= 0; --d) {
        v.shape[d] = shape.begin()[d];
        v.strides[d] = stride;
        stride *= v.shape[d];
    }
    return reinterpret_cast<PyObject *>(s);
}

// -- the Python view object ---------------------------------------------------------

struct ViewObject {
    PyObject_HEAD
    View view;  // its owner is the record or storage object the data lies in
};

// A new view object over `v`'s data that keeps `v`'s owner alive, or, over
// a record's own array, the record.
inline PyObject *view_object(const View &v, PyObject *record);

namespace view_impl {

inline View &of(PyObject *o) { return reinterpret_cast<ViewObject *>(o)->view; }

inline Py_ssize_t count(const View &v) {
    Py_ssize_t n = 1;
    for (int d = 0; d < v.ndim; ++d) n *= v.shape[d];
    return n;
}

inline bool is_c_contiguous(const View &v) {
    Py_ssize_t want = itemsize_of(v.format);
    for (int d = v.ndim - 1; d >= 0; --d) {
        if (v.shape[d] == 0) return true;
        if (v.shape[d] != 1 && v.strides[d] != want) return false;
        want *= v.shape[d];
    }
    return true;
}

inline bool is_f_contiguous(const View &v) {
    Py_ssize_t want = itemsize_of(v.format);
    for (int d = 0; d < v.ndim; ++d) {
        if (v.shape[d] == 0) return true;
        if (v.shape[d] != 1 && v.strides[d] != want) return false;
        want *= v.shape[d];
    }
    return true;
}

// An index as the host takes one: an int or anything with __index__.
inline bool index_of(PyObject *key, Py_ssize_t *out) {
    *out = PyNumber_AsSsize_t(key, PyExc_IndexError);
    return !(*out == -1 && PyErr_Occurred());
}

// Resolves `key` against `v`: 0 with `*element` set when every dimension got
// an integer, 1 with `sub` set to a view over the same storage (sub.owner
// borrowed), -1 on error.
inline int resolve(const View &v, PyObject *key, View &sub, char **element) {
    PyObject *single[1] = {key};
    PyObject *const *keys = single;
    Py_ssize_t nkeys = 1;
    if (PyTuple_Check(key)) {
        keys = &PyTuple_GET_ITEM(key, 0);
        nkeys = PyTuple_GET_SIZE(key);
    }
    if (nkeys > v.ndim) {
        PyErr_Format(PyExc_IndexError, "too many indices for a view of %d dimension%s (%zd given)", v.ndim,
                     v.ndim == 1 ? "" : "s", nkeys);
        return -1;
    }
    char *p = v.data;
    int out = 0;
    sub.owner = v.owner;
    sub.format = v.format;
    for (int d = 0; d < v.ndim; ++d) {
        if (d < nkeys && !PySlice_Check(keys[d])) {
            if (!PyIndex_Check(keys[d])) {
                PyErr_Format(PyExc_TypeError, "view indices must be integers or slices, not %.200s",
                             Py_TYPE(keys[d])->tp_name);
                return -1;
            }
            Py_ssize_t i;
            if (!index_of(keys[d], &i) || !in_bounds(i, v.shape[d], d)) return -1;
            p += i * v.strides[d];
            continue;
        }
        Py_ssize_t start = 0, stop = v.shape[d], step = 1, len = v.shape[d];
        if (d < nkeys) {
            if (PySlice_Unpack(keys[d], &start, &stop, &step) < 0) return -1;
            len = PySlice_AdjustIndices(v.shape[d], &start, &stop, step);
        }
        p += start * v.strides[d];
        sub.shape[out] = len;
        sub.strides[out] = v.strides[d] * step;
        ++out;
    }
    if (out == 0) {
        *element = p;
        return 0;
    }
    sub.data = p;
    sub.ndim = out;
    if (out == 1) sub.shape[1] = sub.strides[1] = 0;
    return 1;
}

inline PyObject *subscript(PyObject *self, PyObject *key) {
    const View &v = of(self);
    if (KV_LIKELY(PyLong_CheckExact(key) && v.ndim == 1)) {
        Py_ssize_t i = PyLong_AsSsize_t(key);
        if (i == -1 && PyErr_Occurred()) {
            if (!PyErr_ExceptionMatches(PyExc_OverflowError)) return nullptr;
            PyErr_Clear();
            i = PY_SSIZE_T_MAX;
        }
        if (!in_bounds(i, v.shape[0], 0)) return nullptr;
        return get_element(v.data + i * v.strides[0], v.format);
    }
    View sub;
    char *element = nullptr;
    int k = resolve(v, key, sub, &element);
    if (k < 0) return nullptr;
    if (k == 0) return get_element(element, v.format);
    return view_object(sub, nullptr);
}

// The sequence slot: the host has already counted a negative index from the end.
inline PyObject *item_at(PyObject *self, Py_ssize_t i) {
    const View &v = of(self);
    if (i < 0 || i >= v.shape[0]) {
        PyErr_Format(PyExc_IndexError, "Out of bounds on buffer access (axis %d)", 0);
        return nullptr;
    }
    char *p = v.data + i * v.strides[0];
    if (v.ndim == 1) return get_element(p, v.format);
    View row = v;
    row.data = p;
    row.ndim = 1;
    row.shape[0] = v.shape[1];
    row.strides[0] = v.strides[1];
    row.shape[1] = row.strides[1] = 0;
    return view_object(row, nullptr);
}

// Byte range [lo, hi) touched by a strided block.
inline void span(const char *data, int ndim, const Py_ssize_t *shape, const Py_ssize_t *strides,
                 Py_ssize_t itemsize, const char **lo, const char **hi) {
    *lo = *hi = data;
    for (int d = 0; d < ndim; ++d) {
        Py_ssize_t reach = (shape[d] - 1) * strides[d];
        if (reach < 0) *lo += reach;
        else *hi += reach;
    }
    *hi += itemsize;
}

// Copies a strided block of `ndim` (1 or 2) dimensions element by element.
inline void copy_block(char *dst, const Py_ssize_t *dstrides, const char *src, const Py_ssize_t *sstrides,
                       int ndim, const Py_ssize_t *shape, Py_ssize_t itemsize) {
    Py_ssize_t rows = ndim == 2 ? shape[0] : 1, cols = shape[ndim - 1];
    Py_ssize_t drow = ndim == 2 ? dstrides[0] : 0, srow = ndim == 2 ? sstrides[0] : 0;
    Py_ssize_t dcol = dstrides[ndim - 1], scol = sstrides[ndim - 1];
    for (Py_ssize_t r = 0; r < rows; ++r)
        for (Py_ssize_t c = 0; c < cols; ++c)
            std::memcpy(dst + r * drow + c * dcol, src + r * srow + c * scol, (size_t)itemsize);
}

// Whether a buffer's format letter names the same element type.
inline bool same_element(const Py_buffer &b, char format) {
    const char *f = b.format ? b.format : "B";
    if (*f == '@' || *f == '=' || (*f == '<' && PY_LITTLE_ENDIAN) || (*f == '>' && !PY_LITTLE_ENDIAN)) ++f;
    if (f[0] == 0 || f[1] != 0 || b.itemsize != itemsize_of(format)) return false;
    if (format == 'd') return f[0] == 'd';
    return std::strchr("hilq", f[0]) != nullptr;  // signed integers of the same width
}

// Copies buffer `src` into `dst` (same element type, equal extents).
inline bool assign_buffer(const View &dst, PyObject *src) {
    Py_buffer b;
    if (PyObject_GetBuffer(src, &b, PyBUF_RECORDS_RO) < 0) return false;
    struct Releaser { Py_buffer *b; ~Releaser() { PyBuffer_Release(b); } } releaser{&b};
    if (b.ndim != dst.ndim) {
        PyErr_Format(PyExc_ValueError, "Buffer has wrong number of dimensions (expected %d, got %d)", dst.ndim,
                     b.ndim);
        return false;
    }
    if (!same_element(b, dst.format)) {
        char want[2] = {dst.format, 0};
        PyErr_Format(PyExc_ValueError, "Buffer dtype mismatch, expected '%s' but got '%s'", want,
                     b.format ? b.format : "B");
        return false;
    }
    for (int d = 0; d < dst.ndim; ++d) {
        if (b.shape[d] != dst.shape[d]) {
            PyErr_Format(PyExc_ValueError, "got differing extents in dimension %d (got %zd and %zd)", d,
                         dst.shape[d], b.shape[d]);
            return false;
        }
    }
    if (count(dst) == 0) return true;
    const Py_ssize_t itemsize = b.itemsize;
    const char *slo, *shi, *dlo, *dhi;
    span((const char *)b.buf, b.ndim, b.shape, b.strides, itemsize, &slo, &shi);
    span(dst.data, dst.ndim, dst.shape, dst.strides, itemsize, &dlo, &dhi);
    if (slo < dhi && dlo < shi) {
        // Overlapping storage: go through a copy of the source.
        Py_ssize_t n = count(dst), contiguous[2];
        char *tmp = static_cast<char *>(std::malloc((size_t)(n * itemsize)));
        if (!tmp) {
            PyErr_NoMemory();
            return false;
        }
        contiguous[dst.ndim - 1] = itemsize;
        if (dst.ndim == 2) contiguous[0] = dst.shape[1] * itemsize;
        copy_block(tmp, contiguous, (const char *)b.buf, b.strides, b.ndim, b.shape, itemsize);
        copy_block(dst.data, dst.strides, tmp, contiguous, dst.ndim, dst.shape, itemsize);
        std::free(tmp);
        return true;
    }
    copy_block(dst.data, dst.strides, (const char *)b.buf, b.strides, b.ndim, b.shape, itemsize);
    return true;
}

inline bool fill(const View &dst, PyObject *value) {
    alignas(8) char tmp[8];
    if (!convert_element(value, dst.format, tmp)) return false;
    Py_ssize_t zero[2] = {0, 0};
    copy_block(dst.data, dst.strides, tmp, zero, dst.ndim, dst.shape, itemsize_of(dst.format));
    return true;
}

inline int ass_subscript(PyObject *self, PyObject *key, PyObject *value) {
    const View &v = of(self);
    if (!value) {
        PyErr_SetString(PyExc_TypeError, "cannot delete view elements");
        return -1;
    }
    if (KV_LIKELY(PyLong_CheckExact(key) && v.ndim == 1)) {
        Py_ssize_t i = PyLong_AsSsize_t(key);
        if (i == -1 && PyErr_Occurred()) {
            if (!PyErr_ExceptionMatches(PyExc_OverflowError)) return -1;
            PyErr_Clear();
            i = PY_SSIZE_T_MAX;
        }
        if (!in_bounds(i, v.shape[0], 0)) return -1;
        return set_element(v.data + i * v.strides[0], v.format, value) ? 0 : -1;
    }
    View sub;
    char *element = nullptr;
    int k = resolve(v, key, sub, &element);
    if (k < 0) return -1;
    if (k == 0) return set_element(element, v.format, value) ? 0 : -1;
    if (PyObject_CheckBuffer(value)) return assign_buffer(sub, value) ? 0 : -1;
    return fill(sub, value) ? 0 : -1;
}

inline Py_ssize_t length(PyObject *self) { return of(self).shape[0]; }

inline int getbuffer(PyObject *self, Py_buffer *b, int flags) {
    View &v = of(self);
    const bool c = is_c_contiguous(v), f = is_f_contiguous(v);
    if ((flags & PyBUF_C_CONTIGUOUS) == PyBUF_C_CONTIGUOUS && !c) {
        PyErr_SetString(PyExc_BufferError, "view is not C-contiguous");
        return -1;
    }
    if ((flags & PyBUF_F_CONTIGUOUS) == PyBUF_F_CONTIGUOUS && !f) {
        PyErr_SetString(PyExc_BufferError, "view is not Fortran contiguous");
        return -1;
    }
    if ((flags & PyBUF_ANY_CONTIGUOUS) == PyBUF_ANY_CONTIGUOUS && !c && !f) {
        PyErr_SetString(PyExc_BufferError, "view is not contiguous");
        return -1;
    }
    if ((flags & PyBUF_STRIDES) != PyBUF_STRIDES && !c) {
        PyErr_SetString(PyExc_BufferError, "view is not C-contiguous: strides are needed");
        return -1;
    }
    static char formats[3][2] = {"i", "q", "d"};
    b->buf = v.data;
    b->obj = new_ref(self);
    b->itemsize = itemsize_of(v.format);
    b->len = count(v) * b->itemsize;
    b->readonly = 0;
    b->ndim = v.ndim;
    b->format = (flags & PyBUF_FORMAT) ? formats[v.format == 'i' ? 0 : v.format == 'q' ? 1 : 2] : nullptr;
    b->shape = (flags & PyBUF_ND) == PyBUF_ND ? v.shape : nullptr;
    b->strides = (flags & PyBUF_STRIDES) == PyBUF_STRIDES ? v.strides : nullptr;
    b->suboffsets = nullptr;
    b->internal = nullptr;
    return 0;
}

inline PyObject *tuple_of(const Py_ssize_t *values, int n) {
    PyObject *t = PyTuple_New(n);
    for (int d = 0; t && d < n; ++d) {
        PyObject *x = PyLong_FromSsize_t(values[d]);
        if (!x) {
            Py_CLEAR(t);
            break;
        }
        PyTuple_SET_ITEM(t, d, x);
    }
    return t;
}

inline PyObject *get_shape(PyObject *self, void *) { return tuple_of(of(self).shape, of(self).ndim); }
inline PyObject *get_strides(PyObject *self, void *) { return tuple_of(of(self).strides, of(self).ndim); }
inline PyObject *get_ndim(PyObject *self, void *) { return PyLong_FromLong(of(self).ndim); }
inline PyObject *get_itemsize(PyObject *self, void *) { return PyLong_FromSsize_t(itemsize_of(of(self).format)); }
inline PyObject *get_format(PyObject *self, void *) { return PyUnicode_FromStringAndSize(&of(self).format, 1); }
inline PyObject *get_nbytes(PyObject *self, void *) {
    return PyLong_FromSsize_t(count(of(self)) * itemsize_of(of(self).format));
}

inline PyObject *repr(PyObject *self) {
    const View &v = of(self);
    Ref shape(get_shape(self, nullptr));
    return shape ? PyUnicode_FromFormat("<typed view of shape %R, format '%c'>", shape.get(), (int)v.format) : nullptr;
}

inline int traverse(PyObject *self, visitproc visit, void *arg) {
    Py_VISIT(of(self).owner);
    return 0;
}

// A view never lets go of its owner before it dies: its data pointer lies in
// the owner.  Any cycle through a view also runs through the owner or a
// subclass instance, whose clearing breaks it.
inline void dealloc(PyObject *self) {
    PyObject_GC_UnTrack(self);
    Py_CLEAR(of(self).owner);
    PyObject_GC_Del(self);
}

inline PyGetSetDef getset[] = {
    {"shape", get_shape, nullptr, "The extent of each dimension.", nullptr},
    {"strides", get_strides, nullptr, "The step in bytes along each dimension.", nullptr},
    {"ndim", get_ndim, nullptr, "The number of dimensions, 1 or 2.", nullptr},
    {"itemsize", get_itemsize, nullptr, "The size of one element in bytes.", nullptr},
    {"format", get_format, nullptr, "The element format: 'i' (int32), 'q' (int64) or 'd' (double).", nullptr},
    {"nbytes", get_nbytes, nullptr, "The number of bytes the view spans.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

inline PyMethodDef methods[] = {refusing_reduce_def(), refusing_setstate_def(), {nullptr, nullptr, 0, nullptr}};

inline PyMappingMethods mapping = {length, subscript, ass_subscript};
inline PySequenceMethods sequence = [] {
    PySequenceMethods s{};
    s.sq_length = length;
    s.sq_item = item_at;
    return s;
}();
inline PyBufferProcs buffer = {getbuffer, nullptr};

} // namespace view_impl

inline PyTypeObject ViewType = [] {
    PyTypeObject t = blank_type();
    t.tp_name = "korvane.typed_view";
    t.tp_basicsize = sizeof(ViewObject);
    t.tp_dealloc = view_impl::dealloc;
    t.tp_repr = view_impl::repr;
    t.tp_as_mapping = &view_impl::mapping;
    t.tp_as_sequence = &view_impl::sequence;
    t.tp_as_buffer = &view_impl::buffer;
    t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC;
    t.tp_traverse = view_impl::traverse;
    t.tp_methods = view_impl::methods;
    t.tp_getset = view_impl::getset;
    t.tp_doc = "A typed view over a record's or list's numbers: indexing, slicing and the buffer protocol.";
    return t;
}();

inline PyObject *view_object(const View &v, PyObject *record) {
    if (KV_UNLIKELY(!v.data)) return unset_error();
    auto *o = PyObject_GC_New(ViewObject, &ViewType);
    if (!o) return nullptr;
    o->view = v;
    o->view.owner = new_ref(v.owner ? v.owner : record);
    PyObject_GC_Track(o);
    return reinterpret_cast<PyObject *>(o);
}

// Readies this module's copy of the view and storage classes.
inline bool ready_views() {
    if (!(ViewType.tp_flags & Py_TPFLAGS_READY) && !ready_type(&ViewType)) return false;
    return (StorageType.tp_flags & Py_TPFLAGS_READY) || ready_type(&StorageType);
}

} // namespace kvtk
