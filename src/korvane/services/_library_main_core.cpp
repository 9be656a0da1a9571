#include "_library_main_core.hpp"
#include "korvane/data/_common.hpp"

namespace {

using Self = _DllMainServiceObject;
using Ops = _DllMainServiceOps;
using VTab = _DllMainServiceVTab;
using BVTab = DllMainWrapperVTab;

PyMemberDef members[] = {
    {"apptr", T_LONGLONG, offsetof(Self, apptr), READONLY, "The library handle that DllMainInit returned."},
    {nullptr, 0, 0, 0, nullptr},
};

struct Traits : kvtk::ServiceDefaults {
    using Object = Self;
    using VTab = ::VTab;
    using BindingObject = DllMainWrapperObject;
    using BindingVTab = BVTab;
    static constexpr const char *module = "korvane.services._library_main_core";
    static constexpr const char *cls = "_DllMainService";
    static constexpr auto field = &Self::_library_main_binding;
    static constexpr const char *field_name = "_library_main_binding";
    static constexpr const char *binding_module = "korvane.wrappers.library_main_binding";
    static constexpr const char *binding_cls = "DllMainWrapper";
    static constexpr auto init_export = &BVTab::DllMainInit;
    static constexpr const char *init_name = "DllMainInit";
    static constexpr bool main_library = true;
    static inline PyMemberDef *members = ::members;
    static void add_operations();
};
using S = kvtk::Service<Traits>;

LIBRARY_MAIN_OPS(KVTK_SAME_SLOT)

} // namespace

KVTK_DOC(DllMainInit, "DllMainInit\n\nInitialises the library and returns its handle.\n\nReturns:\n    int64: the library handle, passed to the init function of every library file.")
KVTK_DOC(DllMainGetInfo, "DllMainGetInfo\n\nReturns information about the current version of the main library.\n\nReturns:\n    str: version information, 128 characters.")
KVTK_DOC(DllMainLoadFile, "DllMainLoadFile(dllMainFile)\n\nLoads the main library's settings from a file.\n\nParameters:\n    dllMainFile (str, 512 characters): the file name.\n\nReturns:\n    int: 0 on success, non-0 on an error.")
KVTK_DOC(OpenLogFile, "OpenLogFile(fileName)\n\nOpens the library's log file.\n\nParameters:\n    fileName (str, 512 characters): the file name.\n\nReturns:\n    int: 0 on success, non-0 on an error.")
KVTK_DOC(CloseLogFile, "CloseLogFile\n\nCloses the library's log file.")
KVTK_DOC(GetLastErrMsg, "GetLastErrMsg\n\nReturns the library's last error message.\n\nReturns:\n    str: the message, 128 characters.")
KVTK_DOC(GetLastInfoMsg, "GetLastInfoMsg\n\nReturns the library's last information message.\n\nReturns:\n    str: the message, 128 characters.")

int64_t Ops::DllMainInit(Self *self) { return S::call<&BVTab::DllMainInit>(self); }

kvtk::Str Ops::DllMainGetInfo(Self *self) {
    return korvane::text_result<128>([&](char *buf) { S::call<&BVTab::DllMainGetInfo>(self, buf); });
}

int32_t Ops::DllMainLoadFile(Self *self, kvtk::Text dllMainFile) {
    korvane::TextIn<512> file(dllMainFile);
    return file.ok() ? S::call<&BVTab::DllMainLoadFile>(self, file.get()) : 0;
}

int32_t Ops::OpenLogFile(Self *self, kvtk::Text fileName) {
    korvane::TextIn<512> file(fileName);
    return file.ok() ? S::call<&BVTab::OpenLogFile>(self, file.get()) : 0;
}

PyObject *Ops::CloseLogFile(Self *self) {
    S::call<&BVTab::CloseLogFile>(self);
    return PyErr_Occurred() ? nullptr : kvtk::none();
}

kvtk::Str Ops::GetLastErrMsg(Self *self) {
    return korvane::text_result<128>([&](char *buf) { S::call<&BVTab::GetLastErrMsg>(self, buf); });
}

kvtk::Str Ops::GetLastInfoMsg(Self *self) {
    return korvane::text_result<128>([&](char *buf) { S::call<&BVTab::GetLastInfoMsg>(self, buf); });
}

KVTK_SERVICE_MODULE(_library_main_core, Traits, LIBRARY_MAIN_OPS)
