"""The array records of orbit and state data: PosVelLLH, TimeConstants and
MeanKeplarianElements.  One table of elements drives the property tests; one
table of classes drives pickling."""

import ctypes
import math
import pickle

import pytest

from korvane import standin
from korvane.data.elements.keplarian_elements import KeplarianElements
from korvane.data.elements.mean_orbit_elements import MeanKeplarianElements
from korvane.data.geodetic_state import PosVelLLH
from korvane.data.time.timing_constants import TimeConstants
from record_support import HEADER, WORD, grows, slot, slot_address, table_address

UNIT = " units: still to be given"
ELEMENTS = [
    (PosVelLLH, "pos_x", 0, "Position X (pos_x) units: km"),
    (PosVelLLH, "pos_y", 1, "Position Y (pos_y) units: km"),
    (PosVelLLH, "pos_z", 2, "Position Z (pos_z) units: km"),
    (PosVelLLH, "vel_x", 3, "Velocity X (vel_x)  units: km/s?"),
    (PosVelLLH, "vel_y", 4, "Velocity Y (vel_y) units: km/s?"),
    (PosVelLLH, "vel_z", 5, "Velocity Z (vel_z) units: km/s?"),
    (PosVelLLH, "lat", 6, "Geodetic North Latitude (lat) units: degrees north"),
    (PosVelLLH, "lon", 7, "Geodetic East Longitude (lon) units: degrees east"),
    (PosVelLLH, "height", 8, "Geodetic Height (height) units: km from geoid"),
    (TimeConstants, "tai_minus_utc", 0, "Tai Minus UTC (tai_minus_utc)" + UNIT),
    (TimeConstants, "ut1_minus_utc", 1, "Ut1 Minus UTC (ut1_minus_utc)" + UNIT),
    (TimeConstants, "ut1_rate", 2, "UT1 Rate (ut1_rate)" + UNIT),
    (TimeConstants, "polar_x", 3, "Polar X (polar_x)" + UNIT),
    (TimeConstants, "polar_y", 4, "Polar Y (polar_y)" + UNIT),
    (MeanKeplarianElements, "a", 0, "semi major axis (a) in km"),
    (MeanKeplarianElements, "ecc", 1, "eccentricity (ecc) unitless"),
    (MeanKeplarianElements, "inc", 2, "inclination  (inc) in degrees"),
    (MeanKeplarianElements, "ma", 3, "mean anomaly (ma) in degrees"),
    (MeanKeplarianElements, "raan", 4, "right ascension of the ascending node (raan) in degrees"),
    (MeanKeplarianElements, "aop", 5, "argument of perigee (aop) in degrees"),
]
SIZES = {PosVelLLH: 9, TimeConstants: 5, MeanKeplarianElements: 6}


def array(record):
    """The record's array, at the address slot 0 of its method table gives."""
    owner = next(c for c in type(record).__mro__ if "__kv_vtable__" in c.__dict__)
    address = slot(owner, 0, ctypes.c_void_p)(record)
    return (ctypes.c_double * SIZES[owner]).from_address(address)


class Real:
    def __float__(self):
        return 2.5


@pytest.mark.parametrize("cls, name, index, doc", ELEMENTS)
def test_element(cls, name, index, doc):
    assert getattr(cls, name).__doc__ == doc
    r = cls(1, 2, x=3) if cls is not MeanKeplarianElements else cls()
    assert getattr(r, name) == 0.0 and list(array(r)) == [0.0] * SIZES[cls]
    # property to address and back
    setattr(r, name, 7.25)
    assert array(r)[index] == 7.25 and sum(array(r)) == 7.25
    array(r)[index] = -1.0
    assert getattr(r, name) == -1.0
    # conversions
    for value, stored in [(3, 3.0), (True, 1.0), (Real(), 2.5), (float("inf"), math.inf), (-0.0, -0.0)]:
        setattr(r, name, value)
        assert getattr(r, name) == stored and type(getattr(r, name)) is float
    setattr(r, name, float("nan"))
    assert math.isnan(getattr(r, name))
    setattr(r, name, 4.0)
    for bad, exc in [("1.0", TypeError), (None, TypeError), ([1.0], TypeError), (10**400, OverflowError)]:
        with pytest.raises(exc):
            setattr(r, name, bad)
        assert getattr(r, name) == 4.0
    with pytest.raises(NotImplementedError) as e:
        delattr(r, name)
    assert str(e.value) == "__del__" and getattr(r, name) == 4.0


