// korvane.data.obs: the observation record BaseOb (one read-write property per
// field, constructed from optional arguments by position or keyword in field
// order), the observation-type classes derived from it, each with its own
// method table, and the C function CreateObservationFromFields.
#include "korvane/data/obs.hpp"
#include "geomkit/vector3.hpp"
#include "korvane/data/double_data_buffer.hpp"
#include "korvane/data/keys/observation_key.hpp"
#include "kvtk/callargs.hpp"
#include "kvtk/kinds.hpp"
#include "kvtk/module.hpp"
#include "kvtk/pickle.hpp"
#include <array>
#include <cstddef>

namespace {

using Object = BaseObObject;
using ObsKeyClass = kvtk::Imported<ObsKeyObject, ObsKeyVTab>;
using Vector3Class = kvtk::Imported<Vector3Object, Vector3VTab>;
using Buffer128Class = kvtk::Imported<DoubleDataBuffer128Object, DoubleDataBuffer128VTab>;

// What a field holds: any object (the characters), an instance of one class
// (never None), or a number.
enum class Kind { Any, Instance, Int32, Double };

// Describes one member of BaseObObject: its property name, what it holds and where it lies. Each
// entry serves the getter, the setter, construction and garbage collection alike.
struct Field {
    const char *name;
    Kind kind;
    Py_ssize_t offset;
    // A pointer to the imported class pointer, so the table can be built before the imports fill
    // it in.
    PyTypeObject *const *cls;  // Instance: the class, once imported
    const char *doc;

