"""Pickling of the topocentric and collision arrays (the field-name checksum,
the restore function and its errors), its refusal by every other record of
the look-angle, association and range families, the range-azimuth-elevation
array built from its values, and the class documentation and layout of the
array records."""

import copy
import gc
import hashlib
import math
import pickle

import pytest

import korvane.data.combo.conjunction_table as conjunction_table
import korvane.data.zured_func.topocentric_table as topocentric_table
from korvane.data.combo.conjunction_table import CollisionArray
from korvane.data.lamod.joint_view_settings import ConcurrentViewOptions
from korvane.data.lamod.lookangle_record import LamodLook
from korvane.data.lamod.orbit_sensor_view import OrbSenViewData
from korvane.data.zured_func.range_azel_table import RngAzElArray
from korvane.data.rotas.assoc_factor_table import AssociationMultiplierArray
from korvane.data.zured_func.topocentric_table import TopocentricComponentsArray
from record_support import HEADER, WORD, made

TOPO_NAMES = ["ra", "dec", "az", "el", "rng", "ra_rate", "dec_rate", "az_rate", "el_rate", "rng_rate"]
COLLISION_NAMES = ["distance_square", "poc_square", "distance_circle", "poc_circle"]

# class, module, array field, checksum, property names
PICKLING = [
    (TopocentricComponentsArray, topocentric_table, "_topocentric_table", 0x3B8449D, TOPO_NAMES),
    (CollisionArray, conjunction_table, "_conjunction_table", 0xA59AC83, COLLISION_NAMES),
]
IDS = [p[0].__name__ for p in PICKLING]


def values(obj, names):
    return [getattr(obj, n) for n in names]


def same(a, b):
    return len(a) == len(b) and all(x == y or (math.isnan(x) and math.isnan(y)) for x, y in zip(a, b))


@pytest.fixture(params=PICKLING, ids=IDS)
def kind(request):
    return request.param


def test_checksum_is_that_of_the_field_name(kind):
    cls, module, field, checksum, names = kind
    assert int(hashlib.md5(field.encode()).hexdigest()[:7], 16) == checksum
    restore, args = cls().__reduce__()
    assert restore is getattr(module, "_restore_" + cls.__name__)
    assert args == (cls, checksum, ([0.0] * len(names),))


def test_round_trips_keep_every_value(kind):
    cls, module, field, checksum, names = kind
    obj = cls()
    special = [math.nan, -0.0, math.inf, -math.inf, 1e-300, 1e300, 12.5, -3.25, 7.0, 101.0]
    for name, v in zip(names, special):
        setattr(obj, name, v)
    for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
        back = pickle.loads(pickle.dumps(obj, protocol))
        assert type(back) is cls and same(values(back, names), values(obj, names))
    assert same(values(copy.deepcopy(obj), names), values(obj, names))


class TopoSub(TopocentricComponentsArray):
    pass


class CollisionSub(CollisionArray):
    pass


@pytest.mark.parametrize("sub, names, checksum", [(TopoSub, TOPO_NAMES, 0x3B8449D),
                                                  (CollisionSub, COLLISION_NAMES, 0xA59AC83)])
def test_subclass_round_trip_keeps_its_attributes(sub, names, checksum):
    obj = sub()
    setattr(obj, names[-1], 42.0)
    obj.note = ["kept"]
    restore, args, state = obj.__reduce__()
    assert args == (sub, checksum, None)
    assert state == ([0.0] * (len(names) - 1) + [42.0], {"note": ["kept"]})
    back = pickle.loads(pickle.dumps(obj))
    assert type(back) is sub and back.note == ["kept"] and getattr(back, names[-1]) == 42.0


