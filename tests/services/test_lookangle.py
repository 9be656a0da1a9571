"""The look-angle service end to end on the stand-in library: services its
load list fetches, its import order, input and run parameters, pairs, passes
and looks over the stand-in's geometry, codes recorded on pair keys, keys read
once per call, overrides, the front and the mended faults (the lifecycle it
shares with the other services, and pickling, are in
test_service_lifecycles.py)."""

import gc
import math

import pytest

from fresh import run_fresh
from geomkit.vector3 import Vector3
from korvane.data.keys.satellite_key import SatKey
from korvane.data.keys.sensor_key import SenKey
from korvane.data.keys.sensor_satellite_key import SenSatKey
from korvane.data.lamod.joint_view_settings import ConcurrentViewOptions
from korvane.data.lamod.lookangle_record import LamodLook
from korvane.data.lamod.orbit_sensor_view import OrbSenViewData
from korvane.data.lamod.pass_event_table import RiseCulmSetList
from korvane.data.number_array import NumberArray
from korvane.metasingleton import Metasingleton
from korvane.services._lookangle_core import _LamodService
from korvane.services.library_main_front import DllMainService
from korvane.services.lookangle_front import LamodService

HANDLE = 0x5A5A0000C0DE
QUAL = "korvane.services._lookangle_core._LamodService."
RADIUS, MU = 6378.135, 398600.4418

# A mid-latitude sensor with a 5 degree limit, a 60 degree orbit at 500 km
# that it sees, an equatorial sensor and an equatorial orbit straight over it
# at the epoch (never seen from 40 degrees north).
INPUT = """\
# sensors, then satellites
SENSOR 211 40.0 -75.0 0.1 5.0
SENSOR 300 0.0 0.0 0.0

SATELLITE 5 500.0 60.0 0.0 0.0 25000.0
SATELLITE 7 500.0 0.0 0.0 0.0 25000.0
"""
# Half a day in culmination mode, days since 1950.
HALF_DAY = (1, 25000.0, 25000.5, 1.0, 0, 0, 0, 0, 79, 0, 0.0)
DEFAULTS = (1, 0.0, 0.0, 1.0, 0, 0, 0, 0, 79, 0, 0.0)

LOAD_LIST = [("earth_model", "EnvConstService", "EnvInit"), ("timekeeping", "TimeFuncService", "TimeFuncInit"),
             ("zured_math", "ZuredFuncService", "ZuredFuncInit"), ("twoline", "TleService", "TleInit"),
             ("state_vector", "SpVecService", "SpVecInit"), ("covariance_msg", "VcmService", "VcmInit"),
             ("external_ephemeris", "ExtEphemService", "ExtEphemInit"),
             ("analytic_prop", "Sgp4PropService", "Sgp4PropInit"), ("special_prop", "SpPropService", "SpPropInit"),
             ("sensor", "SensorService", "SensorInit"), ("satellite_state", "SatStateService", "SatStateInit"),
             ("observation", "ObsService", "ObsInit")]


def front(stem, cls):
    import importlib
    return getattr(importlib.import_module("korvane.services.%s_front" % stem), cls)


def sensor(number):
    k = SenKey()
    k.set_key_and_verify(number)
    return k


def satellite(number):
    k = SatKey()
    k.set_key_and_verify(number)
    return k


def load(service, span=HALF_DAY):
    for card in INPUT.splitlines():
        assert service.LamodLoadCard(card) == 0
    service.LamodSet1pAll(*span)


@pytest.fixture
def pair(lamod_service, journal):
    """Sensor 211 with satellite 5 over half a day."""
    load(lamod_service)
    key = lamod_service.LamodInitSenSat(sensor(211), satellite(5))
    journal.reset()
    return key


def errors_of(key):
    return [(e.error_value, e.message.rstrip("\0")) for e in key.errors]


def nul_padded(text, width=512):
    return text + "\0" * (width - len(text))


# -- lifecycle --------------------------------------------------------------------------------

def test_services_that_exist_are_only_fetched(registry, journal):
    sensors, times = front("sensor", "SensorService")(), front("timekeeping", "TimeFuncService")()
    journal.reset()
    service = LamodService()
    created = [(s, c, i) for s, c, i in LOAD_LIST if c not in ("SensorService", "TimeFuncService")]
    assert registry._service_list == [DllMainService(), sensors, times] + [front(s, c)() for s, c, _ in created] + \
        [service]
    assert journal.lines() == ["%s(%d)" % (i, HANDLE) for _, _, i in created] + ["LamodInit(%d)" % HANDLE]


CLASS_MODULES = ["korvane.wrappers.lookangle_binding", "korvane.data.number_array",
                 "korvane.data.lamod.joint_view_settings", "korvane.data.keys.base_key",
                 "korvane.data.keys.sensor_key", "korvane.data.keys.satellite_key",
                 "korvane.data.keys.sensor_satellite_key", "korvane.data.lamod.pass_event_table",
                 "korvane.data.geodetic_state", "korvane.data.lamod.lookangle_record"] + \
    ["geomkit." + m for m in ("vector2", "quaternionf", "matrix4f", "vector3f", "vector4f", "vector4",
                              "quaternion", "matrix4", "vector3")] + \
    ["korvane.data.lamod.orbit_sensor_view"] + ["korvane.services.%s_front" % s for s, _, _ in LOAD_LIST]

