"""The element classes (the two bases and the element sets the fronts import):
layout (method-table pointer, _time,
_elements[6]), a one-slot published table, zero storage, and an allocation
that accepts any arguments, for themselves and for subclasses."""

import ctypes

import pytest

from korvane.data.elements.classical_elements import ClassicalElements
from korvane.data.elements.equinoctial_elements import EquinoctialElements
from korvane.data.elements.keplarian_elements import KeplarianElements
from korvane.data.elements.osc_keplarian_elements import OscKeplarianElements
from korvane.data.elements.zured_elements import _ZuredElements

HEADER = object.__basicsize__
WORD = ctypes.sizeof(ctypes.c_void_p)
_capsule_pointer = ctypes.PYFUNCTYPE(ctypes.c_void_p, ctypes.py_object, ctypes.c_char_p)(
    ("PyCapsule_GetPointer", ctypes.pythonapi)
)


def to_ptr(cls):
    table = _capsule_pointer(cls.__dict__["__kv_vtable__"], b"korvane.vtable")
    return ctypes.PYFUNCTYPE(ctypes.c_void_p, ctypes.py_object)(ctypes.c_void_p.from_address(table).value)


def fields(obj):
    """_time and the six _elements, read from the object's memory."""
    return (ctypes.c_double * 7).from_address(id(obj) + HEADER + WORD)


@pytest.fixture(params=[KeplarianElements, _ZuredElements, OscKeplarianElements, EquinoctialElements,
                        ClassicalElements], ids=lambda c: c.__name__)
def cls(request):
    return request.param


def test_layout_and_table(cls):
    assert cls.__basicsize__ == HEADER + WORD + 7 * 8
    assert cls.__module__.startswith("korvane.data.elements.")
    obj = cls()
    assert list(fields(obj)) == [0.0] * 7
    # the one slot: the address of _elements[0], just after _time
    assert to_ptr(cls)(obj) == id(obj) + HEADER + WORD + 8


class Derived(KeplarianElements):
    def __init__(self, a, ecc=0.0):
        self.given = (a, ecc)


@pytest.mark.parametrize("args, kwargs", [((), {}), ((1, "x"), {"key": 3}), ((None,) * 9, {})])
def test_allocation_ignores_arguments(cls, args, kwargs):
    obj = cls(*args, **kwargs)
    assert type(obj) is cls and list(fields(obj)) == [0.0] * 7
    sub = cls.__new__(type("Sub", (cls,), {}), *args, **kwargs)
    assert list(fields(sub)) == [0.0] * 7


def test_subclass_keeps_the_storage():
    d = Derived(7000.0, ecc=0.1)
    assert d.given == (7000.0, 0.1)
    fields(d)[1] = 7000.0
    assert to_ptr(KeplarianElements)(d) == id(d) + HEADER + 2 * WORD
    assert ctypes.c_double.from_address(to_ptr(KeplarianElements)(d)).value == 7000.0
