"""The look record, the concurrent-view options and the orbiting-sensor view
data as the look-angle service reaches them: their C layouts and the
addresses it hands the library (through the headers' accessors and the
published slots), their state records and vectors, plain int fields,
construction in object creation, collection and the guards that keep a
None field's address from the library; making and dropping them keeps no memory."""

import ctypes
import gc
import sys
import weakref

import pytest

from geomkit.vector3 import Vector3
from korvane.data.geodetic_point import LLH
from korvane.data.fov.fov_target_table import FovTarget, FovTargetList
from korvane.data.geodetic_state import PosVelLLH
from korvane.data.lamod import _addresses
from korvane.data.lamod.joint_view_settings import ConcurrentViewOptions
from korvane.data.lamod.lookangle_record import LamodLook
from korvane.data.lamod.orbit_sensor_view import OrbSenViewData
from korvane.data.lamod.pass_event_table import RiseCulmSetList
from korvane.data.zured_func.range_azel_table import RngAzElArray
from record_support import HEADER, WORD, collector_clear, field, grows, slot, slot_address, table, vtab_field

VIEW_SIZE = 56
STATE = ["pos_x", "pos_y", "pos_z", "vel_x", "vel_y", "vel_z", "lat", "lon", "height"]


def base(obj):
    return id(obj) + HEADER


# -- layouts: what the service reads at which offset ------------------------------------------

def test_look_layout_and_addresses():
    r = LamodLook()
    assert LamodLook.__basicsize__ == HEADER + WORD + 8 + 6 * 8 + VIEW_SIZE + 2 * WORD
    assert vtab_field(r) == table(LamodLook)
    assert field(r, WORD, ctypes.c_int32).value == -1
    assert field(r, 2 * WORD + 6 * 8, ctypes.c_void_p).value == base(r) + 2 * WORD  # the view's data: the array
    assert field(r, 2 * WORD + 6 * 8 + VIEW_SIZE, ctypes.py_object).value is r.sen_elts
    assert field(r, 3 * WORD + 6 * 8 + VIEW_SIZE, ctypes.py_object).value is r.sat_elts
    code, values, sen, sat = _addresses.look(r)
    assert (code, values) == (base(r) + WORD, base(r) + 2 * WORD)
    assert values == slot(LamodLook, 0, ctypes.c_void_p)(r)
    # the states' arrays, through PosVelLLH's own slot
    assert sen == slot(PosVelLLH, 0, ctypes.c_void_p)(r.sen_elts) == id(r.sen_elts) + HEADER + WORD
    assert sat == id(r.sat_elts) + HEADER + WORD


def test_view_data_layout_and_addresses():
    r = OrbSenViewData()
    assert OrbSenViewData.__basicsize__ == HEADER + 3 * WORD + 2 * 4 + 9 * 8
    assert field(r, WORD, ctypes.py_object).value is r.sun_uv
    assert field(r, 2 * WORD, ctypes.py_object).value is r.moon_uv
    sun, moon, angles, b1, b2, off = _addresses.view_data(r)
    assert (sun, moon) == (id(r.sun_uv) + HEADER + WORD, id(r.moon_uv) + HEADER + WORD)
    assert sun == slot(Vector3, 0, ctypes.c_void_p)(r.sun_uv)  # Vector3.to_ptr, slot 0 of its table
    assert (b1, b2) == (base(r) + 3 * WORD, base(r) + 3 * WORD + 4)
    assert angles == base(r) + 3 * WORD + 8 == slot(OrbSenViewData, 0, ctypes.c_void_p)(r)
    assert off == angles + 5 * 8 == slot(OrbSenViewData, 1, ctypes.c_void_p)(r)
    assert _addresses.view_data(r) == (sun, moon, angles, b1, b2, off)  # stable for the record's life


def test_view_options_layout_and_addresses():
    c = ConcurrentViewOptions()
    assert ConcurrentViewOptions.__basicsize__ == HEADER + WORD + 4 * 4 + VIEW_SIZE
    option, sensors = _addresses.view_options(c)
    assert (option, sensors) == (base(c) + WORD, base(c) + WORD + 4)
    assert sensors == slot(ConcurrentViewOptions, 0, ctypes.c_void_p)(c)
    ctypes.c_int32.from_address(option).value = 3
    (ctypes.c_int32 * 3).from_address(sensors)[:] = [211, 212, 213]
    assert (c.view_option, c.sensor1, c.sensor2, c.sensor3, list(c.sensors)) == (3, 211, 212, 213, [211, 212, 213])