IMPORT_ORDER = r"""
import json, sys
import korvane.services._lookangle_core
wanted = json.loads(sys.argv[1])
print(json.dumps([m for m in sys.modules if m in wanted]))
"""


def test_modules_load_in_the_order_of_the_class_and_name_imports():
    """(The registry and the library-main front come with the keys' base.)"""
    import json
    assert run_fresh(IMPORT_ORDER, json.dumps(CLASS_MODULES)) == CLASS_MODULES


def test_front_is_made_again_after_teardown(registry, journal, library_folder):
    first = LamodService()
    registry.deinitialize()
    assert registry._service_list == [] and LamodService not in Metasingleton._instances
    registry.initialize(library_folder)
    journal.reset()
    second = LamodService()
    assert second is not first and LamodService() is second
    assert journal.lines()[-1] == "LamodInit(%d)" % HANDLE and len(journal.lines()) == 14


# -- input and run parameters --------------------------------------------------------------------

def test_input_from_a_file_counts_and_numbers(lamod_service, journal, tmp_path):
    path = tmp_path / "input.txt"
    path.write_text(INPUT)
    assert lamod_service.LamodLoadFile(str(path)) == 0
    assert lamod_service.LamodGetNumOfSensSats() == (2, 2)
    for numbers, expected in ((lamod_service.LamodGetSenNums(), [211, 300]),
                              (lamod_service.LamodGetSatNums(), [5, 7])):
        assert type(numbers) is NumberArray and len(numbers) == 2 and list(numbers) == expected
    assert lamod_service.LamodLoadFile(str(tmp_path / "missing.txt")) == 1


def test_no_input_still_asks_for_the_numbers(lamod_service, journal):
    numbers = lamod_service.LamodGetSenNums()
    assert type(numbers) is NumberArray and list(numbers) == []
    assert journal.lines() == ["LamodGetNumOfSensSats(out, out)", "LamodGetSenNums(out)"]


def test_bad_cards_are_refused_with_a_code(lamod_service):
    assert lamod_service.LamodLoadCard("SENSOR 1 2") == 2
    assert lamod_service.LamodLoadCard("# only a comment") == 0
    assert lamod_service.LamodGetNumOfSensSats() == (0, 0)


def test_save_and_load_again(lamod_service, tmp_path):
    load(lamod_service)
    path = str(tmp_path / "saved.txt")
    assert lamod_service.LamodSaveFile(lamodFile=path, saveMode=0, saveForm=0) == 0
    lamod_service.LamodInit(0)
    assert lamod_service.LamodGetNumOfSensSats() == (0, 0)
    assert lamod_service.LamodLoadFile(path) == 0
    assert lamod_service.LamodGetNumOfSensSats() == (2, 2) and lamod_service.LamodGet1pAll() == HALF_DAY
    assert lamod_service.LamodSaveFile(path, 0, 1) == 3


def test_1p_settings_round_trip(lamod_service, journal):
    assert lamod_service.LamodGet1pAll() == DEFAULTS
    journal.reset()
    assert lamod_service.LamodSet1pAll(0, 0.0, 60.0, 1.0, 0, 0, 0, 1, 80, 0, 0.0) is None
    assert journal.lines() == ["LamodSet1pAll(0, 0, 60, 1, 0, 0, 0, 1, c80, 0, 0)"]
    values = lamod_service.LamodGet1pAll()
    assert values == (0, 0.0, 60.0, 1.0, 0, 0, 0, 1, 80, 0, 0.0) and type(values[8]) is int
    assert lamod_service.LamodGet1pField(9) == nul_padded("80")
    assert lamod_service.LamodSet1pField(xf_1P=4, valueStr="2.5") is None
    assert lamod_service.LamodGet1pAll()[3] == 2.5
    card = lamod_service.LamodGet1pCard()
    assert len(card) == 512 and card.rstrip("\0") == "1P 0 0 60 2.5 0 0 0 1 80 0 0"
    assert lamod_service.LamodReset() is None and lamod_service.LamodGet1pAll() == DEFAULTS
    assert lamod_service.LamodLoadCard(card.rstrip("\0")) == 0  # the card reads back
    assert lamod_service.LamodGet1pAll()[3] == 2.5


def test_a_char_of_128_or_more_comes_back_negative(lamod_service, journal):
    lamod_service.LamodSet1pAll(*HALF_DAY[:8], -56, 0, 0.0)  # the byte 200
    assert journal.lines()[-1] == "LamodSet1pAll(1, 25000, 25000.5, 1, 0, 0, 0, 0, c-56, 0, 0)"
    assert lamod_service.LamodGet1pAll()[8] == -56


