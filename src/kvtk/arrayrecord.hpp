// Array records: one fixed C array of doubles, int32 or int64 inside the
// object (never moved or resized, zero at creation), a method table whose
// slot 0 `to_ptr` gives the array's address, one read-write property per
// element, and pickling by reduce with a checksum of the field names and a
// restore that changes nothing unless every value converts.
//
// The C interface, in the record's header:
//
//   struct TwoObsKeyArrayObject;
//   struct TwoObsKeyArrayVTab {
//       int64_t *(*to_ptr)(TwoObsKeyArrayObject *self);   // slot 0
//   };
//   struct TwoObsKeyArrayObject {
//       PyObject_HEAD
//       TwoObsKeyArrayVTab *vtab;
//       int64_t _observation_key_pair[2];
//   };
//
// The declaration, in its module (ArrayDefaults gives what may stay as it is):
//
//   struct Decl : kvtk::ArrayDefaults {
//       using Object = TwoObsKeyArrayObject;
//       using VTab = TwoObsKeyArrayVTab;
//       static constexpr auto array = &Object::_observation_key_pair;
//       static constexpr const char *array_name = "_observation_key_pair";
//       static constexpr const char *cls = "korvane.data.keys.observation_key_pair.TwoObsKeyArray";
//       static constexpr const char *title = "Array of two observation keys";
//       static constexpr kvtk::ArrayElement elements[] = {   // index order
//           {"observation1", "Observation 1", "identifier", "The first observation ObsKey Identifier as an int64"},
//           ...};
//       static constexpr const char *used_in[] = {"ObsOpsService"};
//   };
//   kvtk::ArrayRecord<Decl>::ready(module)
//
// Optional members: `elements` (none: no property per element and no table in
// the documentation), `used_in`, and a view over the whole array:
//
//       static constexpr auto view = &Object::_data_view;     // a kvtk::View field
//       static constexpr const char *view_property = "data", *view_doc = "...";
//
// which construction sets over the record's own array (holding no reference
// to the record) and whose property hands out a new view object on each read;
// and object fields, which make the record take part in cyclic collection:
//
//       static constexpr PyObject *Object::*objects[] = {&Object::sen_elts, &Object::sat_elts};
//
// visited in that order, set to None when the collector clears the record,
// released in that order with it (`construct` gives them their values; they
// are null until then).  Where each holds a new instance of a class, the
// classes in the same order make them before the record is allocated:
//
//       static constexpr const kvtk::MadeClass<PosVelLLHObject> *object_classes[] = {&pos_vel_llh, &pos_vel_llh};
//
// (a MadeClass makes each instance as its class publishes it is made; an
// entry `PyTypeObject *const *` calls the class).  A record with neither
// object fields nor a view nor a `construct` of its own publishes the image
// of a new record: other modules then make its instances in place.
//
// Plain fields beside the array, as field definitions (fields.hpp), each a property:
//
//       static constexpr std::array fields = {                 // read-write
//           kvtk::field::Int32::def("view_option", offsetof(Object, view_option), 0, "...")};
//       static constexpr std::array read_only_fields = {...};  // read only
//
// (an Instance field takes None or an instance of its class, else TypeError
// "Cannot convert ..."); a second array with its own slot and table:
//
//       static constexpr auto to_ptr_slot = &VTab::angles_to_ptr;   // where slot 0 is not `to_ptr`
//       static constexpr auto second_array = &Object::off_boresight_array;
//       static constexpr auto second_to_ptr_slot = &VTab::off_boresight_to_ptr;
//       static constexpr kvtk::ArrayElement second_elements[] = {...};
//       static constexpr const char *second_description = "...", *second_heading = nullptr;
//
// The properties stand in the class in the order: elements, second
// elements, the view, fields, read-only fields, extra; a record whose
// properties go in another order names them all in that order:
//
//       static constexpr const char *property_order[] = {"view_option", "sensors", "sensor1", ...};
//
// ArrayDefaults: no description line under the title and no heading over
// the table; pickles (false: the refusal of a class whose construction does
// work); element properties over the array itself (`elements_through_view`:
// through the view, with its bounds and its "Memoryview is not initialized");
// construction ignores its arguments (`values_from_arguments`: the elements
// from optional arguments named by their properties, all converted before
// any is stored); `construct` sets further fields after allocation;
// `extra_getset` adds properties (null-terminated).
#pragma once
#include "callargs.hpp"
#include "construct.hpp"
#include "fields.hpp"
#include "methodtype.hpp"
#include "pickle.hpp"
#include "typeimport.hpp"
#include "view.hpp"
#include <string>
#include <type_traits>
#include <vector>

