"""What the record tests share: the C side of a record, as the services reach
it (method-table slots, field addresses), and a check that constructing a
record many times does not grow memory."""

import ctypes
import gc
import tracemalloc

HEADER = object.__basicsize__           # the object header: refcount and type
WORD = ctypes.sizeof(ctypes.c_void_p)
_capsule_pointer = ctypes.PYFUNCTYPE(ctypes.c_void_p, ctypes.py_object, ctypes.c_char_p)(
    ("PyCapsule_GetPointer", ctypes.pythonapi)
)


def table_address(cls):
    """The method table that `cls` (or a base of it) publishes."""
    owner = next(c for c in cls.__mro__ if "__kv_vtable__" in c.__dict__)
    return _capsule_pointer(owner.__dict__["__kv_vtable__"], b"korvane.vtable")


def slot_address(cls, k):
    return ctypes.c_void_p.from_address(table_address(cls) + WORD * k).value


def slot(cls, k, restype, argtypes=()):
    """Slot k of `cls`'s method table as a callable taking the object first.
    PYFUNCTYPE keeps the interpreter lock held and raises the error a slot leaves set."""
    return ctypes.PYFUNCTYPE(restype, ctypes.py_object, *argtypes)(slot_address(cls, k))


def vtab_field(obj):
    """The method-table pointer stored first in an object."""
    return ctypes.c_void_p.from_address(id(obj) + HEADER).value


def grows(make, count=100_000, slack=64 * 1024):
    """Whether `count` calls of `make` (each result dropped) leave more than
    `slack` bytes allocated."""
    make()
    gc.collect()
    tracemalloc.start()
    try:
        before = tracemalloc.get_traced_memory()[0]
        for _ in range(count):
            make()
        gc.collect()
        after = tracemalloc.get_traced_memory()[0]
    finally:
        tracemalloc.stop()
    return after - before > slack