@pytest.mark.parametrize("cls, state, error, message", [
    (TopocentricComponentsArray, ([1.0] * 9,), IndexError,
     "not enough values found during array assignment, expected 10, got 9"),
    (TopocentricComponentsArray, ([1.0] * 11,), IndexError,
     "too many values found during array assignment, expected 10"),
    (CollisionArray, ([1.0] * 5,), IndexError, "too many values found during array assignment, expected 4"),
    (CollisionArray, ([1.0] * 3,), IndexError, "not enough values found during array assignment, expected 4, got 3"),
    (CollisionArray, ([1.0, 2.0, 3.0, "x"],), TypeError, None),
    (CollisionArray, [[1.0] * 4], TypeError, "Expected tuple, got list"),
    (CollisionArray, (None,), TypeError, None),
])
def test_restore_errors_change_nothing(cls, state, error, message):
    names = TOPO_NAMES if cls is TopocentricComponentsArray else COLLISION_NAMES
    obj = cls()
    setattr(obj, names[0], 8.0)
    with pytest.raises(error) as e:
        obj.__setstate__(state)
    if message:
        assert str(e.value) == message
    assert values(obj, names) == [8.0] + [0.0] * (len(names) - 1)
    module = topocentric_table if cls is TopocentricComponentsArray else conjunction_table
    with pytest.raises(error):
        getattr(module, "_restore_" + cls.__name__)(cls, 0x3B8449D if cls is TopocentricComponentsArray else 0xA59AC83,
                                                    state)


def test_restore_refuses_another_checksum(kind):
    cls, module, field, checksum, names = kind
    with pytest.raises(pickle.PickleError) as e:
        getattr(module, "_restore_" + cls.__name__)(cls, 123, ([0.0] * len(names),))
    assert str(e.value) == f"Incompatible checksums (123 vs 0x{checksum:x} = ({field}))"


REFUSING = [ConcurrentViewOptions, AssociationMultiplierArray, LamodLook, OrbSenViewData, RngAzElArray,
            lambda: RngAzElArray(1, 2, 3, 4, 5, 6)]


@pytest.mark.parametrize("make", REFUSING, ids=[getattr(m, "__name__", "RngAzElArray(values)") for m in REFUSING])
def test_other_records_refuse_pickling(make):
    obj = make()
    for attempt in (pickle.dumps, copy.copy, copy.deepcopy, lambda o: o.__reduce__(), lambda o: o.__setstate__(())):
        with pytest.raises(TypeError) as e:
            attempt(obj)
        assert "non-trivial" in str(e.value)


def table_rows(doc, heading=None):
    lines = doc.splitlines()
    start = lines.index(heading) + 1 if heading else next(i for i, l in enumerate(lines) if l.startswith("Array Index"))
    assert lines[start].split(" | ")[0].rstrip() == "Array Index"
    rows = []
    for line in lines[start + 2:]:
        if not line.strip():
            break
        rows.append([c.strip() for c in line.split("|")])
    return rows


def used_in(doc):
    lines = doc.splitlines()
    return [u.strip() for u in lines[lines.index("Used in:") + 1:]]


@pytest.mark.parametrize("cls, title, heading, rows, users", [
    (TopocentricComponentsArray, "Topocentric Components Array", None,
     [["Right Ascension", "degree"], ["Declination", "degree"], ["Azimuth", "degree"], ["Elevation", "degree"],
      ["Range", "km"], ["Right Ascension Rate", "degree/s"], ["Declination Rate", "degree/s"],
      ["Azimuth Rate", "degree/s"], ["Elevation Rate", "degree/s"], ["Range Rate", "km/s"]],
     ["ZuredFuncService.ECIToTopoComps"]),
    (CollisionArray, "Array of Collision Distances and Probability", None,
     [["normalized distance (n-sigma) to circumscribing square", "km?"],
      ["probability of collision of square", "percent?"],
      ["Normalized distance (n-sigma) to circumscribing circle", "km?"],
      ["probability of collision of circle", "percent?"]],
     ["Combo.ComboPOC"]),
    (ConcurrentViewOptions, "Concurrent sensor viewing options", "Sensors",
     [["sensor 1", "identifier"], ["sensor 2", "identifier"], ["sensor 3", "identifier"]],
     ["Lamod.LamodSet3pAll", "Lamod.LamodGet3pAll"]),
    (RngAzElArray, "Range Azimuth Elevation Array", None,
     [["range", "km"], ["azimuth", "degree"], ["elevation", "degree"], ["range rate (rngdot)", "km/s"],
      ["azimuth rate (azdot)", "degree/s"], ["elevation rate (eldot)", "degree/s"]],
     ["ZuredFuncService.RAEToECI"]),
    (AssociationMultiplierArray, "Association Multiplier Array", None, None,
     ["RotasService.RotasGetAssocMultipliers", "RotasService.RotasSetAssocMultipliers"]),
])
def test_class_documentation(cls, title, heading, rows, users):
    doc = cls.__doc__
    assert doc.splitlines()[0] == title
    if rows is None:
        assert "Array Index" not in doc
    else:
        assert table_rows(doc, heading) == [[str(i)] + r for i, r in enumerate(rows)]
    assert used_in(doc) == users


