"""What the key and record tests share: the C side of an object (its fields
at their offsets, its published method table) reached through ctypes, as the
services of other modules reach it, a fresh interpreter for sequences that
must not crash this one, and a check that making an object many times does
not grow memory."""

import ctypes
import gc
import os
import subprocess
import sys
import textwrap
import tracemalloc

import pytest

import korvane

HEADER = object.__basicsize__          # refcount and type
WORD = ctypes.sizeof(ctypes.c_void_p)
# The fresh interpreter imports the same package as this one (source tree or install).
SRC = os.path.dirname(os.path.dirname(os.path.abspath(korvane.__file__)))

_capsule_pointer = ctypes.PYFUNCTYPE(ctypes.c_void_p, ctypes.py_object, ctypes.c_char_p)(
    ("PyCapsule_GetPointer", ctypes.pythonapi)
)
_decref = ctypes.pythonapi.Py_DecRef
_decref.argtypes = [ctypes.c_void_p]
_decref.restype = None


def table(cls):
    """Address of the method table that `cls` itself publishes."""
    return _capsule_pointer(cls.__dict__["__kv_vtable__"], b"korvane.vtable")


def slot_address(cls, k):
    return ctypes.c_void_p.from_address(table(cls) + WORD * k).value


def slot(cls, k, restype, *argtypes):
    """Slot k of the table `cls` publishes, taking the object first.  With
    PYFUNCTYPE the interpreter lock stays held and an error the slot leaves
    set is raised here."""
    fn = ctypes.PYFUNCTYPE(restype, ctypes.py_object, *argtypes)(slot_address(cls, k))
    return fn


def object_slot(cls, k, *argtypes):
    """Slot k returning an object (a new reference), as the object."""
    fn = slot(cls, k, ctypes.c_void_p, *argtypes)

    def call(obj, *args):
        address = fn(obj, *args)  # null: the slot's error is raised by ctypes
        result = ctypes.cast(address, ctypes.py_object).value
        _decref(address)
        return result

    return call


def field(obj, offset, ctype):
    """The C field at `offset` bytes after the object header."""
    return ctype.from_address(id(obj) + HEADER + offset)


def run_fresh(code):
    """Runs `code` in a new interpreter with the package on its path; returns
    (exit code, stdout, stderr)."""
    env = dict(os.environ, PYTHONPATH=SRC + os.pathsep + os.environ.get("PYTHONPATH", ""))
    p = subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True, env=env,
                       timeout=120)
    return p.returncode, p.stdout, p.stderr


def table_address(cls):
    """The method table that `cls` or the nearest base publishing one holds."""
    owner = next(c for c in cls.__mro__ if "__kv_vtable__" in c.__dict__)
    return table(owner)


def vtab_field(obj):
    """The method-table pointer stored first in an object."""
    return ctypes.c_void_p.from_address(id(obj) + HEADER).value


def grows(make, count=100_000, slack=32 * 1024):
    """Whether calling `make` (each result dropped) keeps allocating: the
    memory still allocated after `count` calls against after half of them.
    Caches and free lists of the host fill in the first half; a leak of even
    one small object per call shows as hundreds of kilobytes in the second."""
    half = count // 2
    gc.collect()
    tracemalloc.start()
    try:
        for _ in range(half):
            make()
        gc.collect()
        middle = tracemalloc.get_traced_memory()[0]
        for _ in range(count - half):
            make()
        gc.collect()
        end = tracemalloc.get_traced_memory()[0]
    finally:
        tracemalloc.stop()
    return end - middle > slack


# How a list made from `size` reads its arguments: (args, kwargs, the number
# of elements, or the error and its message, None for any message).
SIZE_ARGUMENTS = [
    ((3,), {}, 3),
    ((), {"size": 3}, 3),
    ((2.9,), {}, 2),
    ((1,), {}, 1),
    ((0,), {}, 0),
    ((), {}, (TypeError, "__init__() takes exactly 1 positional argument (0 given)")),
    ((), {"x": 1}, (TypeError, "__init__() takes exactly 1 positional argument (0 given)")),
    ((1, 2), {}, (TypeError, "__init__() takes exactly 1 positional argument (2 given)")),
    ((1,), {"x": 2}, (TypeError, "__init__() got an unexpected keyword argument 'x'")),
    ((1,), {"size": 2}, (TypeError, "__init__() got multiple values for keyword argument 'size'")),
    (("3",), {}, (TypeError, "an integer is required")),
    ((None,), {}, (TypeError, "an integer is required")),
    ((2 ** 31,), {}, (OverflowError, None)),
    ((-1,), {}, (ValueError, "Invalid shape in axis 0: -1.")),
    ((), {"size": -5}, (ValueError, "Invalid shape in axis 0: -5.")),
]


def made(cls, args, kwargs, expected):
    """`cls(*args, **kwargs)`: the object, or, where `expected` is a pair
    (error, message), None once that error and its message (unless None)
    have been checked."""
    if not isinstance(expected, tuple):
        return cls(*args, **kwargs)
    error, message = expected
    with pytest.raises(error) as e:
        cls(*args, **kwargs)
    if message:
        assert str(e.value) == message
    return None


_C_KINDS = {"i": ctypes.c_int32, "c": ctypes.c_byte, "d": ctypes.c_double}


def c_layout(fields, vtab=False):
    """A ctypes structure laid out as a record's C struct: the object header,
    the method-table pointer where there is one, then `fields`, a list of
    (name, kind) in the header's order; kinds "i" int32, "c" char, "d"
    double, anything else an object pointer."""
    head = [("ob_refcnt", ctypes.c_ssize_t), ("ob_type", ctypes.c_void_p)]
    if vtab:
        head.append(("vtab", ctypes.c_void_p))
    return type("Layout", (ctypes.Structure,),
                {"_fields_": head + [(n, _C_KINDS.get(k, ctypes.c_void_p)) for n, k in fields]})


def c_fields(obj, fields, vtab=False):
    """The record's C fields read through `c_layout`: numbers, and for object
    fields the address of the object held."""
    layout = c_layout(fields, vtab).from_address(id(obj))
    return {n: getattr(layout, n) for n, _ in fields}


_TP_CLEAR = 24 + 21 * WORD  # after the header and 21 pointer-sized fields of the type object


def collector_clear(obj):
    """Runs the clearing that the cycle collector applies to `obj` (its
    class's tp_clear), so that what a cleared object holds can be seen."""
    clear = ctypes.c_void_p.from_address(id(type(obj)) + _TP_CLEAR).value
    assert clear, "%s takes no part in cyclic collection" % type(obj).__name__
    assert ctypes.PYFUNCTYPE(ctypes.c_int, ctypes.py_object)(clear)(obj) == 0