@pytest.mark.parametrize("cls, count", [(LamodLook, 1), (ConcurrentViewOptions, 1), (OrbSenViewData, 2)])
def test_method_tables(cls, count):
    addresses = [slot_address(cls, k) for k in range(count)]
    assert all(addresses) and len(set(addresses)) == count
    assert not any(name.endswith("to_ptr") for name in dir(cls))


# -- the look record ---------------------------------------------------------------------------

def test_new_look():
    for r in (LamodLook(), LamodLook(1, 2, x=3)):
        assert r.look_code == -1
        assert [r.time_utc, r.time_mse, r.el, r.az, r.rng, r.rng_rate] == [0.0] * 6
        assert list(r.look_array) == [0.0] * 6 and len(r.look_array) == 6
        assert type(r.sen_elts) is PosVelLLH and type(r.sat_elts) is PosVelLLH
        assert r.sen_elts is r.sen_elts and r.sen_elts is not r.sat_elts
        assert [getattr(r.sen_elts, n) for n in STATE] == [0.0] * 9 == [getattr(r.sat_elts, n) for n in STATE]
    assert LamodLook().sen_elts is not LamodLook().sen_elts


def test_look_values_through_view_and_properties():
    r = LamodLook()
    r.rng = 12.5
    assert r.look_array[4] == 12.5
    r.look_array[0] = 7.0
    assert r.time_utc == 7.0
    r.el = 3
    assert r.el == 3.0 and type(r.el) is float
    r.rng_rate = -2.0
    assert r.look_array[-1] == -2.0
    with pytest.raises(IndexError) as e:
        r.look_array[6]
    assert str(e.value) == "Out of bounds on buffer access (axis 0)"
    r.time_mse = 4.0
    with pytest.raises(TypeError):
        r.time_mse = "x"
    assert r.time_mse == 4.0


def test_look_state_records_are_ordinary_records():
    r = LamodLook()
    r.sen_elts.lat = 40.0
    r.sat_elts.height = 500.0
    _, _, sen, sat = _addresses.look(r)
    assert ctypes.c_double.from_address(sen + 6 * 8).value == 40.0
    assert ctypes.c_double.from_address(sat + 8 * 8).value == 500.0


@pytest.mark.parametrize("name, value", [("look_code", 0), ("sen_elts", None), ("sat_elts", PosVelLLH()),
                                         ("look_array", None)])
def test_look_read_only_properties(name, value):
    r = LamodLook()
    before = getattr(r, name)
    for change in (lambda: setattr(r, name, value), lambda: delattr(r, name)):
        with pytest.raises(AttributeError, match="not writable"):
            change()
    if name != "look_array":
        assert getattr(r, name) is before or getattr(r, name) == before


def test_look_documentation():
    assert LamodLook.look_code.__doc__ == \
        "look_code: 0=valid look; 1=Fail horizon break test; 2=Fail sensor's limit tests"
    assert LamodLook.look_array.__doc__ == \
        "look output data: ds50UTC, mse, el (deg), az (deg), range (km), rangeRate (km/s)"
    assert LamodLook.sen_elts.__doc__ == "sensor's PosVelLLH position, velocity, llh"
    assert LamodLook.sat_elts.__doc__ == "satellite's PosVelLLH position, velocity, llh"
    lines = LamodLook.__doc__.splitlines()
    assert lines[0] == "The LamodLook containing the LookCode, LookArray, SenElts, and SatElts"
    for name in ("look_code", "look_array", "sen_elts", "sat_elts"):
        assert any(line.startswith(name + " (") for line in lines)
    table_at = lines.index("LookArray Data")
    rows = [[c.strip() for c in line.split("|")] for line in lines[table_at + 3:table_at + 9]]
    assert [(r[0], r[2]) for r in rows] == [("0", "days"), ("1", "minutes"), ("2", "degree"), ("3", "degree"),
                                            ("4", "km"), ("5", "km/sec")]
    assert lines[lines.index("Used in:") + 1].strip() == "LamodService.LamodComputeLookAngle"


# -- the orbiting-sensor view data ---------------------------------------------------------------------

