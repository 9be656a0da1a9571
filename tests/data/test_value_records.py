"""The value records built from optional constructor arguments: frame states,
propagation outputs and the covariance message.  One description per class
drives the shared behaviour; each class's own cases follow."""

import copy
import ctypes
import gc
import math
import pickle
import weakref

import pytest

from geomkit.vector3 import Vector3
from korvane.data.elements import frame_state
from korvane.data.elements.frame_state import ECI_J2K, ECR, EFG, ECI_Date, _ZuredState
from korvane.data.geodetic_point import LLH
from korvane.data.sat.analytic_prop_result import Sgp4PropData
from korvane.data.sat.covariance_message import Vcm
from korvane.data.sat.satellite_state_result import SatStatePropData
from korvane.data.sat.special_prop_result import SpPropData
from korvane.data.time.timing_constants import TimeConstants
from record_support import c_fields, c_layout, grows

# kinds: "d" double, "i" 32-bit int, "s" text, "v" Vector3, "l" LLH, "t" TimeConstants
STATE = [("time", "d"), ("pos", "v"), ("vel", "v")]
RECORDS = {
    _ZuredState: STATE, ECI_J2K: STATE, ECI_Date: STATE, EFG: STATE, ECR: STATE,
    SpPropData: [("time_mse", "d"), ("time_utc", "d"), ("time_ut1", "d"), ("time_tai", "d"), ("time_et", "d"),
                 ("rev_num", "i"), ("pos_j2k", "v"), ("vel_j2k", "v")],
    Sgp4PropData: [("time_utc", "d"), ("time_mse", "d"), ("pos", "v"), ("vel", "v"), ("llh", "l")],
    SatStatePropData: [("time_utc", "d"), ("time_mse", "d"), ("rev_num", "d"), ("pos", "v"), ("vel", "v"),
                       ("llh", "l")],
    Vcm: [("number", "i"), ("name", "s"), ("time_dtg17", "s"), ("rev_num", "i"), ("pos_eci", "v"),
          ("vel_eci", "v"), ("geopotential_name", "s"), ("geo_zonals", "i"), ("geo_tesserals", "i"),
          ("drag_model", "s"), ("lunar_solar", "s"), ("radiation_pressure", "s"), ("earth_tides", "s"),
          ("intrack_thrust", "s"), ("b_term", "d"), ("agom", "d"), ("og", "d"), ("center_mass_offset", "d"),
          ("f10", "i"), ("f10_avg", "i"), ("ap_avg", "d"), ("timing_constants", "t"), ("nutation_terms", "i"),
          ("leap_second_time", "s"), ("integration_mode", "s"), ("partials_type", "s"), ("step_mode", "s"),
          ("fix_step", "s"), ("step_selection", "s"), ("step_size", "d"), ("error_control", "d"), ("rms", "d")],
}
CLASSES = list(RECORDS)
OBJECT_KINDS = {"v": Vector3, "l": LLH, "t": TimeConstants}
CLASS_NAMES = {"v": "geomkit.vector3.Vector3", "l": "korvane.data.geodetic_point.LLH",
               "t": "korvane.data.time.timing_constants.TimeConstants", "s": "str"}
TEXT_DEFAULTS = {"name": "", "time_dtg17": "0000000000000.000", "geopotential_name": "WGS-72", "drag_model": "NONE",
                 "lunar_solar": "OFF", "radiation_pressure": "OFF", "earth_tides": "OFF", "intrack_thrust": "OFF",
                 "leap_second_time": "", "integration_mode": "ASW", "partials_type": "ANALYTIC", "step_mode": "AUTO",
                 "fix_step": "OFF", "step_selection": "AUTO"}


def sample(kind, i):
    if kind == "d":
        return i + 0.5
    if kind == "i":
        return 10 + i
    if kind == "s":
        return "text %d" % i
    if kind == "t":
        return TimeConstants()
    return LLH(i, i, i) if kind == "l" else Vector3(i, i, i)


def samples(cls):
    return [sample(kind, i) for i, (_, kind) in enumerate(RECORDS[cls])]


def check_values(record, cls, values):
    for (name, kind), v in zip(RECORDS[cls], values):
        got = getattr(record, name)
        if kind in OBJECT_KINDS or kind == "s":
            assert got is v, name
        else:
            assert got == v and type(got) is type(v), name


@pytest.mark.parametrize("cls", CLASSES)
def test_fields_in_order(cls):
    assert [n for n in vars(cls) if not n.startswith("_")] == ([] if cls in (ECI_J2K, ECI_Date, EFG, ECR)
                                                               else [n for n, _ in RECORDS[cls]])
    values = samples(cls)
    names = [n for n, _ in RECORDS[cls]]
    check_values(cls(*values), cls, values)
    check_values(cls(**dict(zip(names, values))), cls, values)
    check_values(cls(values[0], **dict(zip(names[1:], values[1:]))), cls, values)


