"""The views that the look, concurrent-view and association records show of
their own arrays: a new view object per read over the record's storage,
bounds, conversions, the buffer protocol, a view outliving its record, and
no reference from the record to itself through its view."""

import ctypes
import gc
import sys

import pytest

from korvane.data.lamod.joint_view_settings import ConcurrentViewOptions
from korvane.data.lamod.lookangle_record import LamodLook
from korvane.data.rotas.assoc_factor_table import AssociationMultiplierArray
from record_support import HEADER, WORD, slot

# class, view property, element count, format, item size, ctype, offset of the array after the table pointer
VIEWS = [
    (LamodLook, "look_array", 6, "d", 8, ctypes.c_double, 8),
    (ConcurrentViewOptions, "sensors", 3, "i", 4, ctypes.c_int32, 4),
    (AssociationMultiplierArray, "assocation_multiplier", 12, "i", 4, ctypes.c_int32, 0),
]
IDS = [v[0].__name__ for v in VIEWS]


@pytest.fixture(params=VIEWS, ids=IDS)
def kind(request):
    return request.param


def storage(obj, kind):
    cls, _, n, _, _, ctype, offset = kind
    address = slot(cls, 0, ctypes.c_void_p)(obj)
    assert address == id(obj) + HEADER + WORD + offset
    return (ctype * n).from_address(address)


def test_each_read_is_a_new_view_over_the_same_storage(kind):
    cls, prop, n, fmt, size, ctype, _ = kind
    obj = cls()
    a, b = getattr(obj, prop), getattr(obj, prop)
    assert a is not b and type(a) is type(b)
    assert len(a) == n and list(a) == [0] * n
    a[n - 1] = 4
    assert b[n - 1] == 4 and b[-1] == 4 and storage(obj, kind)[n - 1] == 4
    storage(obj, kind)[0] = -7
    assert a[0] == -7 and getattr(obj, prop)[-n] == -7


def test_view_bounds_and_conversions(kind):
    cls, prop, n, fmt, size, ctype, _ = kind
    v = getattr(cls(), prop)
    for index in (n, -n - 1, 10 ** 30):
        with pytest.raises(IndexError) as e:
            v[index]
        assert str(e.value) == "Out of bounds on buffer access (axis 0)"
    if fmt == "d":
        writes = [(3, 3.0), (2.5, 2.5), ("1", TypeError), (None, TypeError), (10 ** 400, OverflowError)]
    else:
        writes = [(2147483647, 2147483647), (3.9, 3), (2147483648, OverflowError), (-2147483649, OverflowError),
                  ("1", TypeError), (None, TypeError)]
    for value, stored in writes:
        v[0] = 1
        if isinstance(stored, type):
            with pytest.raises(stored):
                v[0] = value
            assert v[0] == 1
        else:
            v[0] = value
            assert v[0] == stored and type(v[0]) is type(stored)


def test_view_buffer_protocol(kind):
    cls, prop, n, fmt, size, ctype, _ = kind
    obj = cls()
    m = memoryview(getattr(obj, prop))
    assert (m.format, m.itemsize, m.shape, m.ndim, m.readonly, m.c_contiguous) == (fmt, size, (n,), 1, False, True)
    m[1] = 9
    assert getattr(obj, prop)[1] == 9
    s = getattr(obj, prop)[1:3]
    s[0] = 5
    assert getattr(obj, prop)[1] == 5 and len(s) == 2


def test_view_outlives_its_record(kind):
    cls, prop, n, *_ = kind
    obj = cls()
    v = getattr(obj, prop)
    v[0] = 11
    del obj
    gc.collect()
    assert v[0] == 11 and len(v) == n
    v[0] = 12  # the record lives on inside its view
    assert v[0] == 12


def test_no_cycle_through_the_record_s_own_view(kind):
    cls, prop, *_ = kind
    obj = cls()
    assert sys.getrefcount(obj) == 2  # the local and the call's argument: the view holds none
    v = getattr(obj, prop)
    assert sys.getrefcount(obj) == 3  # a handed-out view holds its record
    del v
    assert sys.getrefcount(obj) == 2
    if cls is not LamodLook:
        assert not gc.is_tracked(obj)  # not collected, so it must be freed by counting alone


def test_view_property_is_read_only(kind):
    cls, prop, *_ = kind
    obj = cls()
    for change in (lambda: setattr(obj, prop, None), lambda: delattr(obj, prop)):
        with pytest.raises(AttributeError, match="not writable"):
            change()
