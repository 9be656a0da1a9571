"""The stand-in Lamod library file, driven through ctypes: input cards,
settings, pairs, passes and look angles over its small geometry.

Geometry: a sphere of radius 6378.135 km turning 360.98564736629 degrees a
day, satellites on circles; times are days since 1950 (UTC taken as TAI).
"""
import ctypes
import math

import pytest

from fresh import run_fresh
from korvane import standin

D, I, L, C, S = ctypes.c_double, ctypes.c_int32, ctypes.c_int64, ctypes.c_char, ctypes.c_char_p
DP, IP, CP = ctypes.POINTER(D), ctypes.POINTER(I), ctypes.POINTER(C)

SIGNATURES = {
    "LamodInit": (I, [L]),
    "LamodGetInfo": (None, [S]),
    "LamodLoadFile": (I, [S]),
    "LamodLoadCard": (I, [S]),
    "LamodSaveFile": (I, [S, I, I]),
    "LamodGetNumOfSensSats": (None, [IP, IP]),
    "LamodGetSenNums": (None, [IP]),
    "LamodGetSatNums": (None, [IP]),
    "LamodGet1pCard": (None, [S]),
    "LamodGet1pAll": (None, [IP, DP, DP, DP, IP, IP, IP, IP, CP, IP, DP]),
    "LamodSet1pAll": (None, [I, D, D, D, I, I, I, I, C, I, D]),
    "LamodGet1pField": (None, [I, S]),
    "LamodSet1pField": (None, [I, S]),
    "LamodGetObsFileName": (None, [S]),
    "LamodSetObsFileName": (None, [S]),
    "LamodSenSatVisible": (I, [I, L]),
    "LamodInitSenSat": (L, [I, L]),
    "LamodGetSenSatDataAll": (I, [L, IP, IP, DP, DP, DP, DP]),
    "LamodGetSenSatDataField": (I, [L, I, S]),
    "LamodGetNumPasses": (I, [L]),
    "LamodGetRiseCulmSetTimes": (I, [L, DP]),
    "LamodComputeLookAngle": (I, [L, D, IP, DP, DP, DP]),
    "LamodCompRaDec": (None, [DP, DP, DP, IP, IP, DP, IP, IP, DP]),
    "LamodGenObs": (I, [L, I, C, S, S, IP]),
    "LamodRemoveSenSat": (I, [L]),
    "LamodRemoveAllSenSats": (I, []),
    "LamodReset": (None, []),
}

lib = ctypes.CDLL(standin.library_path("Lamod"))
for _name, (_res, _args) in SIGNATURES.items():
    getattr(lib, _name).restype, getattr(lib, _name).argtypes = _res, _args

R = 6378.135
MU = 398600.4418
TURN = 360.98564736629
EPOCH = 27088.0                      # 2024 Feb 29 00:00
SECOND = 1 / 86400.0
DEFAULTS = (1, 0.0, 0.0, 1.0, 0, 0, 0, 0, 79, 0, 0.0)

SENSOR = b"SENSOR 211 40 -105 1.6 10"
# Sun-synchronous-like orbit that starts over the sensor's longitude on the equator.
SATELLITE = b"SATELLITE 90001 500 97.4 -105 0 27088"


@pytest.fixture(autouse=True)
def fresh(journal):
    """Every test starts on an empty library and leaves one behind."""
    lib.LamodInit(0)
    journal.reset()
    yield
    lib.LamodInit(0)
    journal.reset()


def load(*cards):
    for card in cards:
        assert lib.LamodLoadCard(card) == 0, card


def half_day(step_mode=0, interval=1.0, time_flag=1, start=EPOCH, stop=EPOCH + 0.5):
    lib.LamodSet1pAll(time_flag, start, stop, interval, 0, 0, 0, step_mode, b"O", 0, 0.0)


def pair(cards=(SENSOR, SATELLITE), sensor=211, satellite=90001):
    load(*cards)
    key = lib.LamodInitSenSat(sensor, satellite)
    assert key >= 7_000_000_001
    return key


def one_p():
    cells = [I(), D(), D(), D(), I(), I(), I(), I(), C(), I(), D()]
    lib.LamodGet1pAll(*[ctypes.byref(c) for c in cells])
    return tuple(c.value if not isinstance(c, C) else ctypes.c_byte.from_buffer(c).value for c in cells)


