"""Classes built by their own vectorcall entry: calling the class itself gives
the same object as its __new__ then __init__ would, and every subclass
(overriding __init__, overriding __new__, adding attributes, under a
metaclass of its own) is built the host's way, its overrides honoured."""

import ctypes
import gc

import pytest

from fresh import run_fresh
from geomkit.vector2 import Vector2
from geomkit.vector3 import Vector3
from korvane.data.elements.frame_state import ECI_J2K, ECR, EFG, ECI_Date, _ZuredState
from korvane.data.geodetic_point import LLH
from korvane.data.geodetic_state import PosVelLLH
from korvane.data.keys.base_key import _ZuredKey
from korvane.data.keys.observation_key import ObsKey
from korvane.data.keys.observation_key_pair import TwoObsKeyArray
from korvane.data.keys.satellite_key import SatKey
from korvane.data.keys.sensor_key import SenKey
from korvane.data.keys.sensor_satellite_key import SenSatKey
from korvane.data.lamod.lookangle_record import LamodLook
from korvane.data.sat.twoline_general import TleGp
from korvane.data.zured_func.range_azel_table import RngAzElArray
from korvane.zured.lambert_pykep import LambertProblem
from korvane.zured.maneuver import SatBurn

P = Vector3(7000.0, 0.0, 0.0)


def state(o):
    """What construction set, read through the class's own interface."""
    if isinstance(o, _ZuredKey):
        return (o.key, o.is_loaded, o.has_errors, list(o.errors))
    if isinstance(o, _ZuredState):
        return (o.time, o.pos is P, type(o.vel).__name__ if o.vel is not None else None)
    if isinstance(o, LamodLook):
        return (o.look_code, list(o.look_array), o.sen_elts.lat, o.sat_elts is not o.sen_elts)
    if isinstance(o, PosVelLLH):
        return (o.pos_x, o.lat, o.height)
    if isinstance(o, TwoObsKeyArray):
        return (o.observation1, o.observation2)
    if isinstance(o, RngAzElArray):
        return tuple(getattr(o, n) for n in ("rng", "az", "el", "rng_rate"))
    if isinstance(o, TleGp):
        return (o.number, o.security_classification, o.name, o.mm)
    if isinstance(o, SatBurn):
        return (o.time, type(o.delta_v).__name__)
    if isinstance(o, Vector3):
        return (o.x, o.y, o.z)
    if isinstance(o, Vector2):
        return (o.x, o.y)
    if isinstance(o, LambertProblem):
        return [state(v) for v in o.v1_list + o.v2_list]
    raise AssertionError(type(o))


# class, positional arguments, keyword arguments
CASES = [
    (_ZuredKey, (5,), {"x": 1}),
    (SatKey, (123,), {}),
    (SenKey, (), {}),
    (ObsKey, (), {"any": None}),
    (SenSatKey, (1, 2), {}),
    (PosVelLLH, (1, 2), {"x": 3}),
    (LamodLook, (1, 2), {"x": 3}),
    (TwoObsKeyArray, (), {}),
    (RngAzElArray, (1000.0, 45.0), {"el": 4.5}),
    (_ZuredState, (1.5, P), {}),
    (ECI_Date, (2.5, P), {"vel": None}),
    (ECI_J2K, (), {"time": 3, "pos": P}),
    (EFG, (1,), {}),
    (ECR, (0.0, P, P), {}),
    (TleGp, (5, ord("S"), "NAME"), {"mm": 1.25}),
    (SatBurn, (), {}),
    (Vector3, (1.0, 2.0, 3.0), {}),
    (Vector3, (1, 2), {"z": 3}),
    (Vector2, (), {"y": 2.0}),
    (LLH, (10.0, 20.0, 0.5), {}),
    (LambertProblem, (P, Vector3(0.0, 7000.0, 0.0), 20000.0, 398600.4418, True), {"max_revs": 1}),
]
IDS = ["%s%d" % (c.__name__, i) for i, (c, _, _) in enumerate(CASES)]


@pytest.mark.parametrize("cls, args, kwargs", CASES, ids=IDS)
def test_the_class_itself(cls, args, kwargs):
    made = cls(*args, **kwargs)
    assert type(made) is cls
    by_parts = cls.__new__(cls, *args, **kwargs)
    by_parts.__init__(*args, **kwargs)
    assert state(made) == state(by_parts)
    # Through the C calling interfaces too: a tuple and a dictionary, or none.
    call = ctypes.pythonapi.PyObject_Call
    call.restype, call.argtypes = ctypes.py_object, [ctypes.py_object] * 3
    assert state(call(cls, tuple(args), dict(kwargs))) == state(made)


