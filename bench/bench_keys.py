"""What typed views, key arrays and key lists cost, measured in one run
against what careful Python code does with the host's own tools.

    .venv/bin/python bench/bench_keys.py [list-size]

Measure an optimised build (an installed package, or the in-place build
configured with -DCMAKE_BUILD_TYPE=Release): the development build has no
optimisation and shows the C side several times slower.

- a view element read and write against a memoryview of array.array and a
  ctypes array (aim: at most 1.5x the memoryview);
- a TwoObsKeyArray property read against a __slots__ attribute read;
- SatKeyList(n) made and filled through to_ptr with ctypes.memmove, as a
  library call fills it (no object per value);
- that list built into SatKey objects by its build slot, against a careful
  pure-Python build over a ctypes array (a __slots__ key class whose errors
  list is made on first use, the same checks; aim: at least 5x faster).

No library call is made: every key value is valid, so no error is recorded.
"""

import array
import ctypes
import gc
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _common import best_ns  # noqa: E402

from korvane import standin  # noqa: E402
from korvane.data._typed_view import owned  # noqa: E402
from korvane.data.keys.observation_key_pair import TwoObsKeyArray  # noqa: E402
from korvane.data.keys.satellite_key_table import SatKeyList  # noqa: E402

REPEATS = 7

_capsule_pointer = ctypes.PYFUNCTYPE(ctypes.c_void_p, ctypes.py_object, ctypes.c_char_p)(
    ("PyCapsule_GetPointer", ctypes.pythonapi))
_decref = ctypes.pythonapi.Py_DecRef
_decref.argtypes = [ctypes.c_void_p]


def table_slot(cls, k, restype):
    """Slot k of the method table `cls` publishes, as another module's C code reaches it."""
    table = _capsule_pointer(cls.__dict__["__kv_vtable__"], b"korvane.vtable")
    address = ctypes.c_void_p.from_address(table + k * ctypes.sizeof(ctypes.c_void_p)).value
    return ctypes.PYFUNCTYPE(restype, ctypes.py_object)(address)


to_ptr = table_slot(SatKeyList, 0, ctypes.c_void_p)
_build = table_slot(SatKeyList, 1, ctypes.c_void_p)


def build(lst):
    _decref(_build(lst))  # the slot's None


class PyKey:
    """A careful pure-Python satellite key: slots, errors made on first use."""

    __slots__ = ("key", "is_loaded", "has_errors", "_errors")

    def __init__(self):
        self.key = -1
        self.is_loaded = False
        self.has_errors = False
        self._errors = None

    @property
    def errors(self):
        if self._errors is None:
            self._errors = []
        return self._errors

    def add_error(self, value):
        self.has_errors = True
        self.errors.append(value)


def py_build(values, keys):
    """One PyKey per value, in order, with set_key_and_verify's checks inlined."""
    append = keys.append
    for value in values[:]:  # the whole ctypes array converted at once
        k = PyKey()
        k.key = value
        if value > 0:
            k.is_loaded = True
        else:
            k.add_error(value)
        append(k)


def main(argv):
    n = int(argv[1]) if len(argv) > 1 else 1_000_000
    standin.journal().enabled = False  # nothing here should reach the library; if it does, it stays cheap
    number = 200_000

    # -- element access -----------------------------------------------------------
    class Slots:
        __slots__ = ("x",)

    slots = Slots()
    slots.x = 5
    view = owned(16, "d")
    names = {"v": view, "m": memoryview(array.array("d", [0.0] * 16)), "c": (ctypes.c_double * 16)(),
             "a": TwoObsKeyArray(), "s": slots}
    access = best_ns(["v[3]", "m[3]", "c[3]", "v[3] = 1.5", "m[3] = 1.5", "c[3] = 1.5", "a.observation1", "s.x"],
                     names, number, repeats=REPEATS)
    rows = [("view read", *access[0:3]), ("view write", *access[3:6])]
    key_array, slot_read = access[6:8]

    # -- key lists ----------------------------------------------------------------
    source = array.array("q", range(1, n + 1))
    src_address, _ = source.buffer_info()

    def make_and_fill():
        lst = SatKeyList(n)
        ctypes.memmove(to_ptr(lst), src_address, n * 8)
        return lst

    def fresh_values():
        values = (ctypes.c_int64 * n)()
        ctypes.memmove(values, src_address, n * 8)
        return values

    check = make_and_fill()
    build(check)
    assert [k.key for k in check.satellite_keys[:3]] == [1, 2, 3] and len(check.satellite_keys) == n
    del check

    # Each run gets a list not yet built and a fresh ctypes array; what the
    # last run made is dropped first.
    lists = {"make_and_fill": make_and_fill, "build": build, "py_build": py_build}

    def refresh():
        lists.pop("lst", None)
        lists.pop("values", None)
        gc.collect()
        lists["lst"], lists["values"] = make_and_fill(), fresh_values()

    fill, c_time, py_time = (t / 1e9 for t in best_ns(["make_and_fill()", "build(lst)", "py_build(values, [])"],
                                                      lists, 1, repeats=5, between=refresh, collector=True))

    print("element access, ns per operation (best of %d interleaved runs)" % REPEATS)
    print("%-12s %9s %11s %9s %15s %12s" % ("", "view", "memoryview", "ctypes", "view/memoryview", "view/ctypes"))
    for name, v, m, c in rows:
        print("%-12s %9.1f %11.1f %9.1f %15.2f %12.2f" % (name, v, m, c, v / m, v / c))
    print()
    print("TwoObsKeyArray.observation1 read %.1f ns, __slots__ read %.1f ns: ratio %.2f"
          % (key_array, slot_read, key_array / slot_read))
    print()
    print("SatKeyList(%d) made and filled through to_ptr: %.2f ms, %.1f M keys/s" % (n, fill * 1e3, n / fill / 1e6))
    print("built into SatKey objects:   %.1f ms, %.1f M keys/s" % (c_time * 1e3, n / c_time / 1e6))
    print("careful pure-Python build:   %.1f ms, %.1f M keys/s" % (py_time * 1e3, n / py_time / 1e6))
    print("build speed-up over pure Python: %.1fx" % (py_time / c_time))


if __name__ == "__main__":
    main(sys.argv)