@pytest.mark.parametrize("cls", CLASSES)
def test_c_layout(cls):
    """The header's struct: field order and widths, as importers read them."""
    fields = RECORDS[cls]
    assert ctypes.sizeof(c_layout(fields)) == cls.__basicsize__
    values = samples(cls)
    want = {n: (id(v) if k not in "di" else v) for (n, k), v in zip(fields, values)}
    assert c_fields(cls(*values), fields) == want


@pytest.mark.parametrize("cls", CLASSES)
def test_defaults_are_made_per_record(cls):
    a, b = cls(), cls()
    objects = []
    for name, kind in RECORDS[cls]:
        va, vb = getattr(a, name), getattr(b, name)
        if kind in OBJECT_KINDS:
            assert type(va) is OBJECT_KINDS[kind] and va is not vb
            if kind != "t":
                assert (va.x, va.y, va.z) == (0.0, 0.0, 0.0)
            objects.append(va)
        elif kind == "s":
            assert va == TEXT_DEFAULTS[name]
        else:
            assert va == 0 and type(va) is (int if kind == "i" else float)
    assert len({id(o) for o in objects}) == len(objects)
    # a change to one record's default is that record's only
    if objects:
        first = next(n for n, k in RECORDS[cls] if k in OBJECT_KINDS)
        getattr(a, first).x = 5.0
        assert getattr(cls(), first).x == 0.0


@pytest.mark.parametrize("cls", CLASSES)
def test_none_is_kept(cls):
    for name, kind in RECORDS[cls]:
        if kind in OBJECT_KINDS or kind == "s":
            r = cls(**{name: None})
            assert getattr(r, name) is None


@pytest.mark.parametrize("cls", CLASSES)
def test_argument_messages(cls):
    n = len(RECORDS[cls])
    cases = [
        ((0,) * (n + 1), {}, "__init__() takes at most %d positional arguments (%d given)" % (n, n + 1)),
        ((), {"other": 1}, "__init__() got an unexpected keyword argument 'other'"),
        ((0,), {RECORDS[cls][0][0]: 0}, "__init__() got multiple values for keyword argument '%s'"
         % RECORDS[cls][0][0]),
    ]
    for args, kwargs, message in cases:
        with pytest.raises(TypeError) as e:
            cls(*args, **kwargs)
        assert str(e.value) == message


@pytest.mark.parametrize("cls", CLASSES)
def test_wrong_values(cls):
    objects = [(n, k) for n, k in RECORDS[cls] if k in OBJECT_KINDS or k == "s"]
    numbers = [(n, k) for n, k in RECORDS[cls] if k in "di"]
    for name, kind in objects:
        with pytest.raises(TypeError) as e:
            cls(**{name: 1})
        assert str(e.value) == "Argument '%s' has incorrect type (expected %s, got int)" % (name, CLASS_NAMES[kind])
    for name, kind in numbers:
        with pytest.raises(TypeError) as e:
            cls(**{name: "x"})
        assert str(e.value) == ("an integer is required" if kind == "i" else "must be real number, not str")
    # numbers are converted before any object is checked; each group in field order
    last_name, last_kind = numbers[-1]
    bad = {n: 1 for n, _ in objects}
    bad[last_name] = "x"
    with pytest.raises(TypeError) as e:
        cls(**bad)
    assert ("integer" if last_kind == "i" else "real number") in str(e.value)
    with pytest.raises(TypeError) as e:
        cls(**{n: 1 for n, _ in reversed(objects)})
    assert "'%s'" % objects[0][0] in str(e.value)


@pytest.mark.parametrize("cls", CLASSES)
def test_read_only_and_no_dictionary(cls):
    r = cls()
    for name, _ in RECORDS[cls]:
        with pytest.raises(AttributeError):
            setattr(r, name, getattr(r, name))
        with pytest.raises(AttributeError):
            delattr(r, name)
    with pytest.raises(AttributeError):
        r.other = 1


@pytest.mark.parametrize("cls", CLASSES)
def test_pickling_and_copying_refused(cls):
    for action in (pickle.dumps, copy.copy, copy.deepcopy):
        with pytest.raises(TypeError, match="non-trivial"):
            action(cls())


@pytest.mark.parametrize("cls", CLASSES)
def test_collector_sees_the_object_fields(cls):
    values = samples(cls)
    r = cls(*values)
    assert gc.get_referents(r) == [v for v, (_, k) in zip(values, RECORDS[cls]) if k in OBJECT_KINDS]


@pytest.mark.parametrize("cls", CLASSES)
def test_cycle_through_a_record_is_collected(cls):
    class Held(Vector3):
        pass

    name = next(n for n, k in RECORDS[cls] if k == "v")
    v = Held()
    r = cls(**{name: v})
    v.record = r
    gone = weakref.ref(v)
    del v, r
    gc.collect()
    assert gone() is None


@pytest.mark.parametrize("cls", CLASSES)
def test_no_memory_growth(cls):
    values = samples(cls)
    assert not grows(lambda: cls(*values))
    assert not grows(cls)  # defaults made per record