def text_of(getter, *args, width=512):
    out = ctypes.create_string_buffer(b"\x7f" * (width + 1), width + 1)
    getter(*args, out)
    return out.raw


def text(raw):
    """The text before the terminator, which must be there."""
    assert b"\0" in raw
    return raw[:raw.index(b"\0")].decode()


def look(key, t):
    code, arr, sen, sat = I(-1), (D * 6)(), (D * 9)(), (D * 9)()
    rc = lib.LamodComputeLookAngle(key, t, ctypes.byref(code), arr, sen, sat)
    return rc, code.value, list(arr), list(sen), list(sat)


def rows(key, n, spare=2):
    data = (D * (3 * n + spare))(*[-99.0] * (3 * n + spare))
    rc = lib.LamodGetRiseCulmSetTimes(key, data)
    return rc, list(data)


def last_error():
    return standin.journal().last_error()


# --------------------------------------------------------- generic keys

def test_keys_never_handed_out_stay_generic_while_pairs_exist(journal):
    """Tests call the pair exports with keys of their own (test_libraries).
    (Keys below this one may have been handed out by earlier tests of the
    process: the next one and those below the range are never.)"""
    key = pair()
    half_day()
    for never in (key + 1, 7_000_000_000):
        assert lib.LamodGetNumPasses(never) == 2
        rc, code, arr, _, _ = look(never, EPOCH)
        assert (rc, code, arr) == (0, 1000, [1000.25 + j for j in range(6)])
    assert lib.LamodRemoveSenSat(key + 1) == 0
    assert lib.LamodGetNumPasses(key) == 0


# ------------------------------------------------------ journal and forcing

@pytest.mark.parametrize(
    "call,line",
    [
        (lambda: lib.LamodLoadCard(b"SENSOR 1 0 0 0"), 'LamodLoadCard("SENSOR 1 0 0 0")'),
        (lambda: lib.LamodLoadFile(None), "LamodLoadFile(null)"),
        (lambda: lib.LamodSaveFile(b"x", 5, 0), 'LamodSaveFile("x", 5, 0)'),
        (lambda: lib.LamodGetNumOfSensSats(None, ctypes.byref(I())), "LamodGetNumOfSensSats(null, out)"),
        (lambda: lib.LamodGetSenNums((I * 1)()), "LamodGetSenNums(out)"),
        (lambda: lib.LamodSet1pAll(0, 0.5, 60.0, 1.0, 0, 2, 0, 1, b"\x80", 3, 0.25),
         "LamodSet1pAll(0, 0.5, 60, 1, 0, 2, 0, 1, c-128, 3, 0.25)"),
        (lambda: one_p(), "LamodGet1pAll(" + ", ".join(["out"] * 11) + ")"),
        (lambda: lib.LamodGet1pField(4, ctypes.create_string_buffer(512)), "LamodGet1pField(4, out)"),
        (lambda: lib.LamodSet1pField(4, b"2.5"), 'LamodSet1pField(4, "2.5")'),
        (lambda: lib.LamodSetObsFileName(b"obs.txt"), 'LamodSetObsFileName("obs.txt")'),
        (lambda: lib.LamodSenSatVisible(-3, 2**40), "LamodSenSatVisible(-3, 1099511627776)"),
        (lambda: lib.LamodInitSenSat(7, 8), "LamodInitSenSat(7, 8)"),
        (lambda: lib.LamodCompRaDec((D * 3)(1, 2, 3), *[None] * 8),
         "LamodCompRaDec([1 2 3], " + ", ".join(["null"] * 8) + ")"),
        (lambda: lib.LamodRemoveAllSenSats(), "LamodRemoveAllSenSats()"),
        (lambda: lib.LamodReset(), "LamodReset()"),
    ],
)
def test_computed_exports_journal_as_before(call, line, journal):
    call()
    assert journal.lines() == [line]


def test_pair_exports_journal_handed_out_keys(journal):
    key = pair()
    journal.reset()
    look(key, EPOCH)
    rows(key, 0)
    lib.LamodGenObs(key, 1, b"U", None, None, None)
    assert journal.lines() == ["LamodComputeLookAngle(%d, 27088, out, out, out, out)" % key,
                               "LamodGetRiseCulmSetTimes(%d, out)" % key, "LamodGenObs(%d, 1, c85, null, null, null)" % key]