@pytest.mark.parametrize("cls", [PosVelLLH, TimeConstants])
def test_layout_and_table(cls):
    r = cls()
    assert slot(cls, 0, ctypes.c_void_p)(r) == id(r) + HEADER + WORD
    assert cls.__basicsize__ == HEADER + WORD + 8 * SIZES[cls]
    assert not hasattr(cls, "to_ptr")
    with pytest.raises(AttributeError):
        r.other = 1


def test_mean_elements_keep_the_base_table_and_storage():
    m = MeanKeplarianElements()
    assert issubclass(MeanKeplarianElements, KeplarianElements)
    assert table_address(MeanKeplarianElements) != table_address(KeplarianElements)
    assert slot_address(MeanKeplarianElements, 0) == slot_address(KeplarianElements, 0)
    # after the table pointer: _time, then _elements
    assert slot(MeanKeplarianElements, 0, ctypes.c_void_p)(m) == id(m) + HEADER + 2 * WORD
    assert MeanKeplarianElements.__basicsize__ == KeplarianElements.__basicsize__
    m.a = 7000
    assert (m.a, m.ecc) == (7000.0, 0.0)


def test_class_documentation():
    doc = PosVelLLH.__doc__.splitlines()
    assert doc[0] == "Position Velocity Latitude Longitude Height"
    assert doc[2].split(" | ") == ["Array Index", "Element Name                 ", "Units"]
    assert doc[4].split(" | ") == ["0          ", "Position X (pos_x)           ", "km"]
    assert doc[-3:] == ["    LamodService().LamodComputeLookAngle", "    RotasService().RotasComputeObsResiduals",
                        "    RotasService().RotasComputeTrackResiduals"]
    doc = TimeConstants.__doc__.splitlines()
    assert doc[0] == "TimeConstants" and "still to be given" in doc[2]
    assert [line.split(" | ")[1].strip() for line in doc[6:11]] == ["Tai Minus UTC", "Ut1 Minus UTC", "UT1 Rate",
                                                                     "Polar X", "Polar Y"]
    assert all(line.endswith("| ?") for line in doc[6:11]) and doc[-1] == "    VcmService"
    doc = MeanKeplarianElements.__doc__
    assert doc.startswith("Mean Keplarian Orbital Elements\n") and doc.rstrip().endswith("Sgp4PosVelToKep")


# -- pickling -----------------------------------------------------------------

CHECKSUMS = {PosVelLLH: 0x1a982c8, TimeConstants: 0xa2acb05, MeanKeplarianElements: 0xc8abca0}


def filled(cls):
    r = cls()
    for i, (c, name, _, _) in enumerate(e for e in ELEMENTS if e[0] is cls):
        setattr(r, name, math.nan if i == 1 else i + 0.5)
    return r


def same(a, b):
    return all((math.isnan(x) and math.isnan(y)) or x == y for x, y in zip(list(array(a)), list(array(b))))


@pytest.mark.parametrize("cls", list(CHECKSUMS))
def test_round_trip(cls):
    r = filled(cls)
    fn, (klass, checksum, state) = r.__reduce__()
    assert klass is cls and checksum == CHECKSUMS[cls]
    back = pickle.loads(pickle.dumps(r))
    assert type(back) is cls and same(r, back)

    s = SUBCLASSES[cls]()
    array(s)[:] = list(array(r))
    s.extra = [1, 2]
    back = pickle.loads(pickle.dumps(s))
    assert type(back) is type(s) and back.extra == [1, 2] and same(s, back)


# Pickles name their class: subclasses live at module level.
class SubPosVelLLH(PosVelLLH):
    pass


class SubTimeConstants(TimeConstants):
    pass