namespace kvtk {

struct ArrayElement {
    const char *property;  // the property over this element
    const char *name;      // element name in the class documentation's table
    const char *unit;
    const char *doc;       // the property's documentation string
};

// One table of a record's class documentation: a description above it, an
// optional heading, then a row per element (Array Index, Element Name, Units).
struct DocTable {
    const char *description;
    const char *heading;
    const ArrayElement *elements;
    size_t n;
};

inline std::string doc_table(const DocTable &t) {
    std::string doc;
    if (t.description) doc += "\n" + std::string(t.description) + "\n";
    if (!t.n) return doc;
    const std::string heads[3] = {"Array Index", "Element Name", "Units"};
    size_t w[3] = {heads[0].size(), heads[1].size(), heads[2].size()};
    for (size_t i = 0; i < t.n; ++i) {
        w[0] = std::max(w[0], std::to_string(i).size());
        w[1] = std::max(w[1], std::strlen(t.elements[i].name));
        w[2] = std::max(w[2], std::strlen(t.elements[i].unit));
    }
    auto row = [&](const std::string &a, const std::string &b, const std::string &c) {
        return a + std::string(w[0] - a.size(), ' ') + " | " + b + std::string(w[1] - b.size(), ' ') + " | " + c +
               "\n";
    };
    doc += "\n";
    if (t.heading) doc += std::string(t.heading) + "\n";
    doc += row(heads[0], heads[1], heads[2]);
    doc += row(std::string(w[0], '-'), std::string(w[1], '-'), std::string(w[2], '-'));
    for (size_t i = 0; i < t.n; ++i) doc += row(std::to_string(i), t.elements[i].name, t.elements[i].unit);
    return doc;
}

// The class documentation of an array record: title, then each table with
// its description, then "Used in:".
inline std::string array_doc(const char *title, const DocTable *tables, size_t n_tables, const char *const *used_in,
                             size_t n_used) {
    std::string doc = std::string(title) + "\n";
    for (size_t i = 0; i < n_tables; ++i) doc += doc_table(tables[i]);
    if (n_used) {
        doc += "\nUsed in:\n";
        for (size_t i = 0; i < n_used; ++i) doc += std::string("    ") + used_in[i] + "\n";
    }
    return doc;
}

inline std::string array_doc(const char *title, const char *description, const ArrayElement *elements, size_t n,
                             const char *const *used_in, size_t n_used) {
    const DocTable table{description, nullptr, elements, n};
    return array_doc(title, &table, 1, used_in, n_used);
}

// Converts the values of `o` into `out[0..n)`, each as the element's property
// does; the length must be exactly n.  `out` is a temporary: the caller
// copies it into the record only on success.
template <class T>
inline bool values_from(PyObject *o, T *out, Py_ssize_t n) {
    Py_ssize_t len = PyObject_Length(o);
    if (len < 0) {
        if (!PyErr_ExceptionMatches(PyExc_TypeError)) return false;
        PyErr_Clear();  // no length: count while iterating
        len = n;
    }
    Py_ssize_t i = 0;
    if (len == n) {
        Ref it(PyObject_GetIter(o));
        if (!it) return false;
        while (PyObject *item = PyIter_Next(it.get())) {
            Ref held(item);
            if (i >= n) {
                ++i;
                break;
            }
            if (!to_c(item, &out[i])) return false;
            ++i;
        }
        if (PyErr_Occurred()) return false;
        if (i == n) return true;
    } else {
        i = len;
    }
    if (i > n)
        PyErr_Format(PyExc_IndexError, "too many values found during array assignment, expected %zd", n);
    else
        PyErr_Format(PyExc_IndexError, "not enough values found during array assignment, expected %zd, got %zd", n,
                     i);
    return false;
}

template <class D, class = void> struct HasElements : std::false_type {};
template <class D> struct HasElements<D, std::void_t<decltype(D::elements)>> : std::true_type {};
template <class D, class = void> struct HasUsedIn : std::false_type {};
template <class D> struct HasUsedIn<D, std::void_t<decltype(D::used_in)>> : std::true_type {};
template <class D, class = void> struct HasObjects : std::false_type {};
template <class D> struct HasObjects<D, std::void_t<decltype(D::objects)>> : std::true_type {};
template <class D, class = void> struct HasView : std::false_type {};
template <class D> struct HasView<D, std::void_t<decltype(D::view)>> : std::true_type {};
template <class D, class = void> struct HasToPtrSlot : std::false_type {};
template <class D> struct HasToPtrSlot<D, std::void_t<decltype(D::to_ptr_slot)>> : std::true_type {};
template <class D, class = void> struct HasFields : std::false_type {};
template <class D> struct HasFields<D, std::void_t<decltype(D::fields)>> : std::true_type {};
template <class D, class = void> struct HasReadOnlyFields : std::false_type {};
template <class D> struct HasReadOnlyFields<D, std::void_t<decltype(D::read_only_fields)>> : std::true_type {};
template <class D, class = void> struct HasObjectClasses : std::false_type {};
template <class D> struct HasObjectClasses<D, std::void_t<decltype(D::object_classes)>> : std::true_type {};
template <class D, class = void> struct HasPropertyOrder : std::false_type {};
template <class D> struct HasPropertyOrder<D, std::void_t<decltype(D::property_order)>> : std::true_type {};
template <class D, class = void> struct HasSecondArray : std::false_type {};
template <class D> struct HasSecondArray<D, std::void_t<decltype(D::second_array)>> : std::true_type {};

template <class M> struct ArrayMember;
template <class O, class T, size_t N> struct ArrayMember<T (O::*)[N]> {
    using Element = T;
    static constexpr Py_ssize_t size = N;
};

struct ArrayDefaults {
    static constexpr const char *description = nullptr;
    static constexpr const char *heading = nullptr;
    static constexpr bool elements_through_view = false;
    static constexpr bool values_from_arguments = false;
    static constexpr bool pickles = true;
    static bool construct(void *) { return true; }
    static inline PyGetSetDef *extra_getset = nullptr;
};

template <class Decl>
struct ArrayRecord {
    using Object = typename Decl::Object;
    using VTab = typename Decl::VTab;
    using T = typename ArrayMember<std::remove_cv_t<decltype(Decl::array)>>::Element;
    static constexpr Py_ssize_t N = ArrayMember<std::remove_cv_t<decltype(Decl::array)>>::size;
    static constexpr size_t n_elements = [] {
        if constexpr (HasElements<Decl>::value) return sizeof(Decl::elements) / sizeof(Decl::elements[0]);
        else return size_t(0);
    }();
    static_assert(n_elements <= (size_t)N, "one property per element at most");

