"""The element properties of the look-angle, view, association, topocentric,
range-azimuth-elevation and collision records, from one table: each
property reads and writes its element at the address the method table hands
out, converts as its element type does, keeps its element on a failure,
refuses deletion, and carries its documentation string."""

import ctypes
import math

import pytest

from korvane.data.combo.conjunction_table import CollisionArray
from korvane.data.lamod.joint_view_settings import ConcurrentViewOptions
from korvane.data.lamod.lookangle_record import LamodLook
from korvane.data.lamod.orbit_sensor_view import OrbSenViewData
from korvane.data.zured_func.range_azel_table import RngAzElArray
from korvane.data.zured_func.topocentric_table import TopocentricComponentsArray
from record_support import slot

D, I = ctypes.c_double, ctypes.c_int32

# class, method-table slot of the array, element type, property names in index order, documentation strings
RECORDS = [
    (LamodLook, 0, D, ["time_utc", "time_mse", "el", "az", "rng", "rng_rate"],
     ["Days Since 1950 UTC (time_utc) in days", "Minutes Since Epoch (time_mse) in minutes",
      "Elevation (el) in degrees", "Azimuth (az) in degrees", "Range (rng) in km",
      "Range Rate (rng_rate) in km/sec"]),
    (OrbSenViewData, 0, D, ["moon_sen_sat", "sun_earth_sat", "sun_earth_sen", "sun_sen_sat", "solar_aspect_angle"],
     ["moon/sen/sat angle in degrees", "sun/earth/sat angle in degrees", "sun/earth/sen angle in degrees",
      "sun/sen/sat angle in degrees", "solar aspect angle in degrees"]),
    (OrbSenViewData, 1, D, ["boresight_az1", "boresight_az2", "boresight_el1", "boresight_el2"],
     ["Off-boresight az #1 in degrees", "Off-boresight az #2 in degrees", "Off-boresight el #1 in degrees",
      "Off-boresight el #2 in degrees"]),
    (TopocentricComponentsArray, 0, D,
     ["ra", "dec", "az", "el", "rng", "ra_rate", "dec_rate", "az_rate", "el_rate", "rng_rate"],
     ["Right Ascension in degrees", "Declination in degrees", "Azimuth in degrees", "Elevation in degrees",
      "Range in km", "Right Ascension Rate in degrees/s", "Declination Rate in degrees/s",
      "Azimuth Rate in degrees/s", "Elevation Rate in degrees/s", "Range Rate in km/s"]),
    (CollisionArray, 0, D, ["distance_square", "poc_square", "distance_circle", "poc_circle"],
     ["normalized distance (n-sigma) to circumscribing square in km?",
      "probability of collision of square as a percent?",
      "Normalized distance (n-sigma) to circumscribing circle in km?",
      "probability of collision of circle as a percent?"]),
    (RngAzElArray, 0, D, ["rng", "az", "el", "rng_rate", "az_rate", "el_rate"],
     ["Range in km", "Azimuth in degrees", "Elevation in degrees", "Range rate in km/s",
      "Azimuth rate in degrees/s", "Elevation rate in degrees/s"]),
    (ConcurrentViewOptions, 0, I, ["sensor1", "sensor2", "sensor3"],
     ["The first sensor SenKey identifier as an int", "The second sensor SenKey identifier as an int",
      "The third sensor SenKey identifier as an int"]),
]

ELEMENTS = [(cls, k, ctype, i, name, doc)
            for cls, k, ctype, names, docs in RECORDS for i, (name, doc) in enumerate(zip(names, docs))]
IDS = ["%s.%s" % (e[0].__name__, e[4]) for e in ELEMENTS]
IGNORING = [r for r in RECORDS if r[0] is not RngAzElArray]  # built the same whatever their arguments

DOUBLE_WRITES = [(3, 3.0), (-1.0, -1.0), (2.5, 2.5), (True, 1.0), (math.inf, math.inf), (-0.0, -0.0),
                 ("x", TypeError), (None, TypeError), ([], TypeError), (10 ** 400, OverflowError)]
INT_WRITES = [(25, 25), (3.9, 3), (-3.9, -3), (True, 1), (2 ** 31 - 1, 2 ** 31 - 1), (-2 ** 31, -2 ** 31),
              (2 ** 31, OverflowError), (-2 ** 31 - 1, OverflowError), ("5", (TypeError, "an integer is required")),
              (None, (TypeError, "an integer is required")), (math.nan, ValueError)]


class Convertible:
    def __float__(self):
        return 6.5

    def __int__(self):
        return 6


def elements(obj, k, ctype, n):
    """The n elements at the address slot k gives, through the table the record's class publishes."""
    owner = next(c for c in type(obj).__mro__ if "__kv_vtable__" in c.__dict__)
    return (ctype * n).from_address(slot(owner, k, ctypes.c_void_p)(obj))


@pytest.mark.parametrize("cls, k, ctype, index, name, doc", ELEMENTS, ids=IDS)
def test_property_and_element_agree_both_ways(cls, k, ctype, index, name, doc):
    obj = cls()
    assert getattr(obj, name) == 0 and type(getattr(obj, name)) is (float if ctype is D else int)
    array = elements(obj, k, ctype, index + 1)
    array[index] = 17
    assert getattr(obj, name) == 17
    setattr(obj, name, -4)
    assert array[index] == -4
    assert all(array[j] == 0 for j in range(index))  # the neighbours below are untouched
    if ctype is D:
        array[index] = math.nan
        assert math.isnan(getattr(obj, name))


@pytest.mark.parametrize("cls, k, ctype, index, name, doc", ELEMENTS, ids=IDS)
def test_writes_convert_or_leave_the_element(cls, k, ctype, index, name, doc):
    obj = cls()
    for value, stored in (DOUBLE_WRITES if ctype is D else INT_WRITES) + [(Convertible(), None)]:
        setattr(obj, name, 8)
        if stored is None:
            stored = 6.5 if ctype is D else 6
        if isinstance(stored, (type, tuple)):
            error, message = stored if isinstance(stored, tuple) else (stored, None)
            with pytest.raises(error) as e:
                setattr(obj, name, value)
            if message:
                assert str(e.value) == message
            assert getattr(obj, name) == 8
        else:
            setattr(obj, name, value)
            got = getattr(obj, name)
            assert got == stored and type(got) is type(stored)
            assert math.copysign(1, got) == math.copysign(1, stored)


@pytest.mark.parametrize("cls, k, ctype, index, name, doc", ELEMENTS, ids=IDS)
def test_delete_is_refused_and_docs_are_exact(cls, k, ctype, index, name, doc):
    obj = cls()
    setattr(obj, name, 2)
    with pytest.raises(NotImplementedError) as e:
        delattr(obj, name)
    assert str(e.value) == "__del__"
    assert getattr(obj, name) == 2
    assert getattr(cls, name).__doc__ == doc


@pytest.mark.parametrize("cls, k, ctype, names, docs", IGNORING, ids=["%s-%d" % (r[0].__name__, r[1]) for r in IGNORING])
def test_new_records_are_zero_whatever_the_arguments(cls, k, ctype, names, docs):
    for obj in (cls(), cls(1, 2, x=3), type("Sub", (cls,), {})()):
        assert list(elements(obj, k, ctype, len(names))) == [0] * len(names)
        assert [getattr(obj, n) for n in names] == [0] * len(names)