def test_journal_off_exports_still_compute(journal):
    load(SENSOR, SATELLITE)
    half_day()
    key = lib.LamodInitSenSat(211, 90001)
    expected = (lib.LamodGetNumPasses(key), look(key, EPOCH + 0.1))
    journal.reset()
    try:
        journal.enabled = False
        assert (lib.LamodGetNumPasses(key), look(key, EPOCH + 0.1)) == expected
        assert lib.LamodInitSenSat(211, 90001) == key + 1
        journal.force_int("LamodRemoveSenSat", 9)
        assert lib.LamodRemoveSenSat(key) == 9
    finally:
        journal.enabled = True
    assert lib.LamodGetNumPasses(key) == -1
    assert journal.lines() == ["LamodGetNumPasses(%d)" % key]


def test_forced_results_replace_the_computed_ones_and_outputs_are_still_written(journal, tmp_path):
    journal.force_int("LamodLoadCard", 6)
    assert lib.LamodLoadCard(SENSOR) == 6
    journal.force_int("LamodLoadFile", 0)
    assert lib.LamodLoadFile(str(tmp_path / "missing").encode()) == 0
    assert lib.LamodLoadCard(SATELLITE) == 0
    half_day()
    journal.force_int("LamodSenSatVisible", 7)
    assert lib.LamodSenSatVisible(211, 90001) == 7
    before = lib.LamodInitSenSat(211, 90001)
    journal.force_int("LamodInitSenSat", -(2**40))
    assert lib.LamodInitSenSat(211, 90001) == -(2**40)   # the pair was made all the same
    key = before + 1
    journal.force_int("LamodComputeLookAngle", 3)
    rc, code, arr, _, _ = look(key, EPOCH)
    assert (rc, code, arr[0]) == (3, 1, EPOCH)
    journal.force_int("LamodGenObs", -4)
    lines = [ctypes.create_string_buffer(512) for _ in range(2)]
    assert lib.LamodGenObs(key, 1, b"U", lines[0], lines[1], None) == -4
    assert lines[0].value.startswith(b"U B3 211 90001 ")
    journal.force_int("LamodGetSenSatDataAll", 2)
    cells = [I(-1), I(-1), D(), D(), D(), D()]
    assert lib.LamodGetSenSatDataAll(key, *[ctypes.byref(c) for c in cells]) == 2
    assert cells[3].value == EPOCH + 0.5
    journal.force_int("LamodSaveFile", 1)
    assert lib.LamodSaveFile(str(tmp_path / "saved.txt").encode(), 0, 0) == 1
    assert (tmp_path / "saved.txt").read_text().startswith("SENSOR 211 ")
    journal.force_int("LamodRemoveSenSat", 5)
    assert lib.LamodRemoveSenSat(key) == 5
    assert lib.LamodGetNumPasses(key) == -1               # removed all the same


# ------------------------------------------------------------------ input

def counts():
    ns, nt = I(-1), I(-1)
    lib.LamodGetNumOfSensSats(ctypes.byref(ns), ctypes.byref(nt))
    return ns.value, nt.value


def numbers(getter, n):
    data = (I * (n + 1))(*[-99] * (n + 1))
    getter(data)
    return list(data)


def test_cards_load_in_order_and_a_number_loaded_again_replaces_its_card():
    assert counts() == (0, 0)
    load(b"SENSOR 30 10 20 0.5", b"  # a comment", b"", b"SATELLITE 5 800 45 0 0 27000",
         b"SENSOR 7 -33.5 151 0 5   # with a minimum elevation", b"SATELLITE 9 20000 55 10 20 27001.5",
         b"SENSOR 30 11 21 0.5")
    assert counts() == (2, 2)
    assert numbers(lib.LamodGetSenNums, 2) == [30, 7, -99]
    assert numbers(lib.LamodGetSatNums, 2) == [5, 9, -99]


