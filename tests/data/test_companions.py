"""The companion classes the fronts and services import: NumberArray, the
covariance records and the satellite-data classes."""

import ctypes
import gc
import pickle

import pytest

from korvane.data.covariance import Covariance33, Covariance66, CovarianceDiagonal, CovarianceSigma6
from korvane.data.number_array import NumberArray
from korvane.data.sat.sat_data import SatData
from korvane.data.sat.sp_sat_data import SpSatData
from korvane.data.sat.sp_vec import SpVec

_capsule_pointer = ctypes.PYFUNCTYPE(ctypes.c_void_p, ctypes.py_object, ctypes.c_char_p)(
    ("PyCapsule_GetPointer", ctypes.pythonapi)
)


def slot0(cls):
    table = _capsule_pointer(cls.__dict__["__kv_vtable__"], b"korvane.vtable")
    return ctypes.PYFUNCTYPE(ctypes.c_void_p, ctypes.py_object)(ctypes.c_void_p.from_address(table).value)


# -- NumberArray ----------------------------------------------------------------------

@pytest.mark.parametrize("count", [0, 1, 7])
def test_number_array_holds_count_zero_ints(count):
    a = NumberArray(count)
    assert len(a) == count and list(a) == [0] * count
    address = slot0(NumberArray)(a)
    assert address  # also for an empty array
    if count:
        ints = (ctypes.c_int32 * count).from_address(address)
        ints[count - 1] = -5  # the library writes through the address
        assert a[-1] == -5 and a[count - 1] == -5
        a[0] = 2 ** 31 - 1
        assert ints[0] == 2 ** 31 - 1


@pytest.mark.parametrize("args, kwargs, error, message", [
    ((-1,), {}, ValueError, "Invalid shape in axis 0: -1."),
    ((), {}, TypeError, "__init__() takes exactly 1 positional argument (0 given)"),
    ((1, 2), {}, TypeError, "__init__() takes exactly 1 positional argument (2 given)"),
    (("3",), {}, TypeError, "an integer is required"),
    ((2 ** 31,), {}, OverflowError, None),
    ((1,), {"size": 3}, TypeError, "__init__() got an unexpected keyword argument 'size'"),
])
def test_number_array_refuses(args, kwargs, error, message):
    with pytest.raises(error) as e:
        NumberArray(*args, **kwargs)
    if message:
        assert str(e.value) == message


def test_number_array_conversions_and_bounds():
    a = NumberArray(count=2.9)  # a float is truncated
    assert len(a) == 2
    a[1] = 3.7
    assert a[1] == 3
    for index in (2, -3):
        with pytest.raises(IndexError):
            a[index]
        with pytest.raises(IndexError):
            a[index] = 1
    with pytest.raises(OverflowError):
        a[0] = 2 ** 31
    with pytest.raises(TypeError):
        a[0] = "1"
    with pytest.raises(TypeError):
        del a[0]
    assert list(a) == [0, 3]
    with pytest.raises(TypeError):
        pickle.dumps(a)


def test_number_array_storage_outlives_nothing():
    """Arrays made and dropped in a loop release their storage."""
    import tracemalloc
    tracemalloc.start()
    for _ in range(200):
        NumberArray(10000)
    gc.collect()
    before = tracemalloc.get_traced_memory()[0]
    for _ in range(2000):
        NumberArray(10000)
    gc.collect()
    after = tracemalloc.get_traced_memory()[0]
    tracemalloc.stop()
    assert after - before < 100000


# -- covariance records ---------------------------------------------------------------

@pytest.mark.parametrize("cls, n", [(CovarianceDiagonal, 6), (CovarianceSigma6, 6), (Covariance33, 9),
                                    (Covariance66, 36)])
def test_covariance_records(cls, n):
    c = cls()
    data = c.data
    assert len(data) == n and list(data) == [0.0] * n
    values = (ctypes.c_double * n).from_address(slot0(cls)(c))
    values[n - 1] = 2.5
    assert c.data[n - 1] == 2.5
    data[0] = -1.0
    assert values[0] == -1.0
    copy = pickle.loads(pickle.dumps(c))
    assert type(copy) is cls and list(copy.data) == list(c.data)


# -- satellite data -------------------------------------------------------------------

@pytest.mark.parametrize("cls, module", [(SatData, "korvane.data.sat.sat_data"),
                                         (SpSatData, "korvane.data.sat.sp_sat_data"),
                                         (SpVec, "korvane.data.sat.sp_vec")])
def test_satellite_data_classes(cls, module):
    assert cls.__module__ == module and "__kv_vtable__" not in cls.__dict__
    assert cls.__basicsize__ == object.__basicsize__
    assert type(cls()) is cls and isinstance(type("Sub", (cls,), {})(), cls)