def test_concurrent_view_options(lamod_service, journal):
    first, second = lamod_service.LamodGet3pAll(), lamod_service.LamodGet3pAll()
    assert type(first) is ConcurrentViewOptions and first is not second
    # the stand-in's fill: 1000 for the option, 2000.. for the sensors
    assert first.view_option == 1000 and list(first.sensors) == [2000, 2001, 2002]
    assert journal.lines() == ["LamodGet3pAll(out, out)"] * 2

    class Fixed(ConcurrentViewOptions):
        @property
        def view_option(self):
            return 3

    options = Fixed()
    options.sensor1, options.sensor3 = 211, 300
    journal.reset()
    assert lamod_service.LamodSet3pAll(options) is None
    assert journal.lines() == ["LamodSet3pAll(3, [211 0 300])"]


@pytest.mark.parametrize("answer, error", [("x", TypeError), (2 ** 31, OverflowError)])
def test_a_view_option_that_is_no_int_stops_the_call(lamod_service, journal, answer, error):
    class Odd(ConcurrentViewOptions):
        view_option = answer

    with pytest.raises(error):
        lamod_service.LamodSet3pAll(Odd())
    assert journal.lines() == []


def test_observation_file_name(lamod_service, journal):
    assert lamod_service.LamodGetObsFileName() == "\0" * 512
    assert lamod_service.LamodSetObsFileName("obs out.txt") is None
    with pytest.raises(UnicodeEncodeError):
        lamod_service.LamodSetObsFileName("caf\u00e9.txt")
    assert lamod_service.LamodGetObsFileName() == nul_padded("obs out.txt")
    lamod_service.LamodReset()
    assert lamod_service.LamodGetObsFileName() == "\0" * 512


# -- pairs ------------------------------------------------------------------------------------------

@pytest.mark.parametrize("sen, sat, visible", [(211, 5, 1), (211, 7, 0), (300, 7, 1), (999, 5, 0)])
def test_visibility(lamod_service, sen, sat, visible):
    load(lamod_service)
    assert lamod_service.LamodSenSatVisible(sensor_key=sensor(sen), satellite_key=satellite(sat)) == visible


@pytest.mark.parametrize("sen, sat, value, message", [
    (211, 7, 0, "LamodInitSenSat: satellite 7 never visible to sensor 211"),
    (999, 5, -1, "LamodInitSenSat: unknown sensor 999"),
    (211, 9, -2, "LamodInitSenSat: unknown satellite 9"),
])
def test_refused_pairs_give_keys_with_one_error(lamod_service, sen, sat, value, message):
    load(lamod_service)
    s, t = sensor(sen), satellite(sat)
    key = lamod_service.LamodInitSenSat(s, t)
    assert type(key) is SenSatKey and key.key == value and not key.is_loaded
    assert errors_of(key) == [(value, message)]
    assert (s.key, s.has_errors, t.key, t.has_errors) == (sen, False, sat, False)  # the arguments are untouched


def test_a_pair_and_its_data(lamod_service):
    load(lamod_service)
    s, t = sensor(211), satellite(5)
    key = lamod_service.LamodInitSenSat(s, t)
    assert type(key) is SenSatKey and key.key >= 7000000001 and key.is_loaded and not key.has_errors
    assert key not in (s, t) and not s.has_errors and not t.has_errors
    period = 2 * math.pi * math.sqrt((RADIUS + 500.0) ** 3 / MU) / 60.0
    data = lamod_service.LamodGetSenSatDataAll(key)
    assert data[:5] == (0, 0, 25000.0, 25000.5, 1.0) and data[5] == pytest.approx(period)
    assert lamod_service.LamodGetSenSatDataField(sensor_satellite_key=key, xf_SenSat=4) == nul_padded("25000.5")
    assert float(lamod_service.LamodGetSenSatDataField(key, 6).rstrip("\0")) == pytest.approx(period)
    assert not key.has_errors


def test_removal_and_a_removed_pair(lamod_service, pair, journal):
    assert lamod_service.LamodRemoveSenSat(pair) is None
    assert not pair.is_loaded and not pair.has_errors
    assert lamod_service.LamodGetNumPasses(pair) == -1 and not pair.has_errors  # counts are never recorded
    journal.reset()
    with pytest.raises(ValueError) as e:
        lamod_service.LamodGetRiseCulmSetTimes(pair)
    assert str(e.value) == "Invalid shape in axis 0: -1."
    assert journal.lines() == ["LamodGetNumPasses(%d)" % pair.key] and not pair.has_errors
    look = lamod_service.LamodComputeLookAngle(pair, 25000.1)
    assert look.look_code == -1 and list(look.look_array) == [0.0] * 6  # nothing written
    assert lamod_service.LamodGetSenSatDataAll(pair) == (0, 0, 0.0, 0.0, 0.0, 0.0)
    assert [c for c, _ in errors_of(pair)] == [4, 4]
    assert errors_of(pair)[0][1] == "LamodComputeLookAngle: pair not loaded"


def test_remove_all_leaves_the_keys_loaded(lamod_service, pair):
    other = lamod_service.LamodInitSenSat(sensor(300), satellite(7))
    assert lamod_service.LamodRemoveAllSenSats() == 0
    assert pair.is_loaded and other.is_loaded
    assert lamod_service.LamodGetNumPasses(other) == -1


# -- passes, looks and generated observations ------------------------------------------------------