class SubMeanKeplarianElements(MeanKeplarianElements):
    pass


SUBCLASSES = {PosVelLLH: SubPosVelLLH, TimeConstants: SubTimeConstants,
              MeanKeplarianElements: SubMeanKeplarianElements}


def test_mean_elements_keep_their_time():
    m = filled(MeanKeplarianElements)
    ctypes.c_double.from_address(id(m) + HEADER + WORD).value = 123.5  # _time
    fn, (cls, checksum, state) = m.__reduce__()
    assert state[1] == 123.5 and len(state[0]) == 6
    back = pickle.loads(pickle.dumps(m))
    assert ctypes.c_double.from_address(id(back) + HEADER + WORD).value == 123.5


def restore(cls):
    return cls().__reduce__()[0]


BAD_STATES = [
    (PosVelLLH, ([1.0] * 8,), IndexError, "not enough values found during array assignment, expected 9, got 8"),
    (PosVelLLH, ([1.0] * 10,), IndexError, "too many values found during array assignment, expected 9"),
    (TimeConstants, ([1.0] * 4,), IndexError, "not enough values found during array assignment, expected 5, got 4"),
    (MeanKeplarianElements, ([1.0] * 7, 0.0), IndexError, "too many values found during array assignment, expected 6"),
    (MeanKeplarianElements, ([1.0] * 6, "x"), TypeError, "must be real number, not str"),
    (TimeConstants, ([1.0, 2.0, "x", 4.0, 5.0],), TypeError, "must be real number, not str"),
    (PosVelLLH, [[1.0] * 9], TypeError, "Expected tuple, got list"),
]


@pytest.mark.parametrize("cls, state, exc, message", BAD_STATES)
def test_failed_restore_changes_nothing(cls, state, exc, message):
    with pytest.raises(exc) as e:
        restore(cls)(cls, CHECKSUMS[cls], state)
    assert str(e.value) == message
    r = filled(cls)
    before = list(array(r))
    with pytest.raises(exc):
        r.__setstate__(state)
    assert same(r, filled(cls)) and len(before) == SIZES[cls]


@pytest.mark.parametrize("cls", list(CHECKSUMS))
def test_wrong_checksum(cls):
    with pytest.raises(pickle.PickleError) as e:
        restore(cls)(cls, 0x1234567, None)
    assert str(e.value).startswith("Incompatible checksums (19088743 vs 0x%x = (" % CHECKSUMS[cls])


# -- the library writes in place ------------------------------------------------

def test_look_angle_fills_two_states():
    lamod = ctypes.CDLL(standin.library_path("Lamod"))
    look = lamod.LamodComputeLookAngle
    look.restype = ctypes.c_int32
    look.argtypes = [ctypes.c_int64, ctypes.c_double] + [ctypes.c_void_p] * 4
    code, values = ctypes.c_int32(), (ctypes.c_double * 6)()
    sen, sat = PosVelLLH(), PosVelLLH()
    to_ptr = slot(PosVelLLH, 0, ctypes.c_void_p)
    key = 987654321  # a pair the stand-in does not know: it fills its pattern
    look(key, 27000.5, ctypes.addressof(code), ctypes.addressof(values), to_ptr(sen), to_ptr(sat))
    want_sen, want_sat = (ctypes.c_double * 9)(), (ctypes.c_double * 9)()
    look(key, 27000.5, ctypes.addressof(code), ctypes.addressof(values), ctypes.addressof(want_sen),
         ctypes.addressof(want_sat))
    names = ["pos_x", "pos_y", "pos_z", "vel_x", "vel_y", "vel_z", "lat", "lon", "height"]
    assert [getattr(sen, n) for n in names] == list(want_sen)
    assert [getattr(sat, n) for n in names] == list(want_sat)
    assert list(want_sen) != [0.0] * 9 and sen.lat == want_sen[6] and sat.height == want_sat[8]


@pytest.mark.parametrize("cls", list(CHECKSUMS))
def test_no_memory_growth(cls):
    assert not grows(cls)
    r = filled(cls)
    assert not grows(lambda: pickle.loads(pickle.dumps(r)), count=20_000)
