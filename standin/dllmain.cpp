// Stand-in for the library's main file: the library handle, version and
// message texts, and the log file switches.
#include "standin.hpp"

using namespace standin;

namespace {
// Above 32 bits, so a handle cut to 32 bits anywhere on its way shows.
constexpr int64_t kHandle = 0x5A5A0000C0DELL;
}

STANDIN_API int64_t DllMainInit(void) { return run(__func__, int64_t{kHandle}); }

STANDIN_API void DllMainGetInfo(char *infoStr) {
    Call(__func__).out(infoStr);
    std::string info = "Stand-in DllMain 1.0";
    info.resize(128, ' ');
    put_text(infoStr, 128, info);
}

STANDIN_API int32_t DllMainLoadFile(const char *dllMainFile) { return run(__func__, 0, dllMainFile); }

// Opens nothing: the stand-in writes no files.
STANDIN_API int32_t OpenLogFile(const char *fileName) { return run(__func__, 0, fileName); }

STANDIN_API void CloseLogFile(void) { act(__func__); }

// The messages are written as they are, ended by a zero when shorter than the
// buffer.
STANDIN_API void GetLastErrMsg(char *lastErrMsg) {
    Call(__func__).out(lastErrMsg);
    put_text(lastErrMsg, 128, last_error());
}

STANDIN_API void GetLastInfoMsg(char *lastInfoMsg) {
    Call(__func__).out(lastInfoMsg);
    put_text(lastInfoMsg, 128, "Stand-in DllMain: nothing to report");
}
