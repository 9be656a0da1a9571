// korvane.data.keys.observation_key: ObsKey, the key of a loaded observation.
#include "observation_key.hpp"
#include "_key_class.hpp"

namespace {

// No extra fields, slots or properties beyond KeyDefaults, so ObsKey carries only the _ZuredKey
// head plus its own `key`, whose type ObsKeyObject fixes.
struct Decl : korvane::KeyDefaults {
    using Object = ObsKeyObject;
    using VTab = ObsKeyVTab;
    static constexpr const char *cls = "korvane.data.keys.observation_key.ObsKey";
    // Documentation for the `key` property, which returns the stored key through to_py.
    static constexpr const char *key_doc = "The library key for this object as an int64";
    static constexpr const char *doc =
        "Observation key used to locate a loaded observation\n"
        "\n"
        "ObsKey Format:\n"
        "    DDDddddddSSSSSSSEEE\n"
        "    DDD: day of year, without leading zeros (day 10 gives a key that begins with 10)\n"
        "    dddddd: fraction of the day, six digits\n"
        "    SSSSSSS: satellite number, seven digits padded with leading zeros\n"
        "    EEE: sensor number, three digits\n"
        "\n"
        "TODO: break the observation key up to pull out further information\n"
        "\n"
        "Used in:\n"
        "    ObsOpsService\n"
        "    ObsService\n"
        "    RotasService\n";
};

// Imports _ZuredKey, fills the slots (add_error from the base, set_key_and_verify from KeyClass),
// and readies the class. It is added under the name after the last dot of cls, ObsKey.
bool exec_module(PyObject *m) { return korvane::KeyClass<Decl>::exec_module(m); }

} // namespace

// Registers observation_key in the package korvane.data.keys, with exec_module as its execution
// step.
KVTK_MODULE(observation_key, "korvane.data.keys", exec_module)