    static const ArrayElement *elements() {
        if constexpr (HasElements<Decl>::value) return Decl::elements;
        else return nullptr;
    }

    // The second array (a record with two): the same element type, its own
    // slot and table.
    static constexpr size_t n_second = [] {
        if constexpr (HasSecondArray<Decl>::value) {
            using M = ArrayMember<std::remove_cv_t<decltype(Decl::second_array)>>;
            static_assert(std::is_same_v<typename M::Element, T>, "both arrays hold one element type");
            constexpr size_t n = sizeof(Decl::second_elements) / sizeof(Decl::second_elements[0]);
            static_assert(n <= (size_t)M::size, "one property per element at most");
            return n;
        } else {
            return size_t(0);
        }
    }();

    static inline PyTypeObject type = blank_type();
    static inline VTab vtab{};

    // Whether a record made without arguments holds no reference and nothing
    // that points into itself: no object fields, no view, nothing constructed.
    static constexpr bool imageable = !HasObjects<Decl>::value && !HasView<Decl>::value &&
                                      std::is_same_v<decltype(&Decl::construct), bool (*)(void *)>;

    static T *array_of(PyObject *o) { return reinterpret_cast<Object *>(o)->*(Decl::array); }

    template <int A>
    static T *array_at(PyObject *o) {
        if constexpr (A == 0) return array_of(o);
        else return reinterpret_cast<Object *>(o)->*(Decl::second_array);
    }

    // The slots: a pointer computation, no checks.
    static T *to_ptr(Object *self) { return self->*(Decl::array); }
    static T *second_to_ptr(Object *self) {
        if constexpr (HasSecondArray<Decl>::value) return self->*(Decl::second_array);
        else return nullptr;
    }

