// IntDataBuffer200 and IntDataBuffer256 (korvane.data.integer_block): 200 and
// 256 signed 32-bit integers inside the object; slot 0 gives an int32_t*.
#pragma once
#include "korvane/data/_data_buffer.hpp"

using IntDataBuffer200Object = DataBufferObject<int32_t, 200>;
using IntDataBuffer200VTab = DataBufferVTab<int32_t, 200>;
using IntDataBuffer256Object = DataBufferObject<int32_t, 256>;
using IntDataBuffer256VTab = DataBufferVTab<int32_t, 256>;