def test_passes_and_the_look_at_culmination(lamod_service, pair, journal):
    assert lamod_service.LamodGetNumPasses(pair) == 2
    journal.reset()
    passes = lamod_service.LamodGetRiseCulmSetTimes(pair)
    assert type(passes) is RiseCulmSetList and len(passes.rise_culm_set_times) == 2
    assert journal.lines() == ["LamodGetNumPasses(%d)" % pair.key, "LamodGetRiseCulmSetTimes(%d, out)" % pair.key]
    for p in passes.rise_culm_set_times:
        assert 25000.0 < p.rise_tai < p.culm_tai < p.set_tai < 25000.5
        top = lamod_service.LamodComputeLookAngle(pair, p.culm_tai)
        assert type(top) is LamodLook and top.look_code == 0 and top.el > 5.0
        assert top.time_utc == p.culm_tai and 0.0 <= top.az < 360.0
        step = 2.0 / 86400.0  # a culmination to 0.1 s: two seconds either side are lower
        assert lamod_service.LamodComputeLookAngle(pair, p.culm_tai - step).el < top.el
        assert lamod_service.LamodComputeLookAngle(pair, p.culm_tai + step).el < top.el
        rise = lamod_service.LamodComputeLookAngle(pair, p.rise_tai)
        assert rise.look_code == 0 and 5.0 <= rise.el < 5.1
        before = lamod_service.LamodComputeLookAngle(pair, p.rise_tai - 30.0 / 86400.0)
        assert before.el < 5.0 and before.look_code == (1 if before.el < 0 else 2)
    assert not pair.has_errors


def test_a_satellite_straight_overhead(lamod_service):
    load(lamod_service)
    key = lamod_service.LamodInitSenSat(sensor(300), satellite(7))
    look = lamod_service.LamodComputeLookAngle(key, currDs50TAI=25000.0)
    assert look.look_code == 0 and look.el == pytest.approx(90.0) and look.rng == pytest.approx(500.0)
    assert look.rng_rate == pytest.approx(0.0, abs=1e-9)
    assert (look.time_utc, look.time_mse) == (25000.0, 0.0)
    assert (look.sen_elts.lat, look.sen_elts.lon, look.sen_elts.height) == (0.0, 0.0, 0.0)
    assert (look.sen_elts.pos_x, look.sat_elts.pos_x) == (pytest.approx(RADIUS), pytest.approx(RADIUS + 500.0))
    assert look.sat_elts.height == pytest.approx(500.0) and look.sat_elts.lat == pytest.approx(0.0)
    later = lamod_service.LamodComputeLookAngle(key, 25000.0 + 1.0 / 1440.0)
    assert later.time_mse == pytest.approx(1.0) and later.el < 90.0


def test_generated_observations(lamod_service, pair):
    p = lamod_service.LamodGetRiseCulmSetTimes(pair).rise_culm_set_times[0]
    look = lamod_service.LamodComputeLookAngle(pair, p.culm_tai)
    place = "%.4f %.4f %.3f" % (look.el, look.az, look.rng)
    one, two, n = lamod_service.LamodGenObs(pair, 1, 85)
    assert one == nul_padded("U B3 211 5 %.8f %s" % (p.culm_tai, place)) and two == "\0" * 512 and n == 1
    one, two, n = lamod_service.LamodGenObs(sensor_satellite_key=pair, punchObs=2, obsClass=83)
    assert (one.rstrip("\0"), two.rstrip("\0"), n) == ("S TTY1 211 5 %.8f" % p.culm_tai, "S TTY2 " + place, 2)
    assert len(one) == len(two) == 512 and not pair.has_errors


def test_generated_observations_need_a_look(lamod_service, pair):
    assert lamod_service.LamodGenObs(pair, 1, 85) == ("\0" * 512, "\0" * 512, 0)
    assert errors_of(pair) == [(5, "LamodGenObs: no look angle computed for the pair")]


def test_a_look_at_a_time_that_is_not_a_number(lamod_service, pair):
    look = lamod_service.LamodComputeLookAngle(pair, math.nan)
    assert look.look_code == 3 and list(look.look_array) == [0.0] * 6   # no look, and not one that failed a limit
    assert errors_of(pair) == [(3, "LamodComputeLookAngle: no look at time nan")]


def test_the_look_record_of_a_removed_pair_is_a_new_record(lamod_service, pair):
    """The service builds the record as LamodLook() does; the library writes nothing into it here."""
    lamod_service.LamodRemoveSenSat(pair)
    look, made = lamod_service.LamodComputeLookAngle(pair, 25000.5), LamodLook()
    assert type(look) is LamodLook and gc.is_tracked(look) == gc.is_tracked(made)
    for record in (look, made):
        assert (record.look_code, list(record.look_array)) == (-1, [0.0] * 6)
        assert type(record.sen_elts).__name__ == "PosVelLLH" and record.sen_elts is not record.sat_elts
        assert [record.sat_elts.lat, record.sen_elts.height] == [0.0, 0.0]
    look.look_array[2] = 7.5  # the view is over the record's own array
    assert look.el == 7.5 and made.el == 0.0
    look.sen_elts.lat = 1.0
    assert (look.sen_elts.lat, look.sat_elts.lat) == (1.0, 0.0)