    // Element properties: array A's element `index`, or through the record's
    // own view (its bounds and its "Memoryview is not initialized").
    template <int A>
    static T *element(PyObject *o, void *index) {
        static_assert(!Decl::elements_through_view || HasView<Decl>::value, "elements through a view need one");
        if constexpr (A == 0 && Decl::elements_through_view)
            return at<T>(reinterpret_cast<Object *>(o)->*(Decl::view), (Py_ssize_t)(intptr_t)index);
        else return array_at<A>(o) + (intptr_t)index;
    }

    template <int A>
    static PyObject *get(PyObject *o, void *index) {
        T *p = element<A>(o, index);
        return p ? to_py(*p) : nullptr;
    }

    template <int A>
    static int set(PyObject *o, PyObject *value, void *index) {
        if (!value) return refuse_delete();
        T v;
        if (!to_c(value, &v)) return -1;
        T *p = element<A>(o, index);
        if (!p) return -1;
        *p = v;
        return 0;
    }

    static inline PyObject *names[n_elements ? n_elements : 1] = {};  // interned: the constructor's keywords

    // The elements given by position or keyword, converted in index order;
    // an element not given is 0.
    static bool values_from_given(PyObject *const *given, T values[N]) {
        for (Py_ssize_t i = 0; i < N; ++i) values[i] = T{};
        for (size_t i = 0; i < n_elements; ++i)
            if (given[i] && !to_c(given[i], &values[i])) return false;
        return true;
    }

    static constexpr size_t n_made = [] {
        if constexpr (HasObjectClasses<Decl>::value) {
            static_assert(sizeof(Decl::object_classes) / sizeof(Decl::object_classes[0]) ==
                              sizeof(Decl::objects) / sizeof(Decl::objects[0]),
                          "one class per object field");
            return sizeof(Decl::object_classes) / sizeof(Decl::object_classes[0]);
        } else {
            return size_t(0);
        }
    }();

    // An object field's new instance: its class called, or made as the
    // class publishes it is made.
    static PyObject *make_object(PyTypeObject *const *cls) { return call_no_args(reinterpret_cast<PyObject *>(*cls)); }
    template <class O>
    static PyObject *make_object(const MadeClass<O> *cls) { return cls->make(); }

    // The new objects of the object fields that hold a new instance of their
    // class (`object_classes`), made before the record is, in field order.
    static bool make_objects([[maybe_unused]] PyObject **made) {
        if constexpr (HasObjectClasses<Decl>::value) {
            for (size_t i = 0; i < n_made; ++i) {
                made[i] = make_object(Decl::object_classes[i]);
                if (!made[i]) {
                    while (i--) Py_DECREF(made[i]);
                    return false;
                }
            }
        }
        return true;
    }

    // The record's storage set up in a new object `obj` (its elements `values`
    // where it takes them from its arguments, its object fields `made`).
    static PyObject *finish(PyObject *obj, [[maybe_unused]] const T *values, [[maybe_unused]] PyObject **made,
                            VTab *table = &vtab) {
        if (!obj) {
            for (size_t i = 0; i < n_made; ++i) Py_DECREF(made[i]);
            return nullptr;
        }
        Ref o(obj);
        Object *self = reinterpret_cast<Object *>(o.get());
        self->vtab = table;
        if constexpr (HasObjectClasses<Decl>::value)
            for (size_t i = 0; i < n_made; ++i) self->*(Decl::objects[i]) = made[i];
        if constexpr (Decl::values_from_arguments) std::memcpy(self->*(Decl::array), values, sizeof(T) * N);
        if constexpr (HasView<Decl>::value) set_over(self->*(Decl::view), self->*(Decl::array), N);
        if (!Decl::construct(self)) return nullptr;
        return o.release();
    }

    static PyObject *tp_new(PyTypeObject *t, PyObject *args, PyObject *kwds) {
        T values[N];
        if constexpr (Decl::values_from_arguments) {
            static_assert(!Decl::pickles, "a record made from its arguments does not pickle");
            PyObject *given[n_elements ? n_elements : 1];
            if (!parse_optional("__init__", args, kwds, names, (Py_ssize_t)n_elements, 0, given) ||
                !values_from_given(given, values))
                return nullptr;
        }
        PyObject *made[n_made ? n_made : 1];
        if (!make_objects(made)) return nullptr;
        return finish(new_instance(t), values, made);
    }

