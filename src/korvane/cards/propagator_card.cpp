// korvane.cards.propagator_card: Card4p, the 4P propagator input card.  Its
// field table and its line table are the whole card: the defaults, the line
// written and the line read all derive from them.
#include "korvane/cards/propagator_card.hpp"
#include "kvtk/callargs.hpp"
#include "kvtk/cardline.hpp"
#include "kvtk/module.hpp"
#include "kvtk/pickle.hpp"
#include "kvtk/typeimport.hpp"

namespace {

using kvtk::card::Column;
using kvtk::card::Read;

// One Def per CARD_4P_FIELDS entry, in that order, thirty in all; the layout, the properties,
// tp_new, tp_init and dealloc all walk this array.
const auto fields = KVTK_FIELD_DEFS(Card4pObject, CARD_4P_FIELDS);

// The 80 columns, counted from 1.
const Column line_4p[] = {
    {"geo_model", 1, 2, Read::Int},
    {"geo_pert", 3, 3, Read::IntAt},
    {"drag_pert", 4, 4, Read::IntAt},
    {"solar_rad_pert", 5, 5, Read::IntAt},
    {"lunar_solar_pert", 6, 6, Read::IntAt},
    {"f10", 7, 9, Read::Int},
    {"f10_avg", 10, 12, Read::Int},
    {nullptr, 13, 13},
    {"ap", 14, 16, Read::Int},
    {nullptr, 17, 21},
    {"geo_trunc", 22, 23, Read::Int},
    {"step_conv", 24, 25, Read::Int},
    {"og_pert", 26, 26, Read::IntAt},
    {"tide_pert", 27, 27, Read::IntAt},
    {nullptr, 28, 31},
    {"coord_sys", 32, 32, Read::IntAt},
    {"out_coord_sys", 33, 33, Read::IntAt},
    {"reference_offset", 34, 48, Read::Text},
    {nullptr, 49, 52},
    {"n_terms", 53, 55, Read::Int},
    {nullptr, 56, 56},
    {"reeval", 57, 57, Read::Int},
    {nullptr, 58, 61},
    {"integ_step_mode", 62, 62, Read::IntAt},
    // Lines written before these three were read back may leave them blank.
    {"interp_mode", 63, 63, Read::IntAtOrZero},
    {nullptr, 64, 65},
    {"input_vector", 66, 66, Read::IntAtOrZero},
    {nullptr, 67, 72},
    {"_decay_control", 73, 73, Read::IntAtOrZero},
    {"step_size_method", 74, 74, Read::IntAt},
    {nullptr, 75, 75},
    {"init_step_size", 76, 78, Read::Float, 1},
    {"card_type", 79, 80, Read::Text, 0, true},
};

// Built in exec_module from fields and line_4p; load_defaults, write and read all go through it.
kvtk::card::Layout layout;
PyTypeObject type = kvtk::blank_type();
// One table for every instance: tp_new points each object here, and exec_module fills its slots
// with the dispatching Method slots.
Card4pVTab vtab{};
// Must live as long as the type, since tp_getset points into its storage; ends with a null entry.
std::vector<PyGetSetDef> getset;
// Characters in each blank string tp_init stores in the file-name fields.
constexpr Py_ssize_t kFileWidth = 512;

// -- the three overridable methods ------------------------------------------

kvtk::NoneResult load_default(Card4pObject *self) {
    // Per the field table's note, a field whose load_default value is null keeps what it holds.
    layout.load_defaults(reinterpret_cast<PyObject *>(self));
    return {kvtk::new_ref(Py_None)};
}

kvtk::Str to_line_4p(Card4pObject *self) {
    PyObject *o = reinterpret_cast<PyObject *>(self);
    // The flag tells write whether the object is exactly Card4p rather than a subclass instance.
    return {layout.write(o, Py_TYPE(o) == &type)};
}

kvtk::NoneResult load_line_4p(Card4pObject *self, kvtk::AnyObject line_4p) {
    // A refused line leaves the error set; per the method table's contract no field is changed.
    if (!layout.read(reinterpret_cast<PyObject *>(self), line_4p.obj)) return {nullptr};
    return {kvtk::new_ref(Py_None)};
}

using LoadDefault = kvtk::Method<&load_default>;
using ToLine = kvtk::Method<&to_line_4p>;
using LoadLine = kvtk::Method<&load_line_4p>;

// -- construction -------------------------------------------------------------

PyObject *tp_new(PyTypeObject *t, PyObject *, PyObject *) {
    // Every object field holds None before __init__ runs, so dealloc can clear each one even when
    // __init__ failed or never ran.
    PyObject *o = kvtk::new_instance(t);
    if (!o) return nullptr;
    reinterpret_cast<Card4pObject *>(o)->vtab = &vtab;
    for (const auto &s : fields)
        if (s.is_object()) s.at<PyObject *>(o) = kvtk::new_ref(Py_None);
    return o;
}

// Card4p(line_4p=None): the defaults when the line equals None, else the line.
int tp_init(PyObject *o, PyObject *args, PyObject *kwds) {
    static PyObject *names[] = {KV_STR("line_4p")};
    PyObject *line = nullptr;
    if (!kvtk::parse_optional("__init__", args, kwds, names, 1, 0, &line)) return -1;
    // An omitted line is treated as an explicit None.
    kvtk::Ref held = kvtk::Ref::borrow(line ? line : Py_None);
    // Equality, not identity: an object that compares equal to None also selects the defaults, and
    // a comparison that raises fails __init__.
    int is_none = PyObject_RichCompareBool(held.get(), Py_None, Py_EQ);
    if (is_none < 0) return -1;
    auto *self = reinterpret_cast<Card4pObject *>(o);
    // Through the instance's vtab, so a Python subclass's load_default or load_line_4p runs
    // instead; only failure matters, and r drops the None.
    kvtk::Ref r(is_none ? self->vtab->load_default(self).obj : self->vtab->load_line_4p(self, {held.get()}).obj);
    if (!r) return -1;
    // The file names are not part of the line: every construction blanks them.
    for (const auto &s : fields) {
        // Only Text fields whose def carries no text, listed with a null value in the field table;
        // they are set after the load so neither defaults nor the line reach them.
        if (s.kind != kvtk::field::Kind::Text || s.text) continue;
        // Maximum character 127 makes a compact ASCII string, one byte per character, so the
        // memset of kFileWidth bytes fills it with exactly 512 spaces.
        PyObject *blanks = PyUnicode_New(kFileWidth, 127);
        if (!blanks) return -1;
        std::memset(PyUnicode_DATA(blanks), ' ', kFileWidth);
        // The old value is released after the new string is stored.
        Py_SETREF(s.at<PyObject *>(o), blanks);
    }
    return 0;
}

void dealloc(PyObject *o) {
    for (const auto &s : fields)
        if (s.is_object()) Py_CLEAR(s.at<PyObject *>(o));
    // Frees through the object's own type, so subclass instances are released by their allocator.
    Py_TYPE(o)->tp_free(o);
}

// Five method entries and the terminator, filled in exec_module.
PyMethodDef methods[6];

bool exec_module(PyObject *m) {
    const std::string owner = "korvane.cards.propagator_card.Card4p";
    // Any failing init stops the module before a slot or def is taken from it; the layout is built
    // from both tables.
    if (!LoadDefault::init("load_default", "(Self *self)", owner) ||
        !ToLine::init("to_line_4p", "(Self *self)", owner) ||
        !LoadLine::init("load_line_4p", "(Self *self, kvtk::AnyObject line_4p)", owner) ||
        !layout.init(fields, line_4p))
        return false;
    vtab.load_default = &LoadDefault::slot;
    vtab.to_line_4p = &ToLine::slot;
    vtab.load_line_4p = &LoadLine::slot;
    methods[0] = LoadDefault::def(nullptr);
    methods[1] = ToLine::def(nullptr);
    methods[2] = LoadLine::def(nullptr);
    // The two refusing entries from kvtk for reduce and setstate.
    methods[3] = kvtk::refusing_reduce_def();
    methods[4] = kvtk::refusing_setstate_def();
    methods[5] = {nullptr, nullptr, 0, nullptr};
    // Cleared so that running exec again does not append a second set of properties.
    getset.clear();
    // Each property's closure is its own Def, which the kind's getter and setter use.
    for (const auto &s : fields)
        getset.push_back({s.name, kvtk::field::getter_for(s.kind), kvtk::field::setter_for(s.kind), nullptr,
                          const_cast<kvtk::field::Def *>(&s)});
    getset.push_back({nullptr, nullptr, nullptr, nullptr, nullptr});

    type.tp_name = "korvane.cards.propagator_card.Card4p";
    type.tp_basicsize = sizeof(Card4pObject);
    // Subclassing is allowed, which is what the vtab dispatch to Python overrides serves.
    type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
    type.tp_new = tp_new;
    type.tp_init = tp_init;
    type.tp_dealloc = dealloc;
    type.tp_methods = methods;
    type.tp_getset = getset.data();
    // The vtable is published only after the type is ready; the added reference is for the module,
    // as PyModule_AddObject takes it on success.
    return kvtk::ready_type(&type, kvtk::Signature().add("line_4p", "None")) && kvtk::publish_vtable(&type, &vtab) &&
           PyModule_AddObject(m, "Card4p", kvtk::new_ref(reinterpret_cast<PyObject *>(&type))) == 0;
}

} // namespace

KVTK_MODULE(propagator_card, "korvane.cards", exec_module)
