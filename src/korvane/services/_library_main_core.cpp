/*
 * The service module of the library's main file: each operation forwards to the DllMainWrapper
 * export of the same name and converts the result. File names go in through 512-character text,
 * and text comes back from 128-character buffers. The handle field apptr is exposed to Python as a
 * read-only attribute, and the traits mark this service as the main library. Return codes of the
 * exports pass through unchanged; CloseLogFile instead reports None or a failure.
 */
#include "_library_main_core.hpp"
#include "korvane/data/_common.hpp"
#include "kvtk/doc.hpp"

namespace {

// Exposes the object's apptr field as a read-only 64-bit attribute at its struct offset; the
// all-null entry ends the table, as Python's member tables require.
PyMemberDef members[] = {
    {"apptr", T_LONGLONG, offsetof(_DllMainServiceObject, apptr), READONLY, "The library handle that DllMainInit returned."},
    {nullptr, 0, 0, 0, nullptr},
};

// Binds the module name, the service, the binding, the wrapper's module and class, the init export
// and the operation list. The main_library flag and the member table are added as extra trait
// fields.
KVTK_SERVICE_TRAITS("korvane.services._library_main_core", _DllMainService, _library_main_binding,
                    "korvane.wrappers.library_main_binding", DllMainWrapper, DllMainInit, LIBRARY_MAIN_OPS,
                    static constexpr bool main_library = true;
                    static inline PyMemberDef *members = ::members;)

} // namespace

KVTK_DOC(DllMainInit,
         DOC_HEAD("DllMainInit", "Initialises the library and returns its handle.")
         DOC_NO_PARAMS
         DOC_RETURNS("apPtr: int64")
         DOC_ITEM("apPtr", "int64", "The library handle, which the init function of every library file takes."))
KVTK_DOC(DllMainGetInfo,
         DOC_HEAD("DllMainGetInfo", "Returns information about the current version of the main library.")
         DOC_NO_PARAMS
         DOC_RETURNS("infoStr: str")
         DOC_ITEM("infoStr", "str, 128 characters", "The version information."))
KVTK_DOC(DllMainLoadFile,
         DOC_HEAD("DllMainLoadFile", "Loads the main library's settings from a file.")
         DOC_PARAMS("dllMainFile: str")
         DOC_ITEM("dllMainFile", "str, 512 characters", "The file to read.")
         DOC_RETURNS("errCode: int")
         DOC_ITEM("errCode", "int", "0 if the file was loaded, non-0 on an error."))
KVTK_DOC(OpenLogFile,
         DOC_HEAD("OpenLogFile", "Opens the library's log file.")
         DOC_PARAMS("fileName: str")
         DOC_ITEM("fileName", "str, 512 characters", "The log file.")
         DOC_RETURNS("errCode: int")
         DOC_ITEM("errCode", "int", "0 if the file was opened, non-0 on an error."))
KVTK_DOC(CloseLogFile,
         DOC_HEAD("CloseLogFile", "Closes the library's log file.")
         DOC_NO_PARAMS
         DOC_RETURNS_NONE)
KVTK_DOC(GetLastErrMsg,
         DOC_HEAD("GetLastErrMsg", "Returns the library's last error message.")
         DOC_NO_PARAMS
         DOC_RETURNS("lastErrMsg: str")
         DOC_ITEM("lastErrMsg", "str, 128 characters", "The message."))
KVTK_DOC(GetLastInfoMsg,
         DOC_HEAD("GetLastInfoMsg", "Returns the library's last information message.")
         DOC_NO_PARAMS
         DOC_RETURNS("lastInfoMsg: str")
         DOC_ITEM("lastInfoMsg", "str, 128 characters", "The message."))

int64_t Ops::DllMainInit(Self *self) { return S::call<&BVTab::DllMainInit>(self); }

// text_result<128> gives the export a 128-character buffer to write into and turns what it wrote
// into the returned string.
kvtk::Str Ops::DllMainGetInfo(Self *self) {
    return korvane::text_result<128>([&](char *buf) { S::call<&BVTab::DllMainGetInfo>(self, buf); });
}

// If the name cannot be converted into the 512-wide text, the export is not called and 0 is
// returned.
int32_t Ops::DllMainLoadFile(Self *self, korvane::FileName dllMainFile) {
    korvane::TextIn<512> file(dllMainFile);
    return file.ok() ? S::call<&BVTab::DllMainLoadFile>(self, file.get()) : 0;
}

int32_t Ops::OpenLogFile(Self *self, korvane::FileName fileName) {
    korvane::TextIn<512> file(fileName);
    return file.ok() ? S::call<&BVTab::OpenLogFile>(self, file.get()) : 0;
}

// The export has no result of its own; kvtk::none_unless_failed yields None unless a failure is
// pending.
PyObject *Ops::CloseLogFile(Self *self) {
    S::call<&BVTab::CloseLogFile>(self);
    return kvtk::none_unless_failed();
}

kvtk::Str Ops::GetLastErrMsg(Self *self) {
    return korvane::text_result<128>([&](char *buf) { S::call<&BVTab::GetLastErrMsg>(self, buf); });
}

kvtk::Str Ops::GetLastInfoMsg(Self *self) {
    return korvane::text_result<128>([&](char *buf) { S::call<&BVTab::GetLastInfoMsg>(self, buf); });
}

KVTK_SERVICE_MODULE(_library_main_core, Traits, LIBRARY_MAIN_OPS)