def test_right_ascension_and_declination_of_a_vector_that_is_not_finite(lamod_service):
    got = lamod_service.LamodCompRaDec(Vector3(math.nan, 0.0, 1.0))
    assert [math.isnan(got[i]) for i in (0, 1, 4, 7)] == [True] * 4
    assert [got[i] for i in (2, 3, 5, 6)] == [0] * 4


@pytest.mark.parametrize("xyz, expected", [
    ((0.0, 1.0, 1.0), (90.0, 45.0, 6, 0, 0.0, 45, 0, 0.0)),
    ((-1.0, 0.0, -1.0), (180.0, -45.0, 12, 0, 0.0, -45, 0, 0.0)),
    ((1.0, -1.0, 0.0), (315.0, 0.0, 21, 0, 0.0, 0, 0, 0.0)),
])
def test_right_ascension_and_declination(lamod_service, journal, xyz, expected):
    got = lamod_service.LamodCompRaDec(Vector3(*xyz))
    assert len(got) == 8 and [type(v) for v in got] == [float, float, int, int, float, int, int, float]
    assert got == pytest.approx(expected, abs=1e-9)
    assert journal.lines()[0].startswith("LamodCompRaDec([%g %g %g], " % xyz)


def test_orbiting_sensor_view_data_in_order(lamod_service, pair, journal):
    view = lamod_service.LamodGetOrbSenViewdata(pair)
    assert type(view) is OrbSenViewData and not pair.has_errors
    # the stand-in's fill, output by output in argument order
    assert (view.sun_uv.x, view.sun_uv.z, view.moon_uv.x) == (0.25, 2.25, 1000.25)
    angles = ("moon_sen_sat", "sun_earth_sat", "sun_earth_sen", "sun_sen_sat", "solar_aspect_angle")
    assert [getattr(view, a) for a in angles] == [2000.25, 2001.25, 2002.25, 2003.25, 2004.25]
    assert (view.boresight1, view.boresight2) == (4000, 5000)
    off = ("boresight_az1", "boresight_az2", "boresight_el1", "boresight_el2")
    assert [getattr(view, a) for a in off] == [5000.25, 5001.25, 5002.25, 5003.25]


# -- codes recorded on the pair key ------------------------------------------------------------------

BY_KEY = [
    ("LamodGetSenSatDataAll", lambda s, k: s.LamodGetSenSatDataAll(k), tuple),
    ("LamodGetSenSatDataField", lambda s, k: s.LamodGetSenSatDataField(k, 3), str),
    ("LamodGetRiseCulmSetTimes", lambda s, k: s.LamodGetRiseCulmSetTimes(k), RiseCulmSetList),
    ("LamodComputeLookAngle", lambda s, k: s.LamodComputeLookAngle(k, 25000.1), LamodLook),
    ("LamodGetOrbSenViewdata", lambda s, k: s.LamodGetOrbSenViewdata(k), OrbSenViewData),
    ("LamodGenObs", lambda s, k: s.LamodGenObs(k, 1, 85), tuple),
    ("LamodRemoveSenSat", lambda s, k: s.LamodRemoveSenSat(k), type(None)),
]


@pytest.mark.parametrize("name, call, kind", BY_KEY, ids=[c[0] for c in BY_KEY])
def test_a_forced_code_adds_one_error_and_the_result_still_comes(lamod_service, pair, journal, name, call, kind):
    lamod_service.LamodComputeLookAngle(pair, 25000.1)  # a look to generate lines from
    journal.force_int(name, 6)
    journal.set_last_error("forced failure")
    result = call(lamod_service, pair)
    assert type(result) is kind and errors_of(pair) == [(6, "forced failure")]
    if name == "LamodGetRiseCulmSetTimes":
        assert len(result.rise_culm_set_times) == 2
    elif name == "LamodComputeLookAngle":
        assert result.look_code in (0, 1, 2) and result.time_utc == 25000.1
    elif name == "LamodGenObs":
        assert result[0].startswith("U B3 211 5 25000.10000000 ") and result[2] == 1
    elif name == "LamodRemoveSenSat":
        assert not pair.is_loaded
    else:
        call(lamod_service, pair)  # code 0 now: nothing more recorded
        assert len(pair.errors) == 1


@pytest.mark.parametrize("count", [0, -1])
def test_pass_counts_of_zero_and_below(lamod_service, pair, journal, count):
    journal.force_int("LamodGetNumPasses", count)
    assert lamod_service.LamodGetNumPasses(pair) == count
    journal.force_int("LamodGetNumPasses", count)
    lines_before = len(journal.lines())
    if count == 0:
        passes = lamod_service.LamodGetRiseCulmSetTimes(pair)
        assert type(passes) is RiseCulmSetList and passes.rise_culm_set_times == []
    else:
        with pytest.raises(ValueError, match=r"^Invalid shape in axis 0: -1\.$"):
            lamod_service.LamodGetRiseCulmSetTimes(pair)
    assert journal.lines()[lines_before:] == ["LamodGetNumPasses(%d)" % pair.key]  # no second export
    assert not pair.has_errors


