// _DllMainService: the service of the library's main file, which hands out
// the library handle (apptr) that every other library's init takes.
#pragma once
#include "korvane/data/_common.hpp"
#include "kvtk/service.hpp"
#include "korvane/wrappers/library_main_binding.hpp"

#define LIBRARY_MAIN_OPS(X)                                                     \
    X(DllMainInit, int64_t, (Self * self))                                      \
    X(DllMainGetInfo, kvtk::Str, (Self * self))                                 \
    X(DllMainLoadFile, int32_t, (Self * self, korvane::FileName dllMainFile))          \
    X(OpenLogFile, int32_t, (Self * self, korvane::FileName fileName))                 \
    X(CloseLogFile, PyObject *, (Self * self))                                  \
    X(GetLastErrMsg, kvtk::Str, (Self * self))                                  \
    X(GetLastInfoMsg, kvtk::Str, (Self * self))

KVTK_DECLARE_SERVICE_EX(_DllMainService, _library_main_binding, LIBRARY_MAIN_OPS, int64_t apptr;)