@pytest.mark.parametrize(
    "card",
    [b"SENSOR 1 0 0", b"SENSOR 1 0 0 0 5 6", b"SENSOR 0 0 0 0", b"SENSOR x 0 0 0", b"SENSOR 1 91 0 0",
     b"SENSOR 1 0 0 0 nan", b"SENSOR 1 0 0 1e999", b"sensor 1 0 0 0", b"SATELLITE 5 800 45 0 0",
     b"SATELLITE 5 0 45 0 0 27000", b"SATELLITE 5 800 181 0 0 27000", b"SATELLITE 2147483648 800 45 0 0 27000",
     b"1P 1 0 0 1 0 0 0 0 79 0", b"1P 1 0 0 1 0 0 0 0 128 0 0", b"2P 1", b"garbage"],
)
def test_bad_cards_are_refused_and_change_nothing(card, journal):
    load(b"SENSOR 3 1 2 3")
    assert lib.LamodLoadCard(card) == 2
    assert last_error().startswith("LamodLoadCard: ")
    assert counts() == (1, 0)
    assert one_p() == DEFAULTS


def test_file_is_taken_whole_or_not_at_all(tmp_path, journal):
    good = tmp_path / "in.txt"
    good.write_text("# look-angle input\n\n%s\n%s\n1P 0 0 720 2 0 1 0 0 80 0 0\n" % (SENSOR.decode(), SATELLITE.decode()))
    assert lib.LamodLoadFile(str(good).encode()) == 0
    assert counts() == (1, 1)
    assert one_p() == (0, 0.0, 720.0, 2.0, 0, 1, 0, 0, 80, 0, 0.0)

    bad = tmp_path / "bad.txt"
    bad.write_text("SENSOR 8 0 0 0\nSATELLITE 1 2 3\n")
    assert lib.LamodLoadFile(str(bad).encode()) == 2
    assert last_error() == "LamodLoadFile: %s:2: bad SATELLITE card" % bad
    assert counts() == (1, 1)
    assert lib.LamodLoadFile(str(tmp_path / "missing.txt").encode()) == 1
    assert lib.LamodLoadCard(None) == 3


def test_save_file_round_trips_and_appends(tmp_path):
    load(SENSOR, b"SENSOR 7 -33.25 151.125 0.1", SATELLITE)
    lib.LamodSet1pAll(0, 0.1, 1e-7, 1 / 3, 1, 2, 3, 1, b"P", 2, 45.5)
    saved = one_p()
    path = tmp_path / "saved.txt"
    assert lib.LamodSaveFile(str(path).encode(), 0, 0) == 0
    assert path.read_text().splitlines() == [
        "SENSOR 211 40 -105 1.6 10", "SENSOR 7 -33.25 151.125 0.1 0", "SATELLITE 90001 500 97.4 -105 0 27088",
        "1P 0 0.1 1e-07 0.3333333333333333 1 2 3 1 80 2 45.5"]
    lib.LamodInit(0)
    assert lib.LamodLoadFile(str(path).encode()) == 0
    assert (counts(), one_p()) == ((2, 1), saved)
    assert lib.LamodSaveFile(str(path).encode(), 1, 0) == 0
    assert len(path.read_text().splitlines()) == 8


@pytest.mark.parametrize("where,mode,form,code", [("s.txt", 2, 0, 3), ("s.txt", 0, 1, 3), ("no/s.txt", 0, 0, 1)])
def test_save_failures(tmp_path, where, mode, form, code):
    assert lib.LamodSaveFile(str(tmp_path / where).encode(), mode, form) == code
    assert last_error().startswith("LamodSaveFile: ")
    assert not (tmp_path / where).exists()


# --------------------------------------------------------------- settings

def test_info_text_ends_with_a_terminator():
    raw = text_of(lib.LamodGetInfo, width=128)
    assert raw[:19] == b"Stand-in Lamod 1.0\0"
    assert raw[19:] == b"\x7f" * 110


def test_1p_settings_round_trip_through_all_fields_and_the_card():
    assert one_p() == DEFAULTS
    assert text(text_of(lib.LamodGet1pCard)) == "1P 1 0 0 1 0 0 0 0 79 0 0"
    lib.LamodSet1pAll(0, 1.5, 90.0, 0.5, 2, 1, 9, 1, b"\x80", 3, 12.25)
    values = (0, 1.5, 90.0, 0.5, 2, 1, 9, 1, -128, 3, 12.25)
    assert one_p() == values
    assert [text(text_of(lib.LamodGet1pField, f)) for f in range(1, 12)] == [
        "0", "1.5", "90", "0.5", "2", "1", "9", "1", "-128", "3", "12.25"]
    card = text_of(lib.LamodGet1pCard)
    lib.LamodReset()
    assert one_p() == DEFAULTS
    assert lib.LamodLoadCard(card) == 0            # the card reads back
    assert one_p() == values