def test_new_view_data_has_vectors_of_its_own():
    a, b = OrbSenViewData(), OrbSenViewData(1, 2, key=3)
    vectors = [a.sun_uv, a.moon_uv, b.sun_uv, b.moon_uv]
    assert all(type(v) is Vector3 for v in vectors) and len({id(v) for v in vectors}) == 4
    assert [tuple((v.x, v.y, v.z)) for v in vectors] == [(0.0, 0.0, 0.0)] * 4
    assert (a.boresight1, a.boresight2) == (0, 0)
    assert a.sun_uv is a.sun_uv


class MyVector(Vector3):
    pass


@pytest.mark.parametrize("value", [None, Vector3(1, 2, 3), MyVector(), LLH(10.0, 20.0, 0.5)],
                         ids=["None", "Vector3", "subclass", "LLH"])
def test_vector_fields_take_a_vector_or_none(value):
    r = OrbSenViewData()
    for name in ("sun_uv", "moon_uv"):
        setattr(r, name, value)
        assert getattr(r, name) is value
    if value is not None:
        before = sys.getrefcount(value)
        r.sun_uv = Vector3()
        assert sys.getrefcount(value) == before - 1  # the previous vector is released
        sun, moon, *_ = _addresses.view_data(r)
        assert moon == slot(Vector3, 0, ctypes.c_void_p)(value)  # the vector's own to_ptr (LLH's for an LLH)


@pytest.mark.parametrize("value, type_name", [(5, "int"), ("v", "str"), (PosVelLLH(), "korvane.data.geodetic_state.PosVelLLH"),
                                              ((1, 2, 3), "tuple")])
def test_vector_fields_refuse_other_classes(value, type_name):
    r = OrbSenViewData()
    before = r.moon_uv
    with pytest.raises(TypeError) as e:
        r.moon_uv = value
    assert str(e.value) == f"Cannot convert {type_name} to geomkit.vector3.Vector3"
    assert r.moon_uv is before
    with pytest.raises(NotImplementedError, match="__del__"):
        del r.moon_uv
    assert r.moon_uv is before


@pytest.mark.parametrize("name", ["sun_uv", "moon_uv"])
def test_a_none_vector_gives_the_library_no_address(name):
    r = OrbSenViewData()
    setattr(r, name, None)
    with pytest.raises(TypeError) as e:
        _addresses.view_data(r)
    assert str(e.value) == f"Argument '{name}' must not be None"


def test_view_data_documentation():
    docs = {"sun_uv": "unit vector to the sun", "moon_uv": "unit vector to the moon",
            "moon_sen_sat": "moon/sen/sat angle in degrees", "sun_earth_sat": "sun/earth/sat angle in degrees",
            "sun_earth_sen": "sun/earth/sen angle in degrees", "sun_sen_sat": "sun/sen/sat angle in degrees",
            "solar_aspect_angle": "solar aspect angle in degrees",
            "boresight1": "Orbiting sensor boresight vector (U, V, W) for limits interval #1",
            "boresight2": "Orbiting sensor boresight vector (U, V, W) for limits interval #2",
            "boresight_az1": "Off-boresight az #1 in degrees", "boresight_az2": "Off-boresight az #2 in degrees",
            "boresight_el1": "Off-boresight el #1 in degrees", "boresight_el2": "Off-boresight el #2 in degrees"}
    for name, doc in docs.items():
        assert getattr(OrbSenViewData, name).__doc__ == doc
    doc = OrbSenViewData.__doc__
    lines = doc.splitlines()
    assert lines[0] == "Orbiting sensor view data"
    order = [next(i for i, l in enumerate(lines) if l.startswith(p))
             for p in ("sun_uv", "moon_uv", "angles_array", "Angles", "boresight1", "boresight2",
                       "off_boresight_array", "Off-boresight angles", "Used in:")]
    assert order == sorted(order)
    assert lines[-1].strip() == "LamodService.LamodGetOrbSenViewdata"


# -- plain int fields ---------------------------------------------------------------------------------------

# class, property, offset after the header
INT_FIELDS = [(ConcurrentViewOptions, "view_option", WORD), (OrbSenViewData, "boresight1", 3 * WORD),
              (OrbSenViewData, "boresight2", 3 * WORD + 4)]


