// korvane.data.elements.mean_orbit_elements: MeanKeplarianElements, the six
// mean elements over KeplarianElements, whose allocation it hands every
// argument to.
#include "korvane/data/elements/mean_orbit_elements.hpp"
#include "korvane/data/elements/zured_elements.hpp"
#include "kvtk/arrayrecord.hpp"
#include "kvtk/module.hpp"
#include "kvtk/plainclass.hpp"

namespace {

// The base class, imported in exec_module; tp_new hands every allocation to it.
PyTypeObject *keplarian = nullptr;  // owned: the base
PyTypeObject *zured = nullptr;      // owned
PyTypeObject type = kvtk::blank_type();
// A copy of the base's published table, so slot 0 still returns the address of _elements.
MeanKeplarianElementsVTab vtab{};
std::string doc;

using Object = MeanKeplarianElementsObject;

constexpr kvtk::ArrayElement elements[] = {
    {"a", "Semi-major axis (a)", "km", "semi major axis (a) in km"},
    {"ecc", "Eccentricity (ecc)", "unitless", "eccentricity (ecc) unitless"},
    {"inc", "Inclination (inc)", "degree", "inclination  (inc) in degrees"},
    {"ma", "Mean anomaly (ma)", "degree", "mean anomaly (ma) in degrees"},
    {"raan", "Right ascension of the ascending node (raan)", "degree",
     "right ascension of the ascending node (raan) in degrees"},
    {"aop", "Argument of perigee (aop)", "degree", "argument of perigee (aop) in degrees"},
};
constexpr const char *used_in[] = {
    "ZuredFuncService.KepToEqnx",      "ZuredFuncService.KepToPosVel",    "ZuredFuncService.KepToUVW",
    "ZuredFuncService.EqnxToKep",      "ZuredFuncService.PosVelToKep",    "ZuredFuncService.PosVelMuToKep",
    "ZuredFuncService.SolveKepEqtn",   "ZuredFuncService.CompTrueAnomaly", "ZuredFuncService.KepOscToMean",
    "Sgp4PropService.Sgp4PosVelToKep",
};

// The base allocates the object with every argument, and the result must be an instance of this
// type before its vtab is overwritten. Otherwise TypeError is raised and the Ref drops the object.
PyObject *tp_new(PyTypeObject *t, PyObject *args, PyObject *kwds) {
    kvtk::Ref o(keplarian->tp_new(t, args, kwds));
    if (!o) return nullptr;
    if (!PyObject_TypeCheck(o.get(), &type)) {
        PyErr_Format(PyExc_TypeError, "%.200s allocation returned %.200s, not %.200s", keplarian->tp_name,
                     Py_TYPE(o.get())->tp_name, t->tp_name);
        return nullptr;
    }
    reinterpret_cast<Object *>(o.get())->vtab = &vtab;
    return o.release();
}

// The closure carries the element's index, 0 to 5, set in exec_module.
PyObject *get(PyObject *o, void *i) { return PyFloat_FromDouble(reinterpret_cast<Object *>(o)->_elements[(intptr_t)i]); }

// The conversion happens before the write, so a value that will not convert leaves the element as
// it was.
int set(PyObject *o, PyObject *value, void *i) {
    if (!value) return kvtk::refuse_delete();
    double v;
    if (!kvtk::to_c(value, &v)) return -1;
    reinterpret_cast<Object *>(o)->_elements[(intptr_t)i] = v;
    return 0;
}

// The state is (_elements, _time): the field names in order.
struct PickleLayout {
    static PyTypeObject *type() { return &::type; }
    static inline const char *cls = "MeanKeplarianElements";
    static std::vector<std::string> fields() { return {"_elements", "_time"}; }
    // The state is a tuple of a list of the six elements and the epoch, for example ([a, ecc, inc,
    // ma, raan, aop], time). If a float cannot be made, the Ref frees the half-filled list.
    static PyObject *get_fields(PyObject *o) {
        auto *self = reinterpret_cast<Object *>(o);
        kvtk::Ref list(PyList_New(6));
        if (!list) return nullptr;
        for (Py_ssize_t i = 0; i < 6; ++i) {
            PyObject *x = PyFloat_FromDouble(self->_elements[i]);
            if (!x) return nullptr;
            PyList_SET_ITEM(list.get(), i, x);
        }
        return Py_BuildValue("(Od)", list.get(), self->_time);
    }
    // A state shorter than two items raises IndexError. Both items are converted into locals
    // before any write, so bad state leaves the object unchanged.
    static bool set_fields(PyObject *o, PyObject *state) {
        if (PyTuple_GET_SIZE(state) < 2) {
            PyErr_SetString(PyExc_IndexError, "tuple index out of range");
            return false;
        }
        double values[6], time;
        if (!kvtk::values_from(PyTuple_GET_ITEM(state, 0), values, 6) ||
            !kvtk::to_c(PyTuple_GET_ITEM(state, 1), &time))
            return false;
        auto *self = reinterpret_cast<Object *>(o);
        std::memcpy(self->_elements, values, sizeof values);
        self->_time = time;
        return true;
    }
};
using Pickle = kvtk::Pickling<PickleLayout>;

// tp_getset points into this vector's storage, so it must not grow after the type is readied.
std::vector<PyGetSetDef> getset;
PyMethodDef methods[3];

// The base is imported before anything else, because its table is copied and its allocation is
// used. _ZuredElements is imported only to check that it is there, and pickling is set up last.
bool exec_module(PyObject *m) {
    KeplarianElementsVTab *base_vtab = nullptr;
    keplarian = kvtk::import_class("korvane.data.elements.keplarian_elements", "KeplarianElements",
                                   sizeof(KeplarianElementsObject), &base_vtab);
    if (!keplarian) return false;
    vtab = *base_vtab;
    // Cleared first, so a second run builds six properties again instead of appending more.
    getset.clear();
    for (size_t i = 0; i < 6; ++i)
        getset.push_back({elements[i].property, get, set, elements[i].doc, (void *)(intptr_t)i});
    getset.push_back({nullptr, nullptr, nullptr, nullptr, nullptr});
    methods[0] = Pickle::reduce_def();
    methods[1] = Pickle::setstate_def();
    methods[2] = {nullptr, nullptr, 0, nullptr};
    doc = kvtk::array_doc("Mean Keplarian Orbital Elements", nullptr, elements, 6, used_in,
                          sizeof used_in / sizeof used_in[0]);
    type.tp_name = "korvane.data.elements.mean_orbit_elements.MeanKeplarianElements";
    type.tp_basicsize = sizeof(Object);
    type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
    type.tp_doc = doc.c_str();
    type.tp_base = keplarian;
    type.tp_new = tp_new;
    type.tp_getset = getset.data();
    type.tp_methods = methods;
    // publish_vtable puts this module's copy of the table on the type, and the type goes into the
    // module only after both steps succeed.
    if (!kvtk::ready_type(&type, kvtk::Signature()) || !kvtk::publish_vtable(&type, &vtab) ||
        PyModule_AddObject(m, "MeanKeplarianElements", kvtk::new_ref(reinterpret_cast<PyObject *>(&type))) < 0)
        return false;
    _ZuredElementsVTab *zvtab = nullptr;
    zured = kvtk::import_class("korvane.data.elements.zured_elements", "_ZuredElements",
                               sizeof(_ZuredElementsObject), &zvtab);
    return zured && Pickle::init(m);
}

} // namespace

KVTK_MODULE(mean_orbit_elements, "korvane.data.elements", exec_module)