@pytest.mark.parametrize("field,value,expected", [(1, b" 0 ", 0), (4, b"2.5", 2.5), (9, b"80", 80), (11, b"-1e-3", -0.001)])
def test_1p_field_setter(field, value, expected):
    lib.LamodSet1pField(field, value)
    assert one_p()[field - 1] == expected


@pytest.mark.parametrize("field,value", [(0, b"1"), (12, b"1"), (1, b"1.5"), (9, b"128"), (9, b"O"), (4, b"x"),
                                         (4, b"1 2"), (4, None)])
def test_1p_field_that_does_not_read_keeps_the_settings(field, value, journal):
    lib.LamodSet1pField(field, value)
    assert one_p() == DEFAULTS
    assert last_error().startswith("LamodSet1pField: ")


def test_unknown_1p_field_writes_nothing():
    assert text_of(lib.LamodGet1pField, 12) == b"\x7f" * 513


def test_obs_file_name_is_kept_and_reset():
    assert text_of(lib.LamodGetObsFileName)[:1] == b"\0"
    lib.LamodSetObsFileName(b"obs out.txt")
    assert text(text_of(lib.LamodGetObsFileName)) == "obs out.txt"
    lib.LamodReset()
    assert text_of(lib.LamodGetObsFileName)[:1] == b"\0"


def test_init_clears_input_settings_and_pairs():
    key = pair()
    lib.LamodSet1pAll(0, 1.0, 2.0, 3.0, 0, 0, 0, 1, b"P", 0, 0.0)
    lib.LamodSetObsFileName(b"o.txt")
    lib.LamodInit(0)
    assert (counts(), one_p(), text_of(lib.LamodGetObsFileName)[:1]) == ((0, 0), DEFAULTS, b"\0")
    assert lib.LamodGetNumPasses(key) == -1
    assert pair() == key + 1                       # keys are never handed out twice


# ------------------------------------------------------------------ pairs

def reach(incl, alt):
    return min(incl, 180 - incl) + math.degrees(math.acos(R / (R + alt)))


@pytest.mark.parametrize("incl,alt", [(97.4, 500), (45, 800), (0, 35786), (130, 1200)])
def test_visibility_is_the_latitude_reach_of_the_orbit(incl, alt):
    edge = reach(incl, alt)
    load(b"SATELLITE 1 %r %r 0 0 27000" % (alt, incl))
    for lat, visible in [(edge - 1e-6, 1), (edge + 1e-6, 0)] if edge < 90 else [(90.0, 1)]:
        for sign in (1, -1):
            load(b"SENSOR 2 %r 0 0" % (sign * lat))
            assert lib.LamodSenSatVisible(2, 1) == visible, (lat, sign)


@pytest.mark.parametrize("sensor,satellite,expected,message", [
    (99, 1, -1, "LamodInitSenSat: unknown sensor 99"),
    (2, 99, -2, "LamodInitSenSat: unknown satellite 99"),
    (3, 1, 0, "LamodInitSenSat: satellite 1 never visible to sensor 3"),
])
def test_pairs_that_cannot_be_made(sensor, satellite, expected, message, journal):
    load(b"SATELLITE 1 500 30 0 0 27000", b"SENSOR 2 10 0 0", b"SENSOR 3 60 0 0")
    assert lib.LamodSenSatVisible(sensor, satellite) == 0
    first = lib.LamodInitSenSat(2, 1)
    assert lib.LamodInitSenSat(sensor, satellite) == expected
    assert last_error() == message
    assert lib.LamodInitSenSat(2, 1) == first + 1        # the failure took no key


def test_pair_keeps_the_settings_of_its_creation():
    load(SENSOR, SATELLITE)
    half_day(time_flag=0, start=60.0, stop=180.0, interval=2.0)
    lib.LamodSet1pField(7, b"1")
    key = lib.LamodInitSenSat(211, 90001)
    lib.LamodReset()
    cells = [I(-1), I(-1), D(), D(), D(), D()]
    assert lib.LamodGetSenSatDataAll(key, *[ctypes.byref(c) for c in cells]) == 0
    period = 2 * math.pi * math.sqrt((R + 500) ** 3 / MU) / 60
    assert [c.value for c in cells] == pytest.approx([0, 1, EPOCH + 60 / 1440, EPOCH + 180 / 1440, 2.0, period],
                                                     rel=1e-15)
    fields = [text(text_of(lib.LamodGetSenSatDataField, key, f)) for f in range(1, 7)]
    assert [float(f) for f in fields] == [c.value for c in cells]
    out = ctypes.create_string_buffer(b"\x7f" * 8, 8)
    assert lib.LamodGetSenSatDataField(key, 7, out) == 3
    assert out.raw == b"\x7f" * 8