def test_step_mode_has_no_passes(lamod_service, journal):
    load(lamod_service, HALF_DAY[:7] + (1,) + HALF_DAY[8:])
    key = lamod_service.LamodInitSenSat(sensor(211), satellite(5))
    assert lamod_service.LamodGetSenSatDataAll(key)[0] == 1
    assert lamod_service.LamodGetNumPasses(key) == 0
    assert lamod_service.LamodGetRiseCulmSetTimes(key).rise_culm_set_times == []


# -- keys read once per call ------------------------------------------------------------------------

class CountingKey(SenSatKey):
    """A pair key whose `key` counts its reads and may answer another pair
    on every second read."""

    def __init__(self):
        self.values, self.reads = [], 0

    @property
    def key(self):
        self.reads += 1
        return self.values[(self.reads - 1) % len(self.values)]


READ_ONCE = [lambda s, k: s.LamodGetSenSatDataAll(k), lambda s, k: s.LamodGetSenSatDataField(k, 1),
             lambda s, k: s.LamodGetNumPasses(k), lambda s, k: s.LamodGetRiseCulmSetTimes(k),
             lambda s, k: s.LamodComputeLookAngle(k, 25000.2), lambda s, k: s.LamodGetOrbSenViewdata(k),
             lambda s, k: s.LamodGenObs(k, 1, 85), lambda s, k: s.LamodRemoveSenSat(k)]


def test_the_key_is_read_afresh_once_in_every_operation(lamod_service, pair):
    counting = CountingKey()
    counting.values = [pair.key]
    for n, call in enumerate(READ_ONCE, 1):
        call(lamod_service, counting)
        assert counting.reads == n
    assert not counting.has_errors


SWITCHING = r"""
import json
from korvane import standin
from korvane.data.keys.satellite_key import SatKey
from korvane.data.keys.sensor_key import SenKey
from korvane.data.keys.sensor_satellite_key import SenSatKey
from korvane.services.services import Services
Services().initialize(standin.folder())
from korvane.services.lookangle_front import LamodService

def key(cls, n):
    k = cls()
    k.set_key_and_verify(n)
    return k

class Switching(SenSatKey):
    reads = 0
    @property
    def key(self):
        Switching.reads += 1
        return self.values[(Switching.reads - 1) % 2]

s = LamodService()
s.LamodLoadCard("SENSOR 211 40.0 -75.0 0.1 5.0")
s.LamodLoadCard("SATELLITE 5 500.0 60.0 0.0 0.0 25000.0")
s.LamodSet1pAll(1, 25000.0, 25000.5, 1.0, 0, 0, 0, 0, 79, 0, 0.0)
short = s.LamodInitSenSat(key(SenKey, 211), key(SatKey, 5))
s.LamodSet1pAll(1, 25000.0, 25002.0, 1.0, 0, 0, 0, 0, 79, 0, 0.0)
long = s.LamodInitSenSat(key(SenKey, 211), key(SatKey, 5))
counts = [s.LamodGetNumPasses(short), s.LamodGetNumPasses(long)]
switching = Switching()
switching.values = [short.key, long.key]
journal = standin.journal()
journal.reset()
rows = s.LamodGetRiseCulmSetTimes(switching).rise_culm_set_times
lines = journal.lines()
expected = s.LamodGetRiseCulmSetTimes(short).rise_culm_set_times
print(json.dumps([counts, Switching.reads, lines, [short.key, long.key],
                  [(r.rise_tai, r.set_tai) for r in rows] == [(r.rise_tai, r.set_tai) for r in expected]]))
"""


def test_passes_count_and_rows_come_from_one_pair():
    """A key that answers another pair, with more passes, on its second
    read: both exports get the first answer, so the rows are those of the
    counted pair (the other pair's would not fit the list)."""
    counts, reads, lines, (short, long), same_rows = run_fresh(SWITCHING)
    assert counts[0] == 2 and counts[1] > 2 and reads == 1
    assert lines == ["LamodGetNumPasses(%d)" % short, "LamodGetRiseCulmSetTimes(%d, out)" % short]
    assert same_rows


TEARING_DOWN = r"""
import json
from korvane import standin
from korvane.data.keys.sensor_satellite_key import SenSatKey
from korvane.services.services import Services
from korvane.services.lookangle_front import LamodService

class TearingDown(SenSatKey):
    # reading the key tears every service down, the look-angle library included
    @property
    def key(self):
        Services().deinitialize()
        return 7000000001

seen = []
for call in (lambda s: s.LamodComputeLookAngle(TearingDown(), 25000.0),
             lambda s: s.LamodGetRiseCulmSetTimes(TearingDown()),
             lambda s: s.LamodGenObs(TearingDown(), 1, 85)):
    Services().initialize(standin.folder())
    try:
        call(LamodService())
        seen.append(None)
    except Exception as e:
        seen.append(type(e).__name__)
print(json.dumps(seen))
"""


def test_a_key_that_tears_the_services_down_meets_an_unbound_service():
    assert run_fresh(TEARING_DOWN) == ["NotBoundError"] * 3


def test_a_key_subclass_override_of_add_error_runs(lamod_service, pair, journal):
    class Noting(SenSatKey):
        def add_error(self, error_value):
            self.noted = error_value

    key = Noting()
    key.set_key_and_verify(pair.key)
    journal.force_int("LamodComputeLookAngle", 3)
    lamod_service.LamodComputeLookAngle(key, 25000.1)
    assert key.noted == 3 and not key.has_errors


