// korvane.wrappers._library_files: the file a binding loads and the path it
// loads it by, as the bindings name them, for any platform, for tests.
// `library_file(platform, name, folder)` takes sys.platform's word for the
// platform ("win32", "darwin", "linux") and gives (file, path).
#include "kvtk/args.hpp"
#include "kvtk/binding.hpp"
#include "kvtk/module.hpp"

namespace {

PyObject *library_file(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kw) {
    static PyObject *names[] = {KV_STR("platform"), KV_STR("name"), KV_STR("folder")};
    PyObject *given[3];
    if (!kvtk::parse_several("library_file", args, nargs, kw, names, 3, given)) return nullptr;
    const char *text[3];
    for (int i = 0; i < 3; ++i)
        if (!kvtk::check_text(given[i], PyUnicode_AsUTF8(names[i])) || !(text[i] = PyUnicode_AsUTF8(given[i])))
            return nullptr;
    const std::string platform = text[0];
    kvtk::Platform p;
    if (platform == "win32") p = kvtk::Platform::Windows;
    else if (platform == "darwin") p = kvtk::Platform::MacOS;
    else if (platform == "linux") p = kvtk::Platform::Linux;
    else return PyErr_Format(PyExc_ValueError, "unknown platform '%s'", text[0]);
    const kvtk::LibraryFile f = kvtk::library_file(p, text[1], text[2]);
    return Py_BuildValue("(ss)", f.file.c_str(), f.path.c_str());
}

PyMethodDef functions[] = {
    {"library_file", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(&library_file)),
     METH_FASTCALL | METH_KEYWORDS,
     "library_file(platform, name, folder) -> (file, path): library `name` as the bindings load it on `platform`."},
    {nullptr, nullptr, 0, nullptr},
};

bool exec_module(PyObject *m) { return PyModule_AddFunctions(m, functions) == 0; }

} // namespace

KVTK_MODULE(_library_files, "korvane.wrappers", exec_module)