# ----------------------------------------------------------------- passes

def test_passes_rise_and_set_at_the_minimum_elevation_and_culminate_at_the_top():
    load(SENSOR, SATELLITE)
    half_day()
    key = lib.LamodInitSenSat(211, 90001)
    n = lib.LamodGetNumPasses(key)
    assert n == 2
    rc, data = rows(key, n)
    assert rc == 0 and data[-2:] == [-99.0, -99.0]
    passes = [data[3 * i:3 * i + 3] for i in range(n)]
    assert passes == sorted(passes) and all(EPOCH < r < c < s < EPOCH + 0.5 for r, c, s in passes)
    for rise, culm, set_ in passes:
        el = lambda t: look(key, t)[2][2]
        # Inside the pass at its ends, out of it 0.1 s further out.
        assert look(key, rise)[1] == look(key, set_)[1] == 0
        assert el(rise - 0.1 * SECOND) < 10 <= el(rise) and el(set_ + 0.1 * SECOND) < 10 <= el(set_)
        assert el(culm) >= max(el(culm - 0.1 * SECOND), el(culm + 0.1 * SECOND))
        assert abs(look(key, culm)[2][5]) < 0.01            # range rate turns at the top


def test_rows_written_never_exceed_the_last_count_for_that_key(journal):
    half_day()
    key = pair()
    other = lib.LamodInitSenSat(211, 90001)
    assert rows(key, 2)[1] == [-99.0] * 8                   # no count handed out yet
    journal.force_int("LamodGetNumPasses", 1)
    assert lib.LamodGetNumPasses(key) == 1
    assert lib.LamodGetNumPasses(other) == 2                # another key's count does not count
    data = rows(key, 2)[1]
    assert data[3:] == [-99.0] * 5 and data[0] > EPOCH
    journal.force_int("LamodGetNumPasses", 9)
    assert lib.LamodGetNumPasses(key) == 9
    assert rows(key, 9)[1][6:] == [-99.0] * 23             # only the two passes there are


@pytest.mark.parametrize("step_mode,interval,start,stop", [(1, 1.0, EPOCH, EPOCH + 0.5), (0, 0.0, EPOCH, EPOCH + 0.5),
                                                          (0, 1.0, EPOCH + 0.5, EPOCH), (0, 1e-3, EPOCH, EPOCH + 1000)])
def test_no_passes_in_step_mode_or_without_a_usable_span(step_mode, interval, start, stop):
    load(SENSOR, SATELLITE)
    half_day(step_mode, interval, start=start, stop=stop)
    key = lib.LamodInitSenSat(211, 90001)
    assert lib.LamodGetNumPasses(key) == 0
    assert rows(key, 1) == (0, [-99.0] * 5)


def test_pass_already_up_at_the_start_is_not_whole():
    load(SENSOR, SATELLITE)
    half_day()
    first_rise = rows_of_new_pair()[0]
    half_day(start=first_rise + 60 * SECOND)
    assert len(rows_of_new_pair()) == 3              # the first pass is left out
    half_day(stop=first_rise + 60 * SECOND)
    assert rows_of_new_pair() == []


FAR_SPAN = """
import ctypes, json, sys
from korvane import standin
D, I, L, C = ctypes.c_double, ctypes.c_int32, ctypes.c_int64, ctypes.c_char
lib = ctypes.CDLL(standin.library_path("Lamod"))
lib.LamodSet1pAll.argtypes = [I, D, D, D, I, I, I, I, C, I, D]
lib.LamodInitSenSat.restype, lib.LamodInitSenSat.argtypes = L, [I, L]
lib.LamodGetNumPasses.argtypes = [L]
lib.LamodGetRiseCulmSetTimes.argtypes = [L, ctypes.POINTER(D)]
lib.LamodLoadCard(b"SENSOR 211 40 -105 1.6 10")
lib.LamodLoadCard(b"SATELLITE 90001 500 97.4 -105 0 27088")
start = float(sys.argv[1])
lib.LamodSet1pAll(1, start, start + 1, 1.0, 0, 0, 0, 0, b"O", 0, 0.0)
key = lib.LamodInitSenSat(211, 90001)
n = lib.LamodGetNumPasses(key)
rows = (D * (3 * n))()
print(json.dumps([lib.LamodGetRiseCulmSetTimes(key, rows), [rows[3 * i:3 * i + 3] for i in range(n)]]))
"""


