// korvane.data.geodetic_point: LLH, a geodetic point over a geomkit Vector3.
// Its allocation is the vector's, given the caller's arguments unchanged;
// LLH then writes the three doubles from its own parameters.
#include "korvane/data/geodetic_point.hpp"
#include "korvane/data/_geomkit.hpp"
#include "kvtk/callargs.hpp"
#include "kvtk/convert.hpp"
#include "kvtk/methodtype.hpp"
#include "kvtk/module.hpp"
#include "kvtk/pickle.hpp"

namespace {

// Set once by import_vector3 in exec_module; the base type and source of the copied method table.
PyTypeObject *vector3 = nullptr;  // owned: the base
PyTypeObject type = kvtk::blank_type();
// Filled at module execution as a copy of Vector3's table, with to_ptr replaced; every LLH points
// here.
LLHVTab vtab{};

double *to_ptr(LLHObject *self) { return self->data; }

// LLH(latitude=0.0, longitude=0.0, height=0.0)
PyObject *tp_new(PyTypeObject *t, PyObject *args, PyObject *kwds) {
    // Keyword names in parameter order: index 0 fills data[0] (latitude), 1 longitude, 2 height.
    static PyObject *names[] = {KV_STR("latitude"), KV_STR("longitude"), KV_STR("height")};
    // The caller's arguments go to the vector's allocator unchanged; LLH's own parsing follows.
    kvtk::Ref o(vector3->tp_new(t, args, kwds));
    if (!o) return nullptr;
    // The base allocator may return an object that is not an LLH. Writing vtab into it would
    // corrupt memory, so it is rejected.
    if (!PyObject_TypeCheck(o.get(), &type)) {
        PyErr_Format(PyExc_TypeError, "%.200s allocation returned %.200s, not %.200s", vector3->tp_name,
                     Py_TYPE(o.get())->tp_name, t->tp_name);
        return nullptr;
    }
    auto *self = reinterpret_cast<LLHObject *>(o.get());
    self->vtab = &vtab;
    PyObject *given[3];
    // Up to three optional arguments, none required; omitted ones are left null in `given`.
    if (!kvtk::parse_optional("__init__", args, kwds, names, 3, 0, given)) return nullptr;
    // All three values are converted before any is stored. A failed conversion returns null and
    // the Ref drops the object, so no half-set point escapes.
    double v[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < 3; ++i)
        if (given[i] && !kvtk::to_c(given[i], &v[i])) return nullptr;
    // Overwrites whatever x, y, z the vector's allocation stored. For example, LLH(10, height=2)
    // gives data {10.0, 0.0, 2.0}.
    std::memcpy(self->data, v, sizeof v);
    return o.release();
}

PyObject *get(PyObject *o, void *index) {
    // The column index rides in the getset closure: "lon" passes 1 and reads data[1].
    return PyFloat_FromDouble(reinterpret_cast<LLHObject *>(o)->data[(intptr_t)index]);
}

PyObject *get_ptr(PyObject *o, void *) {
    // The raw address of data[0] as an integer; it points into this object and means nothing after
    // it is freed.
    return PyLong_FromUnsignedLongLong((unsigned long long)(uintptr_t)reinterpret_cast<LLHObject *>(o)->data);
}

PyGetSetDef getset[] = {
    {"lat", get, nullptr, "Latitude in degrees", (void *)(intptr_t)kLLHLatitude},
    {"lon", get, nullptr, "Longitude in degrees", (void *)(intptr_t)kLLHLongitude},
    {"height", get, nullptr, "Height above ellipsoid in km", (void *)(intptr_t)kLLHHeight},
    {"ptr", get_ptr, nullptr, "Pointer to the array vector3 array", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Pickling is refused: __reduce__ and __setstate__ both raise.
PyMethodDef methods[] = {kvtk::refusing_reduce_def(), kvtk::refusing_setstate_def(), {nullptr, nullptr, 0, nullptr}};

constexpr const char *kDoc =
    "Latitude Longitude Height\n"
    "\n"
    "Array Data:\n"
    "Array Index | Attribute                        | Units\n"
    "----------- | -------------------------------- | -------------\n"
    "0           | Geodetic North Latitude (lat)    | degrees north\n"
    "1           | Geodetic East Longitude (lon)    | degrees east\n"
    "2           | Geodetic Height         (height) | km from geoid\n"
    "\n"
    "Used in:\n"
    "    ZuredFuncService\n"
    "    LamodService\n"
    "    RotasService\n"
    "    SatStateService\n"
    "    Sgp4PropService\n"
    "    SpPropService\n";

bool exec_module(PyObject *m) {
    namespace gk = korvane::geomkit_classes;
    Vector3VTab *base_vtab = nullptr;
    if (!gk::import_vector3(&vector3, &base_vtab) || !gk::import_others()) return false;
    // Copying keeps every Vector3 entry at its place, so code calling base slots through an LLH
    // still works; only to_ptr is replaced.
    vtab = *base_vtab;  // every entry of the base, in its order
    vtab.to_ptr = &to_ptr;
    type.tp_name = "korvane.data.geodetic_point.LLH";
    type.tp_basicsize = sizeof(LLHObject);
    type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
    type.tp_doc = kDoc;
    type.tp_base = vector3;
    type.tp_new = tp_new;
    // Without this, the vector's initialiser would set x, y, z from the same arguments and undo
    // what tp_new wrote.
    type.tp_init = kvtk::init_ignoring_arguments;  // the vector's own sets x, y, z from them
    type.tp_getset = getset;
    type.tp_methods = methods;
    const kvtk::Signature sig =
        kvtk::Signature().add("latitude", "0.0").add("longitude", "0.0").add("height", "0.0");
    // Order matters: the type must be ready before its vtable is published and the class added.
    return kvtk::ready_type(&type, sig) && kvtk::publish_vtable(&type, &vtab) &&
           PyModule_AddObject(m, "LLH", kvtk::new_ref(reinterpret_cast<PyObject *>(&type))) == 0;
}

} // namespace

KVTK_MODULE(geodetic_point, "korvane.data", exec_module)
