"""The observation record BaseOb, its observation-type classes and the
published CreateObservationFromFields."""

import ctypes
import gc
import pickle

import pytest

import korvane.data.obs as obs_module
from geomkit.vector3 import Vector3
from korvane.data.double_data_buffer import DoubleDataBuffer128
from korvane.data.keys.observation_key import ObsKey
from korvane.data.obs import BaseOb

TYPES = ["ObType0", "ObType1", "ObType2", "ObType3", "ObType4", "ObType5", "ObType6", "ObType8", "ObType9",
         "ObTypeV", "ObTypeP", "ObType16", "ObTypeM", "ObTypeO"]
NAMES = ("observation_key secClass satNum senNum obsTimeDs50UTC elOrDec azOrRA range rangeRate elRate azRate "
         "rangeAccel obsType trackInd ASTAT siteTag spadocTag pos vel extArr").split()
NUMBERS = {"satNum": int, "senNum": int, "trackInd": int, "ASTAT": int, "siteTag": int, "spadocTag": int,
           "obsTimeDs50UTC": float, "elOrDec": float, "azOrRA": float, "range": float, "rangeRate": float,
           "elRate": float, "azRate": float, "rangeAccel": float}
CLASSES = {"observation_key": ObsKey, "pos": Vector3, "vel": Vector3, "extArr": DoubleDataBuffer128}

_capsule_pointer = ctypes.PYFUNCTYPE(ctypes.c_void_p, ctypes.py_object, ctypes.c_char_p)(
    ("PyCapsule_GetPointer", ctypes.pythonapi))
_capsule_name = ctypes.PYFUNCTYPE(ctypes.c_char_p, ctypes.py_object)(("PyCapsule_GetName", ctypes.pythonapi))


def table(cls):
    return _capsule_pointer(cls.__dict__["__kv_vtable__"], b"korvane.vtable")


def test_defaults_are_made_per_record():
    a, b = BaseOb(), BaseOb()
    for name, cls in CLASSES.items():
        assert type(getattr(a, name)) is cls and getattr(a, name) is not getattr(b, name)
    assert (a.secClass, a.obsType) == ("U", "0")
    assert all(getattr(a, n) == 0 and type(getattr(a, n)) is t for n, t in NUMBERS.items())
    assert a.observation_key.key == -1


def test_construction_in_field_order_by_position_and_keyword():
    objects = {n: cls() for n, cls in CLASSES.items()}
    values = {n: objects.get(n, 7 if n in NUMBERS else "S") for n in NAMES}
    by_position = BaseOb(*[values[n] for n in NAMES])
    by_keyword = BaseOb(**values)
    for ob in (by_position, by_keyword):
        for n in NAMES:
            assert getattr(ob, n) is values[n] if n in CLASSES else getattr(ob, n) == values[n]


@pytest.mark.parametrize("args, kwargs, error, message", [
    ((None,) * 21, {}, TypeError, "__init__() takes at most 20 positional arguments (21 given)"),
    ((), {"satnum": 1}, TypeError, "__init__() got an unexpected keyword argument 'satnum'"),
    ((ObsKey(),), {"observation_key": ObsKey()}, TypeError,
     "__init__() got multiple values for keyword argument 'observation_key'"),
    ((), {"satNum": "1"}, TypeError, "an integer is required"),
    ((), {"satNum": 2 ** 31}, OverflowError, None),
    ((), {"range": "far"}, TypeError, None),
    ((), {"pos": None}, TypeError, "Argument 'pos' must not be None"),
    ((), {"observation_key": 5}, TypeError,
     "Argument 'observation_key' has incorrect type (expected korvane.data.keys.observation_key.ObsKey, got int)"),
    # numbers are converted before the classes are checked
    ((), {"pos": None, "spadocTag": "x"}, TypeError, "an integer is required"),
])
def test_construction_refusals(args, kwargs, error, message):
    with pytest.raises(error) as e:
        BaseOb(*args, **kwargs)
    if message:
        assert str(e.value) == message


def test_a_refused_construction_changes_nothing():
    ob = BaseOb(satNum=5, secClass="S")
    pos = ob.pos
    with pytest.raises(TypeError):
        ob.__init__(satNum=9, vel=5)
    assert (ob.satNum, ob.secClass, ob.pos) == (5, "S", pos)


def test_properties_read_and_write():
    ob = BaseOb()
    ob.satNum, ob.elOrDec, ob.secClass, ob.obsType = 3.9, 2, b"x", 42  # characters hold any object
    assert (ob.satNum, ob.elOrDec, ob.secClass, ob.obsType) == (3, 2.0, b"x", 42)
    v = Vector3(1, 2, 3)
    ob.pos = v
    assert ob.pos is v
    for name in NAMES:
        with pytest.raises(NotImplementedError, match="^__del__$"):
            delattr(ob, name)
    with pytest.raises(TypeError, match="^Cannot convert NoneType to geomkit.vector3.Vector3$"):
        ob.vel = None
    with pytest.raises(TypeError, match="^Cannot convert int to korvane.data.double_data_buffer.DoubleDataBuffer128$"):
        ob.extArr = 5
    with pytest.raises(OverflowError):
        ob.trackInd = 2 ** 31
    assert ob.pos is v and ob.trackInd == 0


@pytest.mark.parametrize("name", TYPES)
def test_observation_types_are_records_with_their_own_table(name):
    cls = getattr(obs_module, name)
    assert cls.__bases__ == (BaseOb,) and cls.__module__ == "korvane.data.obs"
    assert cls.__basicsize__ == BaseOb.__basicsize__
    assert table(cls) != table(BaseOb)
    ob = cls(satNum=4)
    assert type(ob) is cls and ob.satNum == 4 and type(ob.pos) is Vector3


def test_the_table_gives_the_field_set():
    ob = BaseOb(satNum=3, obsType="9")
    fields = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.py_object)(ctypes.c_void_p.from_address(table(BaseOb)).value)
    got = fields(ob)
    assert len(got) == 19 and got[1] == 3 and got[11] == "9" and got[16] is ob.pos and got[18] is ob.extArr


def test_create_observation_from_fields_is_published_with_its_signature():
    capsule = obs_module.__kv_capi__["CreateObservationFromFields"]
    assert _capsule_name(capsule) == (b"BaseOb *(ObsKey *, char, int, int, double, double, double, double, double, "
                                      b"double, double, double, char, int, int, int, int, Vector3 *, Vector3 *, "
                                      b"DoubleDataBuffer128 *)")


def test_records_take_part_in_collection():
    ob = BaseOb()
    ob.secClass = ob  # a cycle through the record
    del ob
    assert gc.collect() >= 1


def test_pickling_refused():
    with pytest.raises(TypeError):
        pickle.dumps(BaseOb())
