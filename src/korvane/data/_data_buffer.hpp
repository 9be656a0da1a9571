// Data buffers: N numbers of one type inside the object, which the library
// reads or fills in place through slot 0 (`to_ptr`), shown to Python as one
// typed view (`data`, a new view object per read over the same numbers).
// The integer and double buffers are all this one shape:
//   IntDataBuffer200 = DataBufferObject<int32_t, 200>, ...
#pragma once
#include "kvtk/arrayrecord.hpp"

template <class T, size_t N> struct DataBufferObject;

// Published in the class dictionary under __kv_vtable__.
template <class T, size_t N> struct DataBufferVTab {
    T *(*to_ptr)(DataBufferObject<T, N> *self);  // slot 0: address of element 0
};

template <class T, size_t N> struct DataBufferObject {
    PyObject_HEAD
    DataBufferVTab<T, N> *vtab;
    T _data[N];             // zero at creation
    kvtk::View _data_view;  // over _data, holding no reference to the buffer
};

// The declaration of one buffer class: its dotted name and documentation;
// `...` adds members (the operations that use it: `used_in`).
#define KORVANE_DATA_BUFFER(Decl, T, N, path, title_, description_, data_doc, ...) \
    KORVANE_DATA_BUFFER_AS(Decl, T, N, path, title_, description_, "data", data_doc, __VA_ARGS__)

// The same with the view's property named `view_name`.
#define KORVANE_DATA_BUFFER_AS(Decl, T, N, path, title_, description_, view_name, data_doc, ...) \
    struct Decl : kvtk::ArrayDefaults {                                         \
        using Object = DataBufferObject<T, N>;                                  \
        using VTab = DataBufferVTab<T, N>;                                      \
        static constexpr auto array = &Object::_data;                           \
        static constexpr const char *array_name = "_data";                      \
        static constexpr const char *cls = path;                                \
        static constexpr const char *title = title_;                            \
        static constexpr const char *description = description_;                \
        static constexpr bool pickles = false;                                  \
        static constexpr auto view = &Object::_data_view;                       \
        static constexpr const char *view_property = view_name;                 \
        static constexpr const char *view_doc = data_doc;                       \
        __VA_ARGS__                                                             \
    };
