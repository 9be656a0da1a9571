"""LLH: a geodetic point over the vector package's Vector3."""

import copy
import ctypes
import pickle

import pytest

from fresh import run_fresh
from geomkit.vector3 import Vector3
from korvane import standin
from korvane.data.geodetic_point import LLH
from record_support import HEADER, WORD, grows, slot, slot_address, vtab_field

CASES = [
    ((), {}, (0.0, 0.0, 0.0)),
    ((1, 2), {}, (1.0, 2.0, 0.0)),
    ((), {"height": 7.5}, (0.0, 0.0, 7.5)),
    ((100.0, 400.0, -5.0), {}, (100.0, 400.0, -5.0)),
    ((-1.0, -1.0, -1.0), {}, (-1.0, -1.0, -1.0)),
    ((1,), {"longitude": 2, "height": 3}, (1.0, 2.0, 3.0)),
    ((1.0,), {"latitude": 2.0}, (TypeError, "__init__() got multiple values for keyword argument 'latitude'")),
    ((1, 2, 3, 4), {}, (TypeError, "__init__() takes at most 3 positional arguments (4 given)")),
    (("x",), {}, (TypeError, "must be real number, not str")),
    ((), {"x": 1.0}, (TypeError, "__init__() got an unexpected keyword argument 'x'")),
    ((1, "y"), {}, (TypeError, "must be real number, not str")),
]


@pytest.mark.parametrize("args, kwargs, want", CASES)
def test_construction(args, kwargs, want):
    if isinstance(want[0], type):
        with pytest.raises(want[0]) as e:
            LLH(*args, **kwargs)
        assert str(e.value) == want[1]
    else:
        p = LLH(*args, **kwargs)
        assert (p.lat, p.lon, p.height) == want == (p.x, p.y, p.z)


def test_read_only_properties_and_docs():
    p = LLH(1, 2, 3)
    for name in ("lat", "lon", "height", "ptr"):
        with pytest.raises(AttributeError):
            setattr(p, name, 5.0)
    assert (p.lat, p.lon, p.height) == (1.0, 2.0, 3.0)
    docs = {n: getattr(LLH, n).__doc__ for n in ("lat", "lon", "height", "ptr")}
    assert docs == {"lat": "Latitude in degrees", "lon": "Longitude in degrees",
                    "height": "Height above ellipsoid in km", "ptr": "Pointer to the array vector3 array"}
    assert LLH.__doc__.startswith("Latitude Longitude Height\n")
    assert "Geodetic Height         (height) | km from geoid" in LLH.__doc__
    assert LLH.__doc__.rstrip().endswith("SpPropService")


def test_address_is_stable_and_shared_with_the_base():
    p, q = LLH(1, 2, 3), LLH()
    assert p.ptr == p.ptr != q.ptr
    assert p.ptr == id(p) + HEADER + WORD  # after the method-table pointer
    values = (ctypes.c_double * 3).from_address(p.ptr)
    values[:] = [10.0, 20.0, 30.0]
    assert (p.lat, p.lon, p.height) == (10.0, 20.0, 30.0) == (p.x, p.y, p.z)
    p.x = -4.0  # the base's setter writes the same double
    assert p.lat == -4.0


def test_method_table_is_the_vectors_with_its_own_to_ptr():
    to_ptr = slot(LLH, 0, ctypes.c_void_p)
    p = LLH(1, 2, 3)
    assert to_ptr(p) == p.ptr
    assert slot_address(LLH, 0) != slot_address(Vector3, 0)
    assert slot_address(LLH, 1) == slot_address(Vector3, 1)  # subtract: the base's own
    assert vtab_field(p) == vtab_field(LLH()) != vtab_field(Vector3())
    # the vector's own table entry reaches the same doubles
    assert slot(Vector3, 0, ctypes.c_void_p)(p) == p.ptr
    assert (p.subtract(LLH(1, 1, 1)).x, p.magnitude() ** 2) == (0.0, 14.0)


def test_the_library_reads_the_three_doubles():
    lamod = ctypes.CDLL(standin.library_path("Lamod"))
    ra_dec = lamod.LamodCompRaDec
    d, i = ctypes.c_double, ctypes.c_int32
    ra_dec.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(t) for t in (d, d, i, i, d, i, i, d)]

    def run(address):
        outs = [d(), d(), i(), i(), d(), i(), i(), d()]
        ra_dec(address, *[ctypes.byref(o) for o in outs])
        return [o.value for o in outs]

    p = LLH(3000.0, 4000.0, 5000.0)
    same = (d * 3)(3000.0, 4000.0, 5000.0)
    assert run(slot(LLH, 0, ctypes.c_void_p)(p)) == run(ctypes.addressof(same))


def test_pickling_refused():
    for action in (pickle.dumps, copy.copy, copy.deepcopy):
        with pytest.raises(TypeError, match="non-trivial"):
            action(LLH())


def test_python_subclasses_are_made_and_released():
    result = run_fresh(
        "import gc, json, tracemalloc\n"
        "from korvane.data.geodetic_point import LLH\n"
        "class Mine(LLH):\n"
        "    def __init__(self, *a, **k):\n"
        "        self.note = k\n"
        "for _ in range(3):\n"
        "    for i in range(20000):\n"
        "        m = Mine(i, longitude=2.0)\n"
        "        m.cycle = m\n"
        "    gc.collect()\n"
        "m = Mine(1, 2, height=3)\n"
        "print(json.dumps([m.lat, m.lon, m.height, type(m).__name__, m.note]))\n")
    assert result == [1.0, 2.0, 3.0, "Mine", {"height": 3}]


def test_no_memory_growth():
    assert not grows(lambda: LLH(1.0, 2.0, height=3.0))

    class Mine(LLH):
        pass

    assert not grows(lambda: Mine(1.0, 2.0), count=50_000)
