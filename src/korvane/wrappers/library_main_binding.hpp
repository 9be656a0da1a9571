// DllMainWrapper: the binding of the library's main file.
#pragma once
#include "kvtk/binding.hpp"

// DllMainInit takes no argument and returns int64_t, where each other area's Init row here takes
// one int64_t. The file, log and message rows pass text through char pointers.
#define DLLMAIN_EXPORTS(X)                          \
    X(DllMainInit, int64_t())                       \
    X(DllMainGetInfo, void(char *))                 \
    X(DllMainLoadFile, int32_t(const char *))       \
    X(OpenLogFile, int32_t(const char *))           \
    X(CloseLogFile, void())                         \
    X(GetLastErrMsg, void(char *))                  \
    X(GetLastInfoMsg, void(char *))

// Declares DllMainWrapper from DLLMAIN_EXPORTS.
KVTK_DECLARE_BINDING(DllMainWrapper, DLLMAIN_EXPORTS)
