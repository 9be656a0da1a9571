// _BatchDCService: the service of the batch differential correction library
// (its parameters as two arrays and a text, loaded, saved and set, and the
// correction of one satellite).
#pragma once
#include "korvane/data/_common.hpp"
#include "korvane/data/double_data_buffer.hpp"
#include "korvane/data/integer_block.hpp"
#include "korvane/data/keys/satellite_key.hpp"
#include "korvane/wrappers/orbit_fit_binding.hpp"
#include "kvtk/kinds.hpp"
#include "kvtk/service.hpp"

// The classes the operations use, as the module imports them.
namespace korvane::orbitfit {
using IntBuffer256Class = kvtk::Imported<IntDataBuffer256Object, IntDataBuffer256VTab>;
using DoubleBuffer256Class = kvtk::Imported<DoubleDataBuffer256Object, DoubleDataBuffer256VTab>;
using SatKeyClass = kvtk::Imported<SatKeyObject, SatKeyVTab>;

using IntBuffer256Arg = kvtk::Record<IntBuffer256Class>;
using DoubleBuffer256Arg = kvtk::Record<DoubleBuffer256Class>;
using SatKeyArg = kvtk::Key<SatKeyClass>;
} // namespace korvane::orbitfit

// One operation per export, slot for slot with BatchDCWrapper's table.
#define ORBIT_FIT_OPS(X)                                                                                  \
    X(BatchDCInit, int32_t, (Self * self, int64_t apPtr))                                                 \
    X(BatchDCGetInfo, kvtk::Str, (Self * self))                                                           \
    X(BatchDCLoadFile, int32_t, (Self * self, korvane::FileName batchDCInputFile))                               \
    X(BatchDCLoadCard, int32_t, (Self * self, kvtk::Text card))                                           \
    X(BatchDCSaveFile, int32_t, (Self * self, korvane::FileName batchDCFile, int32_t saveMode, int32_t saveForm)) \
    X(BatchDCGetParams, PyObject *, (Self * self))                                                        \
    X(BatchDCSetParams, PyObject *,                                                                       \
      (Self * self, korvane::orbitfit::IntBuffer256Arg paramInts,                                         \
       korvane::orbitfit::DoubleBuffer256Arg paramReals, kvtk::Text paramStr))                            \
    X(BatchDCSolve, PyObject *, (Self * self, korvane::orbitfit::SatKeyArg satKey))

KVTK_DECLARE_SERVICE(_BatchDCService, _orbit_fit_binding, ORBIT_FIT_OPS)
