// SensorService: the shared front of the sensor library.
#include "korvane/services/_area_front.hpp"

using namespace korvane::imports;

KORVANE_AREA_FRONT(sensor, SensorService, Sensor, base_key, sen_key, sen_key_list, vector_classes, sat_key)