def test_concurrent_view_documentation_names_every_option():
    doc = ConcurrentViewOptions.view_option.__doc__
    assert doc.splitlines()[0] == "The view option 0-4"
    for option in range(5):
        assert f"    {option} = " in doc and f"    {option} = " in ConcurrentViewOptions.__doc__
    assert AssociationMultiplierArray.__doc__.splitlines()[2] == "Array of 12 integers"
    assert AssociationMultiplierArray.assocation_multiplier.__doc__ == "Array of 12 integers"
    assert ConcurrentViewOptions.sensors.__doc__ == "An array of 3 sensors used in the concurrent view options"


@pytest.mark.parametrize("cls, size", [
    (TopocentricComponentsArray, HEADER + WORD + 10 * 8),
    (CollisionArray, HEADER + WORD + 4 * 8),
    (RngAzElArray, HEADER + WORD + 6 * 8),
    (ConcurrentViewOptions, HEADER + WORD + 4 * 4 + 56),
    (AssociationMultiplierArray, HEADER + WORD + 12 * 4 + 56),
])
def test_instance_sizes(cls, size):
    assert cls.__basicsize__ == size
    assert "__dict__" not in dir(cls)
    assert not gc.is_tracked(cls())  # no object fields: freed by reference counting alone


RAE = ["rng", "az", "el", "rng_rate", "az_rate", "el_rate"]


@pytest.mark.parametrize("args, kwargs, expected", [
    ((), {}, [0.0] * 6),
    ((100.0, 45.0), {}, [100.0, 45.0, 0.0, 0.0, 0.0, 0.0]),
    ((), {"el": 10}, [0.0, 0.0, 10.0, 0.0, 0.0, 0.0]),
    ((1, 2, 3, 4, 5, 6), {}, [1.0, 2.0, 3.0, 4.0, 5.0, 6.0]),
    ((1,), {"el_rate": 6, "az": 2}, [1.0, 2.0, 0.0, 0.0, 0.0, 6.0]),
    ((1, 2, 3, 4, 5, 6, 7), {}, (TypeError, "__init__() takes at most 6 positional arguments (7 given)")),
    ((), {"rng": "x"}, (TypeError, None)),
    ((1, "x"), {}, (TypeError, None)),
    ((1,), {"rng": 2}, (TypeError, "__init__() got multiple values for keyword argument 'rng'")),
    ((), {"range": 2}, (TypeError, "__init__() got an unexpected keyword argument 'range'")),
    ((), {"el": 10 ** 400}, (OverflowError, None)),
])
def test_range_azel_from_its_values(args, kwargs, expected):
    r = made(RngAzElArray, args, kwargs, expected)
    if r is None:
        return
    assert [getattr(r, n) for n in RAE] == expected


def test_range_azel_converts_every_value_before_storing_any():
    order = []

    class Number:
        def __init__(self, name, fail=False):
            self.name, self.fail = name, fail

        def __float__(self):
            order.append(self.name)
            if self.fail:
                raise ValueError(self.name)
            return 1.0

    RngAzElArray(**{n: Number(n) for n in reversed(RAE)})
    assert order == RAE
    order.clear()
    with pytest.raises(ValueError, match="el_rate"):
        RngAzElArray(*[Number(n, n == "el_rate") for n in RAE])
    assert order == RAE


def test_range_azel_values_are_set_at_creation():
    sub = type("Sub", (RngAzElArray,), {"__init__": lambda self, *a, **k: None})
    assert sub(7.0, az=8.0).az == 8.0 and sub(7.0).rng == 7.0
    r = RngAzElArray(1.0)
    r.__init__(2.0)  # an explicit __init__ changes nothing
    assert r.rng == 1.0