@pytest.mark.parametrize("cls, args, kwargs", CASES, ids=IDS)
def test_subclasses_are_built_their_own_way(cls, args, kwargs):
    log = []

    class Init(cls):
        def __init__(self, *a, **k):
            log.append(("init", a, k))
            super().__init__(*a, **k)

    class New(cls):
        def __new__(c, *a, **k):
            log.append(("new", a, k))
            return super().__new__(c, *a, **k)

    class Extra(cls):
        __slots__ = ("slot",)

        def __init__(self, *a, **k):
            super().__init__(*a, **k)
            self.slot = 1

    class WithDict(cls):
        pass

    class Meta(type):
        def __call__(c, *a, **k):
            log.append(("meta", a, k))
            return super().__call__(*a, **k)

    class Metaclassed(cls, metaclass=Meta):
        pass

    class Deeper(Init):
        pass

    expected = state(cls(*args, **kwargs))
    for sub in (Init, New, Extra, WithDict, Metaclassed, Deeper):
        o = sub(*args, **kwargs)
        assert type(o) is sub and state(o) == expected
    assert log == [("init", args, kwargs), ("new", args, kwargs), ("meta", args, kwargs), ("init", args, kwargs)]
    o = WithDict(*args, **kwargs)
    o.extra = [o]  # a cycle through the instance dictionary
    assert o.__dict__ == {"extra": [o]} and Extra(*args, **kwargs).slot == 1
    del o
    gc.collect()


@pytest.mark.parametrize("cls, args, kwargs", CASES, ids=IDS)
def test_new_may_return_another_object(cls, args, kwargs):
    other = object()

    class Other(cls):
        def __new__(c, *a, **k):
            return other

    assert Other(*args, **kwargs) is other


def test_refusals_are_the_same_by_either_way():
    # (class, args, kwargs, message): the class's own parse speaks both ways.
    cases = [
        (ECI_Date, (1.0, P, P, 4), {}, "__init__() takes at most 3 positional arguments (4 given)"),
        (ECI_Date, (), {"foo": 1}, "__init__() got an unexpected keyword argument 'foo'"),
        (ECI_Date, (1.0,), {"time": 2.0}, "__init__() got multiple values for keyword argument 'time'"),
        (ECI_Date, ("x",), {}, "must be real number, not str"),
        (ECI_Date, (0.0, 1), {}, "Argument 'pos' has incorrect type (expected geomkit.vector3.Vector3, got int)"),
        (ECI_Date, (0.0, None, 1), {}, "Argument 'vel' has incorrect type (expected geomkit.vector3.Vector3, got int)"),
        (RngAzElArray, ("x",), {}, "must be real number, not str"),
        (RngAzElArray, (), {"nope": 1}, "__init__() got an unexpected keyword argument 'nope'"),
    ]
    for cls, args, kwargs, message in cases:
        class Sub(cls):
            pass

        for c in (cls, Sub):
            with pytest.raises(TypeError) as e:
                c(*args, **kwargs)
            assert str(e.value) == message, c
    # The vectors' own parse, whichever way they are called.
    for args, kwargs in (((1.0, 2.0, 3.0, 4.0), {}), ((), {"w": 1.0}), (("x",), {})):
        with pytest.raises(TypeError) as direct:
            Vector3(*args, **kwargs)
        with pytest.raises(TypeError) as by_parts:
            Vector3.__init__(Vector3.__new__(Vector3), *args, **kwargs)
        assert str(direct.value) == str(by_parts.value)


def test_objects_another_module_makes_are_what_the_class_gives():
    # LamodLook's module makes its two PosVelLLH itself, as PosVelLLH publishes.
    look = LamodLook()
    for part in (look.sen_elts, look.sat_elts):
        called = PosVelLLH()
        assert type(part) is PosVelLLH and state(part) == state(called)
        assert gc.is_tracked(part) == gc.is_tracked(called)
        part.lat = 5.0  # its properties read and write its own array
        assert part.lat == 5.0 and called.lat == 0.0
    assert look.sen_elts.lat == 5.0 and look.sat_elts.lat == 5.0


def test_defaults_made_per_object_and_collected():
    a, b = ECI_Date(), ECI_Date()
    assert a.pos is not b.pos and a.vel is not b.vel
    k = SatKey()
    assert not gc.is_tracked(k)  # a new key refers to nothing
    k.errors.append(k)  # a cycle through its error list
    assert gc.is_tracked(k)
    del k
    gc.collect()


def test_collection_during_construction_sees_whole_objects():
    # The collector (and the Python its callbacks run) may run while a record
    # makes its default objects: every tracked record it can reach is whole.
    script = r"""
import gc, json
from korvane.data.elements.frame_state import ECI_Date
from korvane.data.lamod.lookangle_record import LamodLook
read = []
def look(phase, info):
    if phase == "start":
        for o in gc.get_objects():
            if type(o) is ECI_Date:
                read.append((o.time, o.pos, o.vel))
            elif type(o) is LamodLook:
                read.append((o.look_code, o.sen_elts, o.sat_elts))
gc.callbacks.append(look)
gc.set_threshold(1)
made = [ECI_Date(1.0) for _ in range(100)] + [LamodLook() for _ in range(100)]
gc.callbacks.remove(look)
print(json.dumps([len(read) > 0, all(None not in r for r in read)]))
"""
    assert run_fresh(script) == [True, True]
