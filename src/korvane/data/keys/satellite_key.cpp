// korvane.data.keys.satellite_key: SatKey, the key of a loaded satellite.
#include "satellite_key.hpp"
#include "_key_class.hpp"

namespace {

using Self = SatKeyObject;

// Slot 2 of SatKey's table gives the address of the int64 key inside the object, so the key can be
// written in place rather than through set_key_and_verify.
int64_t *key_ptr(Self *self) { return &self->key; }

// A property beyond the common key properties. It reads and writes the int32 is_initialized as a
// boolean through the korvane flag helpers. The all-null entry ends the table.
PyGetSetDef extra[] = {
    {"is_initialized", korvane::get_flag<Self, &Self::is_initialized>,
     korvane::set_flag<Self, &Self::is_initialized>, "True if a satellite key is initialized in a propagator", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

struct Decl : korvane::KeyDefaults {
    using Object = SatKeyObject;
    using VTab = SatKeyVTab;
    static constexpr const char *cls = "korvane.data.keys.satellite_key.SatKey";
    static constexpr const char *key_doc = "The library key for this SatKey as an int64";
    static constexpr const char *doc =
        "Satellite key used to locate a loaded satellite\n"
        "\n"
        "TODO: give the definition of the satellite key\n"
        "TODO: break the satellite key up to pull out further information\n"
        "\n"
        "Used in:\n"
        "    BatchDCService\n"
        "    ComboService\n"
        "    ExtEphemService\n"
        "    LamodService\n"
        "    RotasService\n"
        "    SatStateService\n"
        "    SensorService\n"
        "    SpPropService\n"
        "    SpVecService\n"
        "    TleService\n"
        "    VcmService\n";
    // A new SatKey starts with is_initialized false.
    static void init_fields(Self *self) { self->is_initialized = 0; }
    // Fills slot 2, the one slot SatKey adds after the two it shares with the other keys.
    static void extra_slots(VTab &vtab) { vtab.key_ptr = &key_ptr; }
    static inline PyGetSetDef *extra_getset = extra;
};

// Holds the table layout in place: key_ptr must be the third pointer, after add_error and
// set_key_and_verify, where callers look for slot 2.
static_assert(offsetof(SatKeyVTab, key_ptr) == 2 * sizeof(void *), "slot 2 is key_ptr");

// Builds SatKey through the shared key class template, using the extra slot, field and property
// declared above.
bool exec_module(PyObject *m) { return korvane::KeyClass<Decl>::exec_module(m); }

} // namespace

KVTK_MODULE(satellite_key, "korvane.data.keys", exec_module)
