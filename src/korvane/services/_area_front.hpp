// The fronts of the library areas: each a front module over the area's
// implementation service, importing by class its binding, the groups and
// classes its declaration names in order, then the implementation class.
//   KORVANE_AREA_FRONT(sensor, SensorService, Sensor, base_key, sen_key, ...)
// makes korvane.services.sensor_front (binding SensorWrapper of
// korvane.wrappers.sensor_binding, base _SensorService of
// korvane.services._sensor_core).
#pragma once
#include "korvane/services/_import_groups.hpp"
#include "korvane/services/outside_services.hpp"
#include "kvtk/front.hpp"

#define KORVANE_AREA_FRONT(stem, Front, Area, ...)                                                                 \
    KVTK_FRONT_MODULE_LIST(                                                                                        \
        stem##_front, "korvane.services", Front,                                                                   \
        kvtk::join(korvane::imports::List1{KORVANE_CLASS("korvane.wrappers." #stem "_binding", Area##Wrapper)},    \
                   __VA_ARGS__,                                                                                    \
                   korvane::imports::List1{KORVANE_CLASS("korvane.services._" #stem "_core", _##Area##Service)}))
