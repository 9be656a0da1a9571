// DoubleDataBuffer100, 128, 200, 256, 512 and 1000
// (korvane.data.double_data_buffer): that many doubles inside the object,
// shaped like the integer buffers; slot 0 gives a double*.
#pragma once
#include "korvane/data/_data_buffer.hpp"

#define KORVANE_DOUBLE_BUFFERS(X) X(100) X(128) X(200) X(256) X(512) X(1000)

#define KORVANE_DOUBLE_BUFFER_TYPES(N)                                 \
    using DoubleDataBuffer##N##Object = DataBufferObject<double, N>;   \
    using DoubleDataBuffer##N##VTab = DataBufferVTab<double, N>;
KORVANE_DOUBLE_BUFFERS(KORVANE_DOUBLE_BUFFER_TYPES)
#undef KORVANE_DOUBLE_BUFFER_TYPES