def test_a_failing_add_error_stops_removal_before_the_key_changes(lamod_service, pair, journal):
    class Failing(SenSatKey):
        def add_error(self, error_value):
            raise RuntimeError("cannot record %d" % error_value)

    key = Failing()
    key.set_key_and_verify(pair.key)
    journal.force_int("LamodRemoveSenSat", 9)
    with pytest.raises(RuntimeError, match="^cannot record 9$"):
        lamod_service.LamodRemoveSenSat(key)
    assert key.is_loaded


# -- overrides ---------------------------------------------------------------------------------------

def test_counts_come_from_the_library(registry, journal):
    class Counting(_LamodService):
        def LamodGetNumOfSensSats(self):
            return (100, 100)

        def LamodGetNumPasses(self, sensor_satellite_key):
            return 100

    service = Counting()
    load(service)
    assert list(service.LamodGetSenNums()) == [211, 300] and list(service.LamodGetSatNums()) == [5, 7]
    key = service.LamodInitSenSat(sensor(211), satellite(5))
    assert len(service.LamodGetRiseCulmSetTimes(key).rise_culm_set_times) == 2


class Overrides(_LamodService):
    result = None
    received = None

    def LamodGetInfo(self): return self.result
    def LamodGet1pCard(self): return self.result
    def LamodGetSenNums(self): return self.result
    def LamodGet3pAll(self): return self.result
    def LamodInitSenSat(self, sensor_key, satellite_key): return self.result
    def LamodGetSenSatDataField(self, sensor_satellite_key, xf_SenSat): return self.result
    def LamodGetRiseCulmSetTimes(self, sensor_satellite_key): return self.result
    def LamodComputeLookAngle(self, sensor_satellite_key, currDs50TAI): return self.result
    def LamodGetOrbSenViewdata(self, sensor_satellite_key): return self.result
    def LamodGetNumPasses(self, sensor_satellite_key): return self.result
    def LamodGetViewDataField(self, sensor_satellite_key, xf_View): return self.result
    def LamodRemoveAllSenSats(self): return self.result
    def LamodSenSatVisible(self, sensor_key, satellite_key): return self.result
    def LamodGetNumOfSensSats(self): return self.result
    def LamodCompRaDec(self, xlPos): return self.result
    def LamodGetSenSatDataAll(self, sensor_satellite_key): return self.result


def cannot(got, cls):
    return TypeError("Cannot convert %s to %s" % (got, cls))


OVERRIDE_CASES = [
    ("LamodGetInfo", (), 5, TypeError("Expected str, got int")),
    ("LamodGet1pCard", (), "card", "card"),
    ("LamodGetSenSatDataField", (None, 1), b"x", TypeError("Expected str, got bytes")),
    ("LamodGetSenNums", (), 5, cannot("int", "korvane.data.number_array.NumberArray")),
    ("LamodGetSenNums", (), None, None),
    ("LamodGet3pAll", (), "x", cannot("str", "korvane.data.lamod.joint_view_settings.ConcurrentViewOptions")),
    ("LamodInitSenSat", (None, None), SenKey(),
     cannot("korvane.data.keys.sensor_key.SenKey", "korvane.data.keys.sensor_satellite_key.SenSatKey")),
    ("LamodGetRiseCulmSetTimes", (None,), [], cannot("list", "korvane.data.lamod.pass_event_table.RiseCulmSetList")),
    ("LamodComputeLookAngle", (None, 1.0), 5, cannot("int", "korvane.data.lamod.lookangle_record.LamodLook")),
    ("LamodGetOrbSenViewdata", (None,), 5, cannot("int", "korvane.data.lamod.orbit_sensor_view.OrbSenViewData")),
    ("LamodGetNumPasses", (None,), "x", TypeError("an integer is required")),
    ("LamodGetNumPasses", (None,), 2 ** 31, OverflowError),
    ("LamodGetViewDataField", (None, 1), 7.9, 7),
    ("LamodRemoveAllSenSats", (), "x", TypeError("an integer is required")),
    ("LamodSenSatVisible", (None, None), True, 1),
    ("LamodGetNumOfSensSats", (), "as is", "as is"),
    ("LamodCompRaDec", (None,), [1], [1]),
    ("LamodGetSenSatDataAll", (None,), 5, 5),
]


@pytest.mark.parametrize("name, args, answer, expected", OVERRIDE_CASES)
def test_override_results_are_taken_by_kind(registry, override_result, name, args, answer, expected):
    service = Overrides()
    service.result = answer
    override_result(service, name, args, answer, expected)