    // The class called itself: what tp_new does (the initialiser ignores its
    // arguments), from the call's own arguments.
    static PyObject *make(PyTypeObject *t, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
        T values[N];
        if constexpr (Decl::values_from_arguments) {
            PyObject *given[n_elements ? n_elements : 1];
            if (!parse_optional("__init__", args, nargs, kwnames, names, (Py_ssize_t)n_elements, 0, given) ||
                !values_from_given(given, values))
                return nullptr;
        }
        PyObject *made[n_made ? n_made : 1];
        if (!make_objects(made)) return nullptr;
        return finish(allocate(t), values, made);
    }

    // What calling the class `t` itself (whose method table is `table`) with
    // no arguments gives, made by a module that imports the class and has its
    // construction from the class's header (Decl: its shape there, with the
    // classes of its object fields held by that module).
    static PyObject *make_as(PyTypeObject *t, VTab *table) {
        T values[N] = {};
        PyObject *made[n_made ? n_made : 1];
        if (!make_objects(made)) return nullptr;
        return finish(allocate(t), values, made, table);
    }

    static PyObject *get_view(PyObject *o, void *) {
        if constexpr (HasView<Decl>::value) return view_object(reinterpret_cast<Object *>(o)->*(Decl::view), o);
        else return nullptr;
    }

    static void dealloc(PyObject *o) {
        if constexpr (HasObjects<Decl>::value) {
            PyObject_GC_UnTrack(o);
            for (auto field : Decl::objects) Py_CLEAR(reinterpret_cast<Object *>(o)->*field);
        }
        Py_TYPE(o)->tp_free(o);
    }

    static int traverse(PyObject *o, visitproc visit, void *arg) {
        if constexpr (HasObjects<Decl>::value)
            for (auto field : Decl::objects) Py_VISIT(reinterpret_cast<Object *>(o)->*field);
        return 0;
    }

    static int clear(PyObject *o) {
        if constexpr (HasObjects<Decl>::value)
            for (auto field : Decl::objects) Py_XSETREF(reinterpret_cast<Object *>(o)->*field, new_ref(Py_None));
        return 0;
    }

    // -- pickling: the state is the array as a list ---------------------------------

    struct PickleLayout {
        static PyTypeObject *type() { return &ArrayRecord::type; }
        static inline const char *cls = nullptr;  // the class's short name, set when readied
        static std::vector<std::string> fields() { return {Decl::array_name}; }
        static PyObject *get_fields(PyObject *o) {
            Ref list(PyList_New(N));
            if (!list) return nullptr;
            for (Py_ssize_t i = 0; i < N; ++i) {
                PyObject *x = to_py(array_of(o)[i]);
                if (!x) return nullptr;
                PyList_SET_ITEM(list.get(), i, x);
            }
            return PyTuple_Pack(1, list.get());
        }
        static bool set_fields(PyObject *o, PyObject *state) {
            if (PyTuple_GET_SIZE(state) < 1) {
                PyErr_SetString(PyExc_IndexError, "tuple index out of range");
                return false;
            }
            T values[N];
            if (!values_from(PyTuple_GET_ITEM(state, 0), values, N)) return false;
            std::memcpy(array_of(o), values, sizeof values);
            return true;
        }
    };
    using Pickle = Pickling<PickleLayout>;

    // -- the class ------------------------------------------------------------------

    static DocTable second_table() {
        if constexpr (HasSecondArray<Decl>::value)
            return {Decl::second_description, Decl::second_heading, Decl::second_elements, n_second};
        else return {nullptr, nullptr, nullptr, 0};
    }
    static const char *const *used_in() {
        if constexpr (HasUsedIn<Decl>::value) return Decl::used_in;
        else return nullptr;
    }
    static size_t n_used() {
        if constexpr (HasUsedIn<Decl>::value) return sizeof(Decl::used_in) / sizeof(Decl::used_in[0]);
        else return 0;
    }

    // The constructor's parameters: the elements by their properties, each 0
    // when not given, or none at all.
    static Signature signature() {
        Signature s;
        if constexpr (Decl::values_from_arguments)
            for (size_t i = 0; i < n_elements; ++i) s.add(names[i], literal(T{}));
        return s;
    }

    static inline std::vector<PyGetSetDef> getset;
    static inline PyMethodDef methods[3] = {};
    static inline std::string name, doc;

