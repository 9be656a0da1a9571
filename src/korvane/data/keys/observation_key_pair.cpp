// korvane.data.keys.observation_key_pair: arrays of two and three observation
// keys, array records over int64 values.
#include "observation_key_pair.hpp"
#include "kvtk/arrayrecord.hpp"
#include "kvtk/module.hpp"

namespace {

// Element descriptions shared by both classes. Two takes the first two and Three takes all three,
// so observation1 and observation2 carry the same names and docs in both.
constexpr kvtk::ArrayElement kObservations[] = {
    {"observation1", "Observation 1", "identifier", "The first observation ObsKey Identifier as an int64"},
    {"observation2", "Observation 2", "identifier", "The second observation ObsKey Identifier as an int64"},
    {"observation3", "Observation 3", "identifier", "The third observation ObsKey Identifier as an int64"},
};

// Declares TwoObsKeyArray for kvtk::ArrayRecord. Its element list must match, in count, the two
// int64 values of _observation_key_pair in TwoObsKeyArrayObject.
struct Two : kvtk::ArrayDefaults {
    using Object = TwoObsKeyArrayObject;
    using VTab = TwoObsKeyArrayVTab;
    static constexpr auto array = &Object::_observation_key_pair;
    static constexpr const char *array_name = "_observation_key_pair";
    static constexpr const char *cls = "korvane.data.keys.observation_key_pair.TwoObsKeyArray";
    static constexpr const char *title = "Array of two observation keys";
    // One description for each int64 in _observation_key_pair[2], in array order.
    static constexpr kvtk::ArrayElement elements[] = {kObservations[0], kObservations[1]};
    static constexpr const char *used_in[] = {"ObsOpsService"};
};

// Same as Two, but over the three int64 values of ThreeObsKeyArrayObject, adding observation3.
struct Three : kvtk::ArrayDefaults {
    using Object = ThreeObsKeyArrayObject;
    using VTab = ThreeObsKeyArrayVTab;
    static constexpr auto array = &Object::_observation_key_pair;
    static constexpr const char *array_name = "_observation_key_pair";
    static constexpr const char *cls = "korvane.data.keys.observation_key_pair.ThreeObsKeyArray";
    static constexpr const char *title = "Array of three observation keys";
    static constexpr kvtk::ArrayElement elements[] = {kObservations[0], kObservations[1], kObservations[2]};
    static constexpr const char *used_in[] = {"ObsOpsService", "RotasService"};
};

// Readies Two first. The && skips Three and returns false as soon as one class fails.
bool exec_module(PyObject *m) { return kvtk::ArrayRecord<Two>::ready(m) && kvtk::ArrayRecord<Three>::ready(m); }

} // namespace

// Registers exec_module as the setup step of observation_key_pair in korvane.data.keys.
KVTK_MODULE(observation_key_pair, "korvane.data.keys", exec_module)
