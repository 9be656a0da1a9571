/*
 * Defines the korvane.wrappers module for SensorWrapper from the header's SENSOR_EXPORTS table.
 */
#include "sensor_binding.hpp"

KVTK_BINDING_MODULE(sensor_binding, "korvane.wrappers", SensorWrapper, "Sensor", SENSOR_EXPORTS)
