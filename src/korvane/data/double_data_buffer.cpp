// korvane.data.double_data_buffer: the double buffers.
#include "korvane/data/double_data_buffer.hpp"
#include "kvtk/module.hpp"

namespace {

// For each size N, declares Double##N over N doubles with its class name, short name and
// documentation.
#define DECLARE(N)                                                                           \
    KORVANE_DATA_BUFFER(Double##N, double, N, "korvane.data.double_data_buffer.DoubleDataBuffer" #N, \
                        "DoubleDataBuffer" #N, "An array of " #N " doubles.",               \
                        "The data array of " #N " doubles")
KORVANE_DOUBLE_BUFFERS(DECLARE)
#undef DECLARE

bool exec_module(PyObject *m) {
#define READY(N) &&kvtk::ArrayRecord<Double##N>::ready(m)
    // Expands to true && ready(Double100) && ... && ready(Double1000), stopping at the first
    // failure.
    return true KORVANE_DOUBLE_BUFFERS(READY);
#undef READY
}

} // namespace

KVTK_MODULE(double_data_buffer, "korvane.data", exec_module)
