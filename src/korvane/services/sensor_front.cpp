// SensorService: the shared front of the sensor library.
#include "kvtk/front.hpp"
#include "korvane/services/_import_groups.hpp"
#include "korvane/services/outside_services.hpp"

using namespace korvane::imports;

KVTK_FRONT_MODULE_LIST(sensor_front, "korvane.services", SensorService,
                       kvtk::join(List1{KORVANE_CLASS("korvane.wrappers.sensor_binding", SensorWrapper)}, base_key,
                                  sen_key, sen_key_list, vector_classes, sat_key,
                                  List1{KORVANE_CLASS("korvane.services._sensor_core", _SensorService)}))