def test_overrides_receive_the_converted_arguments(registry, journal, through_table):
    got = []

    class Receiving(_LamodService):
        def LamodGenObs(self, sensor_satellite_key, punchObs, obsClass):
            got.append((sensor_satellite_key, punchObs, obsClass))

        def LamodSet1pAll(self, *values):
            got.append(values)

        def LamodComputeLookAngle(self, sensor_satellite_key, currDs50TAI):
            got.append(currDs50TAI)

        def LamodSet1pField(self, xf_1P, valueStr):
            got.append((xf_1P, valueStr))

    service = Receiving()
    key = SenSatKey()
    journal.reset()
    through_table(service, "LamodGenObs", key, 2, -56)
    through_table(service, "LamodSet1pAll", 1, 2.0, 3.0, 4.0, 5, 6, 7, 8, 80, 10, 11.0)
    through_table(service, "LamodComputeLookAngle", key, 25000)
    through_table(service, "LamodSet1pField", 3, None)
    assert got == [(key, 2, -56), (1, 2.0, 3.0, 4.0, 5, 6, 7, 8, 80, 10, 11.0), 25000.0, (3, None)]
    assert type(got[2]) is float and journal.lines() == []


# -- mended faults -----------------------------------------------------------------------------------

class FarKey(SenSatKey):
    key = 2 ** 63


class FarSensor(SenKey):
    key = 2 ** 31


RAISING = [
    ("LamodLoadFile", lambda: (None,), TypeError), ("LamodLoadFile", lambda: ("caf\u00e9",), UnicodeEncodeError),
    ("LamodLoadCard", lambda: (None,), TypeError), ("LamodLoadCard", lambda: ("\u00e9",), UnicodeEncodeError),
    ("LamodSaveFile", lambda: (None, 0, 0), TypeError), ("LamodSaveFile", lambda: ("\u00e9", 0, 0), UnicodeEncodeError),
    ("LamodSet1pField", lambda: (1, None), TypeError), ("LamodSetObsFileName", lambda: (None,), TypeError),
    ("LamodSenSatVisible", lambda: (None, SatKey()), AttributeError),
    ("LamodSenSatVisible", lambda: (SenKey(), None), AttributeError),
    ("LamodSenSatVisible", lambda: (FarSensor(), SatKey()), OverflowError),
    ("LamodInitSenSat", lambda: (SenKey(), None), AttributeError),
    ("LamodGetNumPasses", lambda: (None,), AttributeError),
    ("LamodGetNumPasses", lambda: (FarKey(),), OverflowError),
    ("LamodGetViewDataField", lambda: (SenSatKey(), 1), NotImplementedError),
    ("LamodGetViewDataField", lambda: (None, 1), NotImplementedError),
    ("LamodGetSenSatDataAll", lambda: (None,), AttributeError),
    ("LamodGetSenSatDataField", lambda: (None, 1), AttributeError),
    ("LamodGetRiseCulmSetTimes", lambda: (None,), AttributeError),
    ("LamodComputeLookAngle", lambda: (FarKey(), 1.0), OverflowError),
    ("LamodGetOrbSenViewdata", lambda: (None,), AttributeError),
    ("LamodGenObs", lambda: (None, 1, 85), AttributeError),
    ("LamodRemoveSenSat", lambda: (None,), AttributeError),
]


@pytest.mark.parametrize("name, args, error", RAISING, ids=["%s-%s" % (c[0], c[2].__name__) for c in RAISING])
def test_failures_inside_an_operation_are_raised(lamod_service, raised_inside, name, args, error):
    raised_inside(error, QUAL + name, getattr(lamod_service, name), *args())


def test_view_data_field_never_reads_or_touches_the_key(lamod_service, pair, journal):
    counting = CountingKey()
    counting.values = [pair.key]
    with pytest.raises(NotImplementedError) as e:
        lamod_service.LamodGetViewDataField(counting, 3)
    assert str(e.value) == "" and counting.reads == 0 and not counting.has_errors
    assert journal.lines() == []


@pytest.mark.parametrize("width", [511, 512, 5000])
def test_long_texts_reach_the_library_whole(lamod_service, journal, width):
    """A card of any length goes whole; a file name up to the 512 characters
    the library reads (a longer one is refused, see test_text_arguments.py)."""
    text = "x" * width
    assert lamod_service.LamodLoadCard(text) == 2
    if width <= 512:
        assert lamod_service.LamodSetObsFileName(text) is None
    assert journal.lines() == ['LamodLoadCard("%s")' % text] + ['LamodSetObsFileName("%s")' % text] * (width <= 512)


WIDTHS = [
    (lambda s, k: s.LamodGetInfo(), 128, "Stand-in Lamod 1.0"),
    (lambda s, k: s.LamodGet1pCard(), 512, "1P 1 25000 25000.5 1 0 0 0 0 79 0 0"),
    (lambda s, k: s.LamodGet1pField(1), 512, "1"),
    (lambda s, k: s.LamodGetObsFileName(), 512, ""),
    (lambda s, k: s.LamodGetSenSatDataField(k, 5), 512, "1"),
    (lambda s, k: s.LamodGenObs(k, 2, 85)[1], 512, "U TTY2 "),
]


@pytest.mark.parametrize("call, width, text", WIDTHS)
def test_text_results_keep_their_width_and_nul_tail(lamod_service, pair, call, width, text):
    lamod_service.LamodComputeLookAngle(pair, 25000.1)
    got = call(lamod_service, pair)
    assert len(got) == width and got.startswith(text) and got.endswith("\0")
    assert got.rstrip("\0") == got[:len(got.rstrip("\0"))] and "\0" not in got.rstrip("\0")
