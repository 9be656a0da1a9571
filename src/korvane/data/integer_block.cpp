// korvane.data.integer_block: the integer buffers.
#include "korvane/data/integer_block.hpp"
#include "kvtk/module.hpp"

namespace {

// Each expansion gives a declaration (element type, count, class path, short name, class doc,
// array doc). Int256 adds a trailing used_in list for its documentation.
KORVANE_DATA_BUFFER(Int200, int32_t, 200, "korvane.data.integer_block.IntDataBuffer200", "IntDataBuffer200",
                    "An array of 200 integers.", "The data array of 200 integers")
KORVANE_DATA_BUFFER(Int256, int32_t, 256, "korvane.data.integer_block.IntDataBuffer256", "IntDataBuffer256",
                    "An array of 256 integers used as the integer input parameters and as the integer output\n"
                    "parameters of the batch differential correction.",
                    "The data array of 256 integers",
                    static constexpr const char *used_in[] = {"BatchDCService.BatchDCSetParams",
                                                              "BatchDCService.BatchDCGetParams",
                                                              "BatchDCService.BatchDCSolve"};)

bool exec_module(PyObject *m) { return kvtk::ArrayRecord<Int200>::ready(m) && kvtk::ArrayRecord<Int256>::ready(m); }

} // namespace

// The module adds both classes; if IntDataBuffer200 fails, IntDataBuffer256 is not readied.
KVTK_MODULE(integer_block, "korvane.data", exec_module)
