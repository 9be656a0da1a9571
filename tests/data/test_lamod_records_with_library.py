"""The look-angle records end to end: the stand-in Lamod exports write into
them (or read from them) through exactly the addresses the look-angle service
hands over (the headers' accessors and the published slots), and every value
lands in its property.

For keys it never handed out the stand-in fills each output k (in argument
order) with its pattern: int32 element j = 1000*(k+1) + j, double element j =
1000*k + j + 0.25."""

import ctypes

import pytest

from fresh import run_fresh
from korvane import standin
from korvane.data.geodetic_point import LLH
from korvane.data.lamod import _addresses
from korvane.data.lamod.joint_view_settings import ConcurrentViewOptions
from korvane.data.lamod.lookangle_record import LamodLook
from korvane.data.lamod.orbit_sensor_view import OrbSenViewData
from korvane.data.lamod.pass_event_table import RiseCulmSetList, RiseCulmSetTime

D, I, L, P = ctypes.c_double, ctypes.c_int32, ctypes.c_int64, ctypes.c_void_p

lib = ctypes.CDLL(standin.library_path("Lamod"))
for _name, _res, _args in [
    ("LamodInit", I, [L]),
    ("LamodGetNumPasses", I, [L]),
    ("LamodGetRiseCulmSetTimes", I, [L, P]),
    ("LamodComputeLookAngle", I, [L, D, P, P, P, P]),
    ("LamodGetOrbSenViewdata", I, [L, P, P, P, P, P, P]),
    ("LamodGet3pAll", None, [P, P]),
    ("LamodSet3pAll", None, [I, P]),
]:
    getattr(lib, _name).restype, getattr(lib, _name).argtypes = _res, _args

KEY = 12345  # never handed out: the stand-in fills the outputs with its pattern
STATE = ["pos_x", "pos_y", "pos_z", "vel_x", "vel_y", "vel_z", "lat", "lon", "height"]
LOOK = ["time_utc", "time_mse", "el", "az", "rng", "rng_rate"]
EPOCH = 27088.0


def pattern(k, n):
    return [1000.0 * k + j + 0.25 for j in range(n)]


@pytest.fixture(autouse=True)
def fresh(journal):
    lib.LamodInit(0)
    journal.reset()
    yield
    lib.LamodInit(0)


def test_look_angle_fills_the_look_record(journal):
    look = LamodLook()
    assert lib.LamodComputeLookAngle(KEY, 27000.5, *_addresses.look(look)) == 0
    assert journal.lines() == ["LamodComputeLookAngle(12345, 27000.5, out, out, out, out)"]
    assert look.look_code == 1000
    assert [getattr(look, n) for n in LOOK] == pattern(1, 6) == list(look.look_array)
    assert [getattr(look.sen_elts, n) for n in STATE] == pattern(2, 9)
    assert [getattr(look.sat_elts, n) for n in STATE] == pattern(3, 9)


@pytest.mark.parametrize("count", [2, 3, 1])
def test_passes_fill_the_rows_and_build_one_pass_per_row(journal, count):
    if count != 2:
        journal.force_int("LamodGetNumPasses", count)
    n = lib.LamodGetNumPasses(KEY)
    assert n == count
    passes = RiseCulmSetList(n)
    rows, rows_count = _addresses.passes(passes)
    assert rows_count == n
    assert lib.LamodGetRiseCulmSetTimes(KEY, rows) == 0
    assert _addresses.build_passes(passes) is None
    got = [(p.rise_tai, p.culm_tai, p.set_tai) for p in passes.rise_culm_set_times]
    assert all(type(p) is RiseCulmSetTime for p in passes.rise_culm_set_times)
    assert got == [tuple(pattern(0, 3 * n)[3 * i:3 * i + 3]) for i in range(n)]
    assert journal.lines() == ["LamodGetNumPasses(12345)", "LamodGetRiseCulmSetTimes(12345, out)"]