    // Arranges `defs` in the order of `names`, which must name each exactly once.
    static bool put_in_order(std::vector<PyGetSetDef> &defs, const char *const *names, size_t n) {
        std::vector<PyGetSetDef> ordered;
        for (size_t i = 0; i < n; ++i)
            for (const PyGetSetDef &d : defs)
                if (std::strcmp(d.name, names[i]) == 0) ordered.push_back(d);
        if (ordered.size() != defs.size() || n != defs.size()) {
            PyErr_Format(PyExc_SystemError, "%s: the property order names %zu of its %zu properties", Decl::cls, n,
                         defs.size());
            return false;
        }
        defs = std::move(ordered);
        return true;
    }

    static bool ready(PyObject *m) {
        if (!ready_views()) return false;
        if constexpr (HasToPtrSlot<Decl>::value) vtab.*(Decl::to_ptr_slot) = &to_ptr;
        else vtab.to_ptr = &to_ptr;
        if constexpr (HasSecondArray<Decl>::value) vtab.*(Decl::second_to_ptr_slot) = &second_to_ptr;
        getset.clear();
        for (size_t i = 0; i < n_elements; ++i)
            getset.push_back({elements()[i].property, get<0>, set<0>, elements()[i].doc, (void *)(intptr_t)i});
        if constexpr (HasSecondArray<Decl>::value)
            for (size_t i = 0; i < n_second; ++i)
                getset.push_back({Decl::second_elements[i].property, get<1>, set<1>, Decl::second_elements[i].doc,
                                  (void *)(intptr_t)i});
        if constexpr (HasView<Decl>::value)
            getset.push_back({Decl::view_property, get_view, nullptr, Decl::view_doc, nullptr});
        if constexpr (HasFields<Decl>::value)
            for (const field::Def &f : Decl::fields)
                getset.push_back({f.name, field::getter_for(f.kind), field::setter_for(f.kind), f.doc,
                                  const_cast<field::Def *>(&f)});
        if constexpr (HasReadOnlyFields<Decl>::value)
            for (const field::Def &f : Decl::read_only_fields)
                getset.push_back({f.name, field::getter_for(f.kind), nullptr, f.doc, const_cast<field::Def *>(&f)});
        for (PyGetSetDef *g = Decl::extra_getset; g && g->name; ++g) getset.push_back(*g);
        if constexpr (HasPropertyOrder<Decl>::value)
            if (!put_in_order(getset, Decl::property_order, std::size(Decl::property_order))) return false;
        if constexpr (Decl::values_from_arguments)
            for (size_t i = 0; i < n_elements; ++i)
                if (!(names[i] = PyUnicode_InternFromString(elements()[i].property))) return false;
        getset.push_back({nullptr, nullptr, nullptr, nullptr, nullptr});
        const char *short_name = std::strrchr(Decl::cls, '.') + 1;
        PickleLayout::cls = short_name;
        if constexpr (Decl::pickles) {
            methods[0] = Pickle::reduce_def();
            methods[1] = Pickle::setstate_def();
        } else {
            methods[0] = refusing_reduce_def();
            methods[1] = refusing_setstate_def();
        }
        name = Decl::cls;
        const DocTable tables[2] = {{Decl::description, Decl::heading, elements(), n_elements}, second_table()};
        doc = array_doc(Decl::title, tables, HasSecondArray<Decl>::value ? 2 : 1, used_in(), n_used());
        type.tp_name = name.c_str();
        type.tp_doc = doc.c_str();
        type.tp_basicsize = sizeof(Object);
        type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
        if constexpr (HasObjects<Decl>::value) {
            type.tp_flags |= Py_TPFLAGS_HAVE_GC;
            type.tp_traverse = traverse;
            type.tp_clear = clear;
        }
        type.tp_new = tp_new;
        type.tp_init = init_ignoring_arguments;
        type.tp_dealloc = dealloc;
        type.tp_getset = getset.data();
        type.tp_methods = methods;
        if (!ready_type(&type, signature()) || !publish_vtable(&type, &vtab)) return false;
        set_construct<make>(type, imageable);
        if (PyModule_AddObject(m, short_name, new_ref((PyObject *)&type)) < 0) return false;
        if constexpr (Decl::pickles) return Pickle::init(m);
        return true;
    }
};

} // namespace kvtk
