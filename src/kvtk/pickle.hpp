// Pickling by reduce/restore with a checksum of the field names, and the
// refusal of classes whose construction does work of its own.
#pragma once
#include "core.hpp"
#include <string>
#include <vector>
#include <algorithm>

namespace kvtk {

// First seven hexadecimal digits of the MD5 digest of the field names,
// sorted and joined by single blanks.
inline long fields_checksum(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    std::string joined;
    for (size_t i = 0; i < names.size(); ++i) joined += (i ? " " : "") + names[i];
    Ref hashlib(PyImport_ImportModule("hashlib"));
    if (!hashlib) return -1;
    Ref digest(PyObject_CallMethod(hashlib.get(), "md5", "y#", joined.data(), (Py_ssize_t)joined.size()));
    if (!digest) return -1;
    Ref hex(PyObject_CallMethod(digest.get(), "hexdigest", nullptr));
    if (!hex) return -1;
    const char *h = PyUnicode_AsUTF8(hex.get());
    if (!h) return -1;
    return std::stol(std::string(h, 7), nullptr, 16);
}

// Raises pickle.PickleError for a state made with another checksum.
inline bool check_checksum(PyObject *received, long expected, const char *field_list) {
    long got = PyLong_AsLong(received);
    if (got == -1 && PyErr_Occurred()) return false;
    if (got == expected) return true;
    Ref err(import_from("pickle", "PickleError"));
    if (!err) return false;
    PyErr_Format(err.get(), "Incompatible checksums (%R vs 0x%lx = (%s))", received, expected, field_list);
    return false;
}

inline PyObject *refuse_reduce(PyObject *, PyObject *) {
    PyErr_SetString(PyExc_TypeError, "no default __reduce__ due to non-trivial __cinit__");
    return nullptr;
}

} // namespace kvtk