def test_frame_classes():
    for cls in (ECI_J2K, ECI_Date, EFG, ECR):
        assert cls.__bases__ == (_ZuredState,)
    assert not issubclass(ECI_Date, ECI_J2K) and not issubclass(EFG, ECR)
    assert "ECI coordinate frame of TEME of Date" in ECI_Date.__doc__
    assert "optional" in _ZuredState.__doc__
    assert ECI_Date.time.__doc__ == "Satellite state epoch time in DS1950 UTC."
    assert ECI_Date.pos.__doc__ == "Satellite state position in km"
    assert ECI_Date.vel.__doc__ == "Satellite state velocity in km/s"


def test_state_cases():
    p, v = Vector3(1, 2, 3), Vector3(4, 5, 6)
    s = ECI_J2K(2.5, p, v)
    p.x = 9.0
    assert s.pos.x == 9.0 and s.vel is v
    assert EFG(1).time == 1.0 and type(EFG(1).time) is float
    r = ECR(pos=None)
    assert r.pos is None and type(r.vel) is Vector3
    assert ECI_Date().pos is not ECI_Date().pos
    assert ECI_Date(pos=LLH(1, 2, 3)).pos.lat == 1.0
    assert math.isnan(ECI_Date(float("nan")).time)
    with pytest.raises(TypeError) as e:
        _ZuredState("x", 1, 1)  # time first
    assert "real number" in str(e.value)
    with pytest.raises(TypeError, match="'vel'"):
        _ZuredState(0.0, None, 1)
    # the default objects are not made at import
    assert not [n for n, o in vars(frame_state).items() if isinstance(o, Vector3)]


def test_propagation_cases():
    assert (SpPropData(1.0, 2.0).time_mse, SpPropData(1.0, 2.0).time_utc) == (1.0, 2.0)
    assert (Sgp4PropData(1.0, 2.0).time_utc, Sgp4PropData(1.0, 2.0).time_mse) == (1.0, 2.0)
    assert SatStatePropData(rev_num=3).rev_num == 3.0 and type(SatStatePropData(rev_num=3).rev_num) is float
    assert SpPropData(rev_num=3.9).rev_num == 3 and SpPropData(rev_num=-3.9).rev_num == -3
    with pytest.raises(TypeError, match="real number"):
        SpPropData(rev_num="x", time_et="x")  # time_et comes first
    with pytest.raises(OverflowError):
        SpPropData(rev_num=2**31)
    assert type(Sgp4PropData(pos=LLH()).pos) is LLH
    assert Sgp4PropData().llh is not SatStatePropData().llh
    assert Sgp4PropData().llh is not Sgp4PropData().llh
    with pytest.raises(TypeError) as e:
        Sgp4PropData(llh=Vector3())
    assert str(e.value) == ("Argument 'llh' has incorrect type (expected korvane.data.geodetic_point.LLH, "
                            "got geomkit.vector3.Vector3)")
    assert "SpPropService" in SpPropData.__doc__ and "Sgp4PropMse" in Sgp4PropData.__doc__
    assert "SatStateService.SatStateDs50UTC" in SatStatePropData.__doc__


def test_subclass_may_take_other_arguments():
    class Named(ECI_Date):
        def __init__(self, name, **kw):
            super().__init__(**kw)
            self.name = name

    n = Named("x", time=3)
    assert (n.name, n.time) == ("x", 3.0)


def test_covariance_message_cases():
    # a change to one record's default time constants is not seen by the next record
    first = Vcm()
    first.timing_constants.polar_x = 1.0
    assert Vcm().timing_constants.polar_x == 0.0 and first.timing_constants.polar_x == 1.0
    mine = TimeConstants()
    assert Vcm(timing_constants=mine).timing_constants is mine

    class Constants(TimeConstants):
        pass

    assert type(Vcm(timing_constants=Constants()).timing_constants) is Constants
    assert Vcm(pos_eci=LLH()).pos_eci.lat == 0.0
    assert Vcm(f10=150.7).f10 == 150
    assert Vcm(name="A NAME LONGER THAN EIGHT").name == "A NAME LONGER THAN EIGHT"
    cases = [
        ({"name": b"x"}, "Argument 'name' has incorrect type (expected str, got bytes)"),
        ({"number": "1"}, "an integer is required"),
        ({"timing_constants": Vector3()}, "Argument 'timing_constants' has incorrect type (expected "
                                          "korvane.data.time.timing_constants.TimeConstants, got geomkit.vector3.Vector3)"),
        ({"rms": "x", "name": 1}, "must be real number, not str"),
        ({"step_selection": 1, "name": 1}, "Argument 'name' has incorrect type (expected str, got int)"),
    ]
    for kwargs, message in cases:
        with pytest.raises(TypeError) as e:
            Vcm(**kwargs)
        assert str(e.value) == message
    assert "VCM format" in Vcm.__doc__
