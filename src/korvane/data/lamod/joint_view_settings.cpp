// korvane.data.lamod.joint_view_settings: an array record of three int32
// sensor numbers behind a view, with the plain int32 view option before it;
// no pickling.
#include "joint_view_settings.hpp"
#include "kvtk/arrayrecord.hpp"
#include "kvtk/module.hpp"

namespace {

// Text of the five view options. Both the class description and the view_option field's doc use
// it, so the two always read the same.
#define VIEW_OPTIONS                                                                                          \
    "    0 = normal looks: one sensor and one satellite\n"                                                    \
    "    1 = two sites against the same satellite; the second must be a ground sensor, the first may be "    \
    "orbiting\n"                                                                                              \
    "    2 = one orbiting sensor against the satellite, while a second site (must be a ground site) views "   \
    "the orbiting sensor\n"                                                                                   \
    "    3 = one orbiting sensor against the satellite, while a second and a third site (both must be ground " \
    "sites) view the orbiting sensor\n"                                                                       \
    "    4 = one orbiting sensor against the satellite, while a second and a third site (both must be sites) " \
    "view the same satellite"

// ArrayRecord declaration of ConcurrentViewOptions: the three int32 sensor numbers in
// _sensor_array, each as its own property and all together as the sensors view, plus the plain
// view_option field before them.
struct Decl : kvtk::ArrayDefaults {
    using Object = ConcurrentViewOptionsObject;
    using VTab = ConcurrentViewOptionsVTab;
    static constexpr auto array = &Object::_sensor_array;
    static constexpr const char *array_name = "_sensor_array";
    static constexpr const char *cls = "korvane.data.lamod.joint_view_settings.ConcurrentViewOptions";
    static constexpr const char *title = "Concurrent sensor viewing options";
    static constexpr const char *description = "View options:\n" VIEW_OPTIONS;
    static constexpr const char *heading = "Sensors";
    // One element for each int32 in _sensor_array[3], in array order: sensor1 is index 0 and
    // sensor3 is index 2.
    static constexpr kvtk::ArrayElement elements[] = {
        {"sensor1", "sensor 1", "identifier", "The first sensor SenKey identifier as an int"},
        {"sensor2", "sensor 2", "identifier", "The second sensor SenKey identifier as an int"},
        {"sensor3", "sensor 3", "identifier", "The third sensor SenKey identifier as an int"},
    };
    // _sensor_view lies over _sensor_array itself, so changes through sensors and through sensor1
    // to sensor3 reach the same three ints that slot 0 points to.
    static constexpr auto view = &Object::_sensor_view;
    static constexpr const char *view_property = "sensors";
    static constexpr const char *view_doc = "An array of 3 sensors used in the concurrent view options";
    // The look-angle calls that read or write this record, listed in its documentation.
    static constexpr const char *used_in[] = {"Lamod.LamodSet3pAll", "Lamod.LamodGet3pAll"};
    static constexpr std::array fields = {
        kvtk::field::Int32::def("view_option", offsetof(Object, view_option), 0, "The view option 0-4\n" VIEW_OPTIONS)};
    static constexpr bool pickles = false;
    // Order in which properties are listed: view_option, then the sensors view, then its three
    // elements.
    static constexpr const char *property_order[] = {"view_option", "sensors", "sensor1", "sensor2", "sensor3"};
};

// Readies ConcurrentViewOptions on the module and returns false if that fails.
bool exec_module(PyObject *m) { return kvtk::ArrayRecord<Decl>::ready(m); }

} // namespace

KVTK_MODULE(joint_view_settings, "korvane.data.lamod", exec_module)