REAL_PAIR = """
import ctypes, json
from korvane import standin
from korvane.data.lamod import _addresses
from korvane.data.lamod.lookangle_record import LamodLook
from korvane.data.lamod.pass_event_table import RiseCulmSetList

D, I, L, P = ctypes.c_double, ctypes.c_int32, ctypes.c_int64, ctypes.c_void_p
lib = ctypes.CDLL(standin.library_path("Lamod"))
lib.LamodLoadCard.argtypes = [ctypes.c_char_p]
lib.LamodSet1pAll.argtypes = [I, D, D, D, I, I, I, I, ctypes.c_char, I, D]
lib.LamodInitSenSat.restype, lib.LamodInitSenSat.argtypes = L, [I, L]
lib.LamodGetNumPasses.argtypes = [L]
lib.LamodGetRiseCulmSetTimes.argtypes = [L, P]
lib.LamodComputeLookAngle.argtypes = [L, D, P, P, P, P]
for card in (b"SENSOR 211 40 -105 1.6 10", b"SATELLITE 90001 500 97.4 -105 0 27088"):
    assert lib.LamodLoadCard(card) == 0
lib.LamodSet1pAll(1, 27088.0, 27088.5, 1.0, 0, 0, 0, 0, b"O", 0, 0.0)
key = lib.LamodInitSenSat(211, 90001)
look = LamodLook()
code = lib.LamodComputeLookAngle(key, 27088.01, *_addresses.look(look))
n = lib.LamodGetNumPasses(key)
passes = RiseCulmSetList(n)
rc = lib.LamodGetRiseCulmSetTimes(key, _addresses.passes(passes)[0])
_addresses.build_passes(passes)
print(json.dumps({
    "code": code, "look_code": look.look_code, "look": list(look.look_array),
    "sen": [look.sen_elts.lat, look.sen_elts.lon, look.sen_elts.height], "sat_height": look.sat_elts.height,
    "n": n, "rc": rc, "passes": [[p.rise_tai, p.culm_tai, p.set_tai] for p in passes.rise_culm_set_times]}))
"""


def test_a_real_pair_fills_the_look_and_its_passes():
    # in a fresh interpreter: pair keys are handed out once per process
    got = run_fresh(REAL_PAIR)
    assert got["code"] == 0 and got["look_code"] in (0, 1, 2)
    time_utc, time_mse, el, az, rng, _ = got["look"]
    assert time_utc == EPOCH + 0.01 and time_mse == pytest.approx(0.01 * 1440.0)
    assert 0.0 <= az < 360.0 and rng > 0.0 and -90.0 <= el <= 90.0
    assert got["sen"] == [40.0, -105.0, 1.6] and got["sat_height"] == pytest.approx(500.0)
    assert got["n"] > 0 and got["rc"] == 0 and len(got["passes"]) == got["n"]
    assert all(EPOCH <= r < c < s <= EPOCH + 0.5 for r, c, s in got["passes"])
    rises = [p[0] for p in got["passes"]]
    assert rises == sorted(rises)


def test_no_passes_no_rows():
    passes = RiseCulmSetList(0)
    with pytest.raises(AttributeError, match="Memoryview is not initialized"):
        _addresses.passes(passes)
    with pytest.raises(AttributeError, match="Memoryview is not initialized"):
        _addresses.build_passes(passes)
    assert passes.rise_culm_set_times == []


def test_view_data_fills_vectors_angles_and_boresights(journal):
    view = OrbSenViewData()
    assert lib.LamodGetOrbSenViewdata(KEY, *_addresses.view_data(view)) == 0
    assert journal.lines() == ["LamodGetOrbSenViewdata(12345, out, out, out, out, out, out)"]
    assert (view.sun_uv.x, view.sun_uv.y, view.sun_uv.z) == tuple(pattern(0, 3))
    assert (view.moon_uv.x, view.moon_uv.y, view.moon_uv.z) == tuple(pattern(1, 3))
    assert [view.moon_sen_sat, view.sun_earth_sat, view.sun_earth_sen, view.sun_sen_sat,
            view.solar_aspect_angle] == pattern(2, 5)
    assert (view.boresight1, view.boresight2) == (4000, 5000)
    assert [view.boresight_az1, view.boresight_az2, view.boresight_el1, view.boresight_el2] == pattern(5, 4)


def test_view_data_into_an_llh():
    view = OrbSenViewData()
    view.moon_uv = LLH()
    lib.LamodGetOrbSenViewdata(KEY, *_addresses.view_data(view))
    assert (view.moon_uv.lat, view.moon_uv.lon, view.moon_uv.height) == tuple(pattern(1, 3))


def test_3p_options_both_ways(journal):
    options = ConcurrentViewOptions()
    lib.LamodGet3pAll(*_addresses.view_options(options))
    assert (options.view_option, options.sensor1, options.sensor2, options.sensor3) == (1000, 2000, 2001, 2002)
    assert list(options.sensors) == [2000, 2001, 2002]
    options.view_option, options.sensor1 = 3, 7
    options.sensors[1] = 25
    options.sensor3 = -2 ** 31
    lib.LamodSet3pAll(options.view_option, _addresses.view_options(options)[1])
    assert journal.lines() == ["LamodGet3pAll(out, out)", "LamodSet3pAll(3, [7 25 -2147483648])"]