@pytest.mark.parametrize("cls, name, offset", INT_FIELDS, ids=[f[1] for f in INT_FIELDS])
@pytest.mark.parametrize("value, stored", [
    (9, 9), (-1, -1), (3.9, 3), (-3.9, -3), (True, 1), (2 ** 31 - 1, 2 ** 31 - 1), (-2 ** 31, -2 ** 31),
    (2 ** 31, OverflowError), (-2 ** 31 - 1, OverflowError), ("5", "an integer is required"),
    (None, "an integer is required"), ([], "an integer is required"),
])
def test_int_fields(cls, name, offset, value, stored):
    obj = cls()
    c = field(obj, offset, ctypes.c_int32)
    setattr(obj, name, 4)
    assert c.value == 4
    c.value = 6
    assert getattr(obj, name) == 6
    if isinstance(stored, int):
        setattr(obj, name, value)
        assert getattr(obj, name) == stored == c.value
        return
    with pytest.raises(OverflowError if stored is OverflowError else TypeError) as e:
        setattr(obj, name, value)
    if isinstance(stored, str):
        assert str(e.value) == stored
    assert getattr(obj, name) == 6
    with pytest.raises(NotImplementedError, match="__del__"):
        delattr(obj, name)
    assert getattr(obj, name) == 6


def test_view_option_documentation_and_any_value():
    c = ConcurrentViewOptions()
    for option in (0, 4, 9, -1):
        c.view_option = option
        assert c.view_option == option
    assert ConcurrentViewOptions(5, option=1).view_option == 0


# -- construction happens in object creation; collection ----------------------------------------------------

@pytest.mark.parametrize("cls", [LamodLook, OrbSenViewData, ConcurrentViewOptions])
def test_a_subclass_init_cannot_skip_construction(cls):
    sub = type("Sub", (cls,), {"__init__": lambda self, *a, **k: None})
    obj = sub(1, x=2)
    if cls is LamodLook:
        assert obj.look_code == -1 and type(obj.sen_elts) is PosVelLLH and list(obj.look_array) == [0.0] * 6
        _addresses.look(obj)
    elif cls is OrbSenViewData:
        assert type(obj.sun_uv) is Vector3 and type(obj.moon_uv) is Vector3
        _addresses.view_data(obj)
    else:
        assert list(obj.sensors) == [0, 0, 0]
    obj.note = "a subclass has a dictionary"
    with pytest.raises(AttributeError):
        cls().note = "the class itself has none"


@pytest.mark.parametrize("cls, names", [(LamodLook, ["sen_elts", "sat_elts"]), (OrbSenViewData, ["sun_uv", "moon_uv"])])
def test_collection_visits_then_clears_the_object_fields(cls, names):
    obj = cls()
    held = [getattr(obj, n) for n in names]
    assert gc.is_tracked(obj)
    assert gc.get_referents(obj)[-2:] == held  # visited in this order
    collector_clear(obj)
    assert [getattr(obj, n) for n in names] == [None, None]
    accessor = _addresses.look if cls is LamodLook else _addresses.view_data
    with pytest.raises(TypeError) as e:
        accessor(obj)
    assert str(e.value) == f"Argument '{names[0]}' must not be None"


@pytest.mark.parametrize("cls, name", [(LamodLook, "sen_elts"), (OrbSenViewData, "sun_uv")])
def test_cycles_through_object_fields_are_collected(cls, name):
    class Holder:
        pass

    sub = type("Sub", (cls,), {})
    obj = sub()
    obj.me = obj  # a cycle through the subclass's dictionary
    holder = Holder()
    obj.holder = holder
    gone = weakref.ref(holder)
    held = getattr(obj, name)
    del obj, holder
    gc.collect()
    assert gone() is None
    assert sys.getrefcount(held) == 2  # only the local: the record released it


def _build_passes():
    passes = RiseCulmSetList(4)
    _addresses.build_passes(passes)
    return passes


def _fill_look():
    look = LamodLook()
    look.look_array[2] = 1.0
    return _addresses.look(look)


def _failed_range():
    try:
        RngAzElArray(1.0, "x")
    except TypeError:
        pass


@pytest.mark.parametrize("make", [LamodLook, OrbSenViewData, ConcurrentViewOptions, _build_passes, _fill_look,
                                  FovTargetList, lambda: FovTarget(1, 2, 3, 4, 5, 6), _failed_range],
                         ids=["look", "view data", "options", "passes", "look addresses", "targets", "target",
                              "refused range"])
def test_making_and_dropping_records_keeps_no_memory(make):
    assert not grows(make, count=20_000)