    // Reinterprets the bytes at offset as T. Callers must match T to kind: PyObject * when
    // is_object(), int32_t for Int32 and double for Double.
    template <class T> T &at(PyObject *o) const { return *reinterpret_cast<T *>(reinterpret_cast<char *>(o) + offset); }
    bool is_object() const { return kind == Kind::Any || kind == Kind::Instance; }
};

// #name makes the property name identical to the member it reads.
#define OB_FIELD(name, kind, cls, doc) Field{#name, Kind::kind, (Py_ssize_t)offsetof(Object, name), cls, doc}

// The record's fields in order: the key, then the observation field set.
const std::array fields{
    OB_FIELD(observation_key, Instance, &ObsKeyClass::type, "The observation's key (ObsKey)."),
    OB_FIELD(secClass, Any, nullptr, "The security classification, a one-character text."),
    OB_FIELD(satNum, Int32, nullptr, "The satellite number."),
    OB_FIELD(senNum, Int32, nullptr, "The sensor number."),
    OB_FIELD(obsTimeDs50UTC, Double, nullptr, "The observation time, days since 1950 UTC."),
    OB_FIELD(elOrDec, Double, nullptr, "The elevation or declination, degrees."),
    OB_FIELD(azOrRA, Double, nullptr, "The azimuth or right ascension, degrees."),
    OB_FIELD(range, Double, nullptr, "The range, km."),
    OB_FIELD(rangeRate, Double, nullptr, "The range rate, km/s."),
    OB_FIELD(elRate, Double, nullptr, "The elevation rate, degrees/s."),
    OB_FIELD(azRate, Double, nullptr, "The azimuth rate, degrees/s."),
    OB_FIELD(rangeAccel, Double, nullptr, "The range acceleration, km/s^2."),
    OB_FIELD(obsType, Any, nullptr, "The observation type, a one-character text."),
    OB_FIELD(trackInd, Int32, nullptr, "The track position indicator: 3 start of track, 4 in track, 5 end of track."),
    OB_FIELD(ASTAT, Int32, nullptr, "The association status assigned by SPADOC."),
    OB_FIELD(siteTag, Int32, nullptr, "The original satellite number."),
    OB_FIELD(spadocTag, Int32, nullptr, "The SPADOC-assigned tag number."),
    OB_FIELD(pos, Instance, &Vector3Class::type, "The position X, Y, Z, km (ECI or EFG), a Vector3."),
    OB_FIELD(vel, Instance, &Vector3Class::type, "The velocity X, Y, Z, km/s (ECI or EFG), a Vector3."),
    OB_FIELD(extArr, Instance, &Buffer128Class::type,
             "The extra array, reserved for future use, a DoubleDataBuffer128."),
};
// Twenty: the key plus the nineteen fields of the field set.
constexpr Py_ssize_t kCount = (Py_ssize_t)fields.size();

// A field that was not given: the characters' defaults, a new object of the
// field's class made for this record, zero for numbers.
PyObject *make_default(const Field &f) {
    // Only object fields reach here. Of the two Any fields, secClass defaults to "U" and obsType
    // to "0". An Instance field calls its class with no arguments, giving a new object each time.
    if (f.kind == Kind::Any) return PyUnicode_FromString(f.offset == offsetof(Object, secClass) ? "U" : "0");
    return PyObject_CallNoArgs(reinterpret_cast<PyObject *>(*f.cls));
}

// -- the classes: BaseOb, then one per observation type, each with its table ----------

#define OB_TYPE_NAME(Class) #Class,
// BaseOb followed by the fourteen observation-type names, fifteen in all. types and tables share
// this indexing.
const char *const type_names[] = {"BaseOb", KORVANE_OBSERVATION_TYPES(OB_TYPE_NAME)};
constexpr size_t kTypes = sizeof type_names / sizeof *type_names;
PyTypeObject types[kTypes];
BaseObVTab tables[kTypes];
PyTypeObject &base_type = types[0];

// The table of the nearest of these classes in `t`'s bases.
BaseObVTab *table_for(PyTypeObject *t) {
    // Walks the tp_base chain. A class derived from ObType3 finds table 3, while a class outside
    // these fifteen falls back to BaseOb's table.
    for (; t; t = t->tp_base)
        for (size_t i = 0; i < kTypes; ++i)
            if (t == &types[i]) return &tables[i];
    return &tables[0];
}

// Sets the table and puts None into every object field, so traverse, clear, dealloc and tp_init's
// swap always find a valid reference, even if __init__ never runs.
PyObject *tp_new(PyTypeObject *t, PyObject *, PyObject *) {
    PyObject *o = kvtk::new_instance(t);
    if (!o) return nullptr;
    reinterpret_cast<Object *>(o)->vtab = table_for(t);
    for (const Field &f : fields)
        if (f.is_object()) f.at<PyObject *>(o) = kvtk::new_ref(Py_None);
    return o;
}

// Numbers first, in field order, then the objects' classes, then the
// defaults made for this record, in field order; every field is stored at
// once, so a refused construction leaves the record as it was.
int tp_init(PyObject *o, PyObject *args, PyObject *kwds) {
    // Interned once, on the first call, and kept for every later construction.
    static PyObject *names[kCount];
    if (!names[0])
        for (Py_ssize_t i = 0; i < kCount; ++i)
            if (!(names[i] = PyUnicode_InternFromString(fields[i].name))) return -1;
    PyObject *given[kCount];
    // An argument not given leaves given[i] null.
    if (!kvtk::parse_optional("__init__", args, kwds, names, kCount, 0, given)) return -1;
    int32_t ints[kCount] = {};
    double doubles[kCount] = {};
    for (Py_ssize_t i = 0; i < kCount; ++i) {
        if (!given[i]) continue;
        // Numbers are converted into locals, so a failed conversion returns before the record is
        // touched.
        if (fields[i].kind == Kind::Int32 && !kvtk::to_c(given[i], &ints[i])) return -1;
        if (fields[i].kind == Kind::Double && !kvtk::to_c(given[i], &doubles[i])) return -1;
    }
    // Classes are checked before any default is made, so a bad pos creates no objects that would
    // need dropping.
    for (Py_ssize_t i = 0; i < kCount; ++i)
        if (given[i] && fields[i].kind == Kind::Instance &&
            !kvtk::check_instance(given[i], *fields[i].cls, fields[i].name, false))
            return -1;
    PyObject *objects[kCount] = {};
    for (Py_ssize_t i = 0; i < kCount; ++i) {
        if (!fields[i].is_object()) continue;
        // A given object gets its own reference; a missing one is made fresh. Two BaseOb() records
        // therefore never share a pos, vel or extArr.
        objects[i] = given[i] ? kvtk::new_ref(given[i]) : make_default(fields[i]);
        if (!objects[i]) {
            // The entries not yet reached are still null, and Py_XDECREF skips them.
            for (PyObject *made : objects) Py_XDECREF(made);
            return -1;
        }
    }
    // The old references are dropped only after every field is stored. Any code that runs when one
    // is released then sees a fully updated record.
    PyObject *old[kCount] = {};
    for (Py_ssize_t i = 0; i < kCount; ++i) {
        const Field &f = fields[i];
        // A number not given is reset to 0 even when re-initialising. ob.__init__(satNum=5) sets
        // senNum back to 0.
        if (f.kind == Kind::Int32) f.at<int32_t>(o) = given[i] ? ints[i] : 0;
        else if (f.kind == Kind::Double) f.at<double>(o) = given[i] ? doubles[i] : 0.0;
        else {
            old[i] = f.at<PyObject *>(o);
            f.at<PyObject *>(o) = objects[i];
        }
    }
    for (PyObject *was : old) Py_XDECREF(was);
    return 0;
}

// closure is the Field this property was built from; object fields are returned as new references.
PyObject *get(PyObject *o, void *closure) {
    const Field &f = *static_cast<const Field *>(closure);
    switch (f.kind) {
    case Kind::Int32: return PyLong_FromLong(f.at<int32_t>(o));
    case Kind::Double: return PyFloat_FromDouble(f.at<double>(o));
    default: return kvtk::new_ref(f.at<PyObject *>(o));
    }
}

// Numbers are converted straight into the field. An Any field accepts any object, None included.
int set(PyObject *o, PyObject *value, void *closure) {
    const Field &f = *static_cast<const Field *>(closure);
    if (!value) return kvtk::refuse_delete();
    switch (f.kind) {
    case Kind::Int32: return kvtk::to_c(value, &f.at<int32_t>(o)) ? 0 : -1;
    case Kind::Double: return kvtk::to_c(value, &f.at<double>(o)) ? 0 : -1;
    case Kind::Instance:
        // Never None: the observation service hands this object's storage to the library.
        if (!kvtk::convertible(value, *f.cls, false)) return -1;
        break;
    default: break;
    }
    // Py_SETREF stores the new reference before releasing the old one.
    Py_SETREF(f.at<PyObject *>(o), kvtk::new_ref(value));
    return 0;
}

// Every object field is visited, whether it holds None or not.
int traverse(PyObject *o, visitproc visit, void *arg) {
    for (const Field &f : fields)
        if (f.is_object()) Py_VISIT(f.at<PyObject *>(o));
    return 0;
}

// Fields are reset to None rather than null, so getters still return an object after a collection
// clears the record.
int clear(PyObject *o) {
    for (const Field &f : fields)
        if (f.is_object()) Py_XSETREF(f.at<PyObject *>(o), kvtk::new_ref(Py_None));
    return 0;
}

// Untracked first, so the collector cannot visit fields while they are being cleared.
void dealloc(PyObject *o) {
    PyObject_GC_UnTrack(o);
    for (const Field &f : fields)
        if (f.is_object()) Py_CLEAR(f.at<PyObject *>(o));
    Py_TYPE(o)->tp_free(o);
}

// Slot 0: the nineteen fields of the field set, in order.
PyObject *all_fields(Object *self) {
    PyObject *o = reinterpret_cast<PyObject *>(self);
    kvtk::Ref t(PyTuple_New(kCount - 1));
    if (!t) return nullptr;
    for (Py_ssize_t i = 1; i < kCount; ++i) {
        PyObject *v = get(o, const_cast<Field *>(&fields[i]));
        if (!v) return nullptr;
        PyTuple_SET_ITEM(t.get(), i - 1, v);
    }
    return t.release();
}

// All four objects are checked before anything is built, so a wrong argument creates no record.
PyObject *create_observation(PyObject *observation_key, char secClass, int32_t satNum, int32_t senNum,
                             double obsTimeDs50UTC, double elOrDec, double azOrRA, double range, double rangeRate,
                             double elRate, double azRate, double rangeAccel, char obsType, int32_t trackInd,
                             int32_t ASTAT, int32_t siteTag, int32_t spadocTag, PyObject *pos, PyObject *vel,
                             PyObject *extArr) {
    if (!kvtk::check_instance(observation_key, ObsKeyClass::type, "observation_key", false) ||
        !kvtk::check_instance(pos, Vector3Class::type, "pos", false) ||
        !kvtk::check_instance(vel, Vector3Class::type, "vel", false) ||
        !kvtk::check_instance(extArr, Buffer128Class::type, "extArr", false))
        return nullptr;
    // Each char becomes a one-character text. The obsType conversion is skipped when the secClass
    // one fails.
    kvtk::Ref cls(kvtk::to_py(kvtk::CharText{secClass}));
    kvtk::Ref type(cls ? kvtk::to_py(kvtk::CharText{obsType}) : nullptr);
    // Calls tp_new directly on BaseOb, so the result is always exactly a BaseOb and tp_init never
    // runs; every field is therefore set below.
    kvtk::Ref o(type ? tp_new(&base_type, nullptr, nullptr) : nullptr);
    if (!o) return nullptr;
    Object *ob = reinterpret_cast<Object *>(o.get());
    // Replaces the None that tp_new placed in the field.
    Py_SETREF(ob->observation_key, kvtk::new_ref(observation_key));
    Py_SETREF(ob->secClass, cls.release());
    ob->satNum = satNum;
    ob->senNum = senNum;
    ob->obsTimeDs50UTC = obsTimeDs50UTC;
    ob->elOrDec = elOrDec;
    ob->azOrRA = azOrRA;
    ob->range = range;
    ob->rangeRate = rangeRate;
    ob->elRate = elRate;
    ob->azRate = azRate;
    ob->rangeAccel = rangeAccel;
    Py_SETREF(ob->obsType, type.release());
    ob->trackInd = trackInd;
    ob->ASTAT = ASTAT;
    ob->siteTag = siteTag;
    ob->spadocTag = spadocTag;
    Py_SETREF(ob->pos, kvtk::new_ref(pos));
    Py_SETREF(ob->vel, kvtk::new_ref(vel));
    Py_SETREF(ob->extArr, kvtk::new_ref(extArr));
    return o.release();
}

// One property per field plus a zeroed entry that ends the table.
PyGetSetDef getset[kCount + 1] = {};
PyMethodDef methods[] = {kvtk::refusing_reduce_def(), kvtk::refusing_setstate_def(), {nullptr, nullptr, 0, nullptr}};
// tp_name and tp_doc point into these strings, so they must outlive the classes.
std::string names_full[kTypes];
std::string docs[kTypes];

constexpr const char *kBaseDoc =
    "BaseOb(observation_key=ObsKey(), secClass='U', satNum=0, senNum=0, obsTimeDs50UTC=0.0, elOrDec=0.0,\n"
    "       azOrRA=0.0, range=0.0, rangeRate=0.0, elRate=0.0, azRate=0.0, rangeAccel=0.0, obsType='0',\n"
    "       trackInd=0, ASTAT=0, siteTag=0, spadocTag=0, pos=Vector3(), vel=Vector3(),\n"
    "       extArr=DoubleDataBuffer128())\n\n"
    "One observation: its key and the fields the observation library exchanges, each a read-write\n"
    "property.  Every argument may be given by position or by keyword; the objects not given are\n"
    "made new for each record.  observation_key, pos, vel and extArr hold an instance of their class.";

// The constructor's parameters, every class's: each field with what it holds when not given.
bool signature(kvtk::Signature *sig) {
    // Any fields show the repr of their made default, 'U' or '0'. Instance fields show
    // kMadeDefault, since their default is made new per record.
    for (const Field &f : fields) {
        if (f.kind == Kind::Any) {
            kvtk::Ref made(make_default(f));
            kvtk::Ref text(made ? PyObject_Repr(made.get()) : nullptr);
            const char *t = text ? PyUnicode_AsUTF8(text.get()) : nullptr;
            if (!t) return false;
            sig->add(f.name, t);
        } else {
            sig->add(f.name, f.kind == Kind::Instance ? kvtk::kMadeDefault : f.kind == Kind::Int32 ? "0" : "0.0");
        }
    }
    return true;
}

bool ready_types(PyObject *m) {
    kvtk::Signature sig;
    if (!signature(&sig)) return false;
    // Each property's closure points at its Field, which is how get and set find the member.
    for (Py_ssize_t i = 0; i < kCount; ++i)
        getset[i] = {fields[(size_t)i].name, get, set, fields[(size_t)i].doc, const_cast<Field *>(&fields[(size_t)i])};
    for (size_t i = 0; i < kTypes; ++i) {
        PyTypeObject &t = types[i];
        t = kvtk::blank_type();
        tables[i].fields = &all_fields;
        names_full[i] = std::string("korvane.data.obs.") + type_names[i];
        // Adding 6 skips "ObType": "ObTypeV" gives the doc "An observation of type V, a BaseOb."
        // and "ObType16" gives 16.
        docs[i] = i == 0 ? kBaseDoc : std::string("An observation of type ") + (type_names[i] + 6) + ", a BaseOb.";
        t.tp_name = names_full[i].c_str();
        t.tp_doc = docs[i].c_str();
        t.tp_basicsize = sizeof(Object);
        t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC;
        t.tp_dealloc = dealloc;
        t.tp_traverse = traverse;
        t.tp_clear = clear;
        // Only BaseOb defines construction, properties and methods; each subclass inherits them
        // through tp_base but still publishes its own table below.
        if (i == 0) {
            t.tp_new = tp_new;
            t.tp_init = tp_init;
            t.tp_getset = getset;
            t.tp_methods = methods;
        } else {
            t.tp_base = &base_type;
        }
        // Stops at the first class that fails. new_ref supplies the reference that
        // PyModule_AddObject steals on success.
        if (!kvtk::ready_type(&t, sig) || !kvtk::publish_vtable(&t, &tables[i]) ||
            PyModule_AddObject(m, type_names[i], kvtk::new_ref(reinterpret_cast<PyObject *>(&t))) < 0)
            return false;
    }
    return true;
}

bool exec_module(PyObject *m) {
    // Each class is imported by module, name and the instance size this code expects.
    const kvtk::TypeImport classes[] = {
        {"korvane.data.keys.observation_key", "ObsKey", sizeof(ObsKeyObject)},
        {"geomkit.vector3", "Vector3", sizeof(Vector3Object)},
        {"korvane.data.double_data_buffer", "DoubleDataBuffer128", sizeof(DoubleDataBuffer128Object)},
    };
    const kvtk::Capture captures[] = {{"ObsKey", ObsKeyClass::store},
                                      {"Vector3", Vector3Class::store},
                                      {"DoubleDataBuffer128", Buffer128Class::store}};
    const CreateObservationFromFieldsFn create = &create_observation;
    // The classes are imported before any type is readied, because construction and
    // CreateObservationFromFields check against them. The function is exported last.
    return kvtk::import_types(classes, 3, captures, 3) && ready_types(m) &&
           kvtk::export_function(m, "CreateObservationFromFields", create, kCreateObservationFromFieldsSignature);
}

} // namespace

// Registers exec_module as the executor of module obs in package korvane.data.
KVTK_MODULE(obs, "korvane.data", exec_module)
