"""The stand-in library: a small fake of every library file, for tests.

The stand-in files are installed in ``korvane/_standin``; each export records
its call in one process-wide journal, which :class:`Journal` reads, and a test
can force the next result of an export.
"""

import ctypes
import os
import sys

__all__ = ["folder", "variant_folder", "library_file", "library_path", "Journal", "journal"]


def library_file(name):
    """File name of the library file `name` ("Obs", "DllMain", ...) on this platform.

    The core is `library_file("standin_core")`.
    """
    if sys.platform == "win32":
        return name + ".dll"
    suffix = ".dylib" if sys.platform == "darwin" else ".so"
    # The build names the library files in lower case; the core keeps its name.
    return "lib" + (name if name == "standin_core" else name.lower()) + suffix


def folder():
    """Absolute path of the installed stand-in folder."""
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), "_standin")


def variant_folder(name):
    """Folder of the variant `name` (e.g. "no_ObsGetField"), which lacks one export."""
    return os.path.join(folder(), "variants", name)


def library_path(name, variant=None):
    """Absolute path of the library file `name`, of a variant when one is named."""
    return os.path.join(variant_folder(variant) if variant else folder(), library_file(name))


class Journal:
    """The stand-in's journal, forced results and last error message."""

    def __init__(self):
        lib = ctypes.CDLL(library_path("standin_core"))
        lib.kv_journal_reset.argtypes = []
        lib.kv_journal_reset.restype = None
        lib.kv_journal_count.argtypes = []
        lib.kv_journal_count.restype = ctypes.c_int
        lib.kv_journal_line.argtypes = [ctypes.c_int]
        lib.kv_journal_line.restype = ctypes.c_char_p
        lib.kv_force_int.argtypes = [ctypes.c_char_p, ctypes.c_longlong]
        lib.kv_force_int.restype = None
        lib.kv_force_double.argtypes = [ctypes.c_char_p, ctypes.c_double]
        lib.kv_force_double.restype = None
        lib.kv_set_last_error.argtypes = [ctypes.c_char_p]
        lib.kv_set_last_error.restype = None
        lib.kv_last_error.argtypes = []
        lib.kv_last_error.restype = ctypes.c_char_p
        lib.kv_journal_enable.argtypes = [ctypes.c_int]
        lib.kv_journal_enable.restype = None
        lib.kv_journal_enabled.argtypes = []
        lib.kv_journal_enabled.restype = ctypes.c_int
        self._lib = lib

    def reset(self):
        """Empty the journal and forget forced results, handed-on counts and the last error."""
        self._lib.kv_journal_reset()

    def lines(self):
        """The journal's lines, oldest first."""
        lib = self._lib
        return [_text(lib.kv_journal_line(i)) for i in range(lib.kv_journal_count())]

    def force_int(self, name, value):
        """The next call of export `name` returns `value` (an integer result)."""
        self._lib.kv_force_int(name.encode("ascii"), value)

    def force_double(self, name, value):
        """The next call of export `name` returns `value` (a double result)."""
        self._lib.kv_force_double(name.encode("ascii"), value)

    def set_last_error(self, msg):
        """Set the message that the main library file's GetLastErrMsg writes."""
        self._lib.kv_set_last_error(msg.encode("ascii"))

    def last_error(self):
        return _text(self._lib.kv_last_error())

    @property
    def enabled(self):
        """Whether exports write journal lines (on when the library loads)."""
        return bool(self._lib.kv_journal_enabled())

    @enabled.setter
    def enabled(self, on):
        self._lib.kv_journal_enable(1 if on else 0)


def _text(raw):
    return raw.decode("utf-8", "backslashreplace")


_journal = None


def journal():
    """The one shared :class:`Journal` of this process."""
    global _journal
    if _journal is None:
        _journal = Journal()
    return _journal