@pytest.mark.parametrize("start", [1e13, 1e15])
def test_passes_far_from_1950_where_days_have_no_tenth_of_a_second(start):
    # The rise, set and culmination search narrows no further than the doubles
    # allow; run apart, since a search that never ends would hang the run.
    code, found = run_fresh(FAR_SPAN, start)
    assert code == 0
    for rise, culm, set_ in found:
        assert start <= rise <= culm <= set_ <= start + 1


def rows_of_new_pair():
    key = lib.LamodInitSenSat(211, 90001)
    n = lib.LamodGetNumPasses(key)
    return rows(key, n, 0)[1]


# ------------------------------------------------------------ look angles

def test_satellite_straight_overhead():
    key = pair([b"SENSOR 5 0 0 0", b"SATELLITE 6 700 0 0 0 27088.25"], 5, 6)
    rc, code, arr, sen, sat = look(key, 27088.25)
    assert (rc, code) == (0, 0)
    assert arr[:3] == [27088.25, 0.0, 90.0]
    assert arr[4] == pytest.approx(700, abs=1e-9)
    assert sen == [R, 0, 0, 0, 0, 0, 0, 0, 0]
    assert sat[:3] == pytest.approx([R + 700, 0, 0])
    assert sat[6:] == pytest.approx([0, 0, 700])
    # The earth turns under the orbit: eastward speed less the ground's.
    assert sat[4] == pytest.approx(math.sqrt(MU / (R + 700)) - math.radians(TURN) / 86400 * (R + 700))


def test_look_code_and_states_follow_the_geometry():
    key = pair()
    codes = set()
    for minute in range(0, 720, 3):
        t = EPOCH + minute / 1440
        rc, code, arr, sen, sat = look(key, t)
        el, az, rng, rate = arr[2:]
        codes.add(code)
        assert rc == 0 and arr[1] == pytest.approx(minute, abs=1e-6) and 0 <= az < 360
        assert code == (0 if el >= 10 else 1 if el < 0 else 2)
        # Range, range rate and velocity against the positions a second either side.
        assert rng == pytest.approx(math.dist(sen[:3], sat[:3]))
        before, after = look(key, t - SECOND), look(key, t + SECOND)
        assert (after[2][4] - before[2][4]) / 2 == pytest.approx(rate, abs=1e-4)
        assert [(b - a) / 2 for a, b in zip(before[4][:3], after[4][:3])] == pytest.approx(sat[3:6], abs=1e-4)
        r = math.hypot(*sat[:3])
        assert sat[6:] == pytest.approx([math.degrees(math.asin(sat[2] / r)),
                                         math.degrees(math.atan2(sat[1], sat[0])), 500])
        assert sen[6:] == [40, -105, 1.6]
    assert codes == {0, 1, 2}


@pytest.mark.parametrize("t,written", [(math.nan, "nan"), (math.inf, "inf"), (-math.inf, "-inf"), (1e306, "1e+306")])
def test_time_with_no_look_gives_look_code_3_and_keeps_the_last_look(t, written):
    key = pair()
    _, _, arr, _, _ = look(key, EPOCH + 0.1)
    rc, code, arr2, sen, sat = look(key, t)
    assert (rc, code) == (3, 3)
    assert arr2 == [0.0] * 6 and sen == [0.0] * 9 and sat == [0.0] * 9
    assert last_error() == "LamodComputeLookAngle: no look at time " + written
    assert text(gen_obs(key, 1)[1]).startswith("U B3 211 90001 27088.10000000 %.4f" % arr[2])


# ------------------------------------------------ generated observations

def gen_obs(key, punch, cls=b"U"):
    lines = [ctypes.create_string_buffer(b"\x7f" * 513, 513) for _ in range(2)]
    count = I(-1)
    rc = lib.LamodGenObs(key, punch, cls, lines[0], lines[1], ctypes.byref(count))
    return rc, lines[0].raw, lines[1].raw, count.value


def test_generated_lines_from_the_last_look(journal):
    key = pair()
    unchanged = (b"\x7f" * 513, b"\x7f" * 513, -1)
    assert gen_obs(key, 1) == (5,) + unchanged            # no look yet
    look(key, EPOCH + 0.25)
    _, _, arr, _, _ = look(key, EPOCH + 0.1)
    where = "%.4f %.4f %.3f" % tuple(arr[2:5])
    rc, one, two, n = gen_obs(key, 1)
    assert (rc, text(one), text(two), n) == (0, "U B3 211 90001 27088.10000000 " + where, "", 1)
    rc, one, two, n = gen_obs(key, 2, b"\x80")
    assert (rc, one[:1], text(one[1:]), text(two[1:]), n) == (
        0, b"\x80", " TTY1 211 90001 27088.10000000", " TTY2 " + where, 2)
    assert text(gen_obs(key, 3, b"S")[1]) == "S SPT 211 90001 27088.10000000 " + where
    for punch in (0, 4):
        assert gen_obs(key, punch) == (3,) + unchanged
    assert last_error() == "LamodGenObs: punchObs must be 1, 2 or 3"


@pytest.mark.parametrize("vector,expected", [
    ((1, 0, 0), (0.0, 0.0, 0, 0, 0.0, 0, 0, 0.0)),
    ((0, -2, 0), (270.0, 0.0, 18, 0, 0.0, 0, 0, 0.0)),
    ((-1, -1, 0), (225.0, 0.0, 15, 0, 0.0, 0, 0, 0.0)),
    ((0, 0, 5), (0.0, 90.0, 0, 0, 0.0, 90, 0, 0.0)),
    ((math.cos(math.radians(10.5125)), math.sin(math.radians(10.5125)), -math.tan(math.radians(0.5125))),
     (10.5125, -0.5125, 0, 42, 3.0, 0, -30, -45.0)),
])
def test_right_ascension_and_declination(vector, expected):
    cells = [D(), D(), I(), I(), D(), I(), I(), D()]
    lib.LamodCompRaDec((D * 3)(*vector), *[ctypes.byref(c) for c in cells])
    got = [c.value for c in cells]
    assert got == pytest.approx(list(expected), abs=1e-6)


@pytest.mark.parametrize("vector", [(math.nan, 0, 0), (0, math.nan, 1), (1, 0, math.nan), (math.inf, 0, 0),
                                    (0, -math.inf, 0), (1, 1, math.inf)])
def test_right_ascension_and_declination_of_a_vector_that_is_not_finite(vector):
    cells = [D(7), D(7), I(7), I(7), D(7), I(7), I(7), D(7)]
    lib.LamodCompRaDec((D * 3)(*vector), *[ctypes.byref(c) for c in cells])
    got = [c.value for c in cells]
    assert [math.isnan(v) for v in got[:2] + [got[4], got[7]]] == [True] * 4
    assert got[2:4] + got[5:7] == [0] * 4
    assert last_error() == "LamodCompRaDec: xlPos is not finite"


# ---------------------------------------------------------------- removal

def test_removed_pair_is_invalid_and_writes_nothing(journal):
    key = pair()
    keep = lib.LamodInitSenSat(211, 90001)
    assert lib.LamodRemoveSenSat(key) == 0
    assert lib.LamodRemoveSenSat(key) == 4
    assert last_error() == "LamodRemoveSenSat: pair not loaded"
    assert lib.LamodGetNumPasses(key) == -1
    assert look(key, EPOCH) == (4, -1, [0.0] * 6, [0.0] * 9, [0.0] * 9)
    assert rows(key, 1, 0) == (4, [-99.0] * 3)
    assert gen_obs(key, 1) == (4, b"\x7f" * 513, b"\x7f" * 513, -1)
    cells = [I(-1), I(-1), D(-1), D(-1), D(-1), D(-1)]
    assert lib.LamodGetSenSatDataAll(key, *[ctypes.byref(c) for c in cells]) == 4
    assert [c.value for c in cells] == [-1] * 6
    assert lib.LamodGetSenSatDataField(key, 1, ctypes.create_string_buffer(512)) == 4
    assert look(keep, EPOCH)[0] == 0
    assert lib.LamodRemoveAllSenSats() == 0
    assert lib.LamodGetNumPasses(keep) == -1
    assert counts() == (1, 1)                             # the input stays
