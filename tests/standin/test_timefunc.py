"""The stand-in TimeFunc library file, driven through ctypes.

Times are days since 1950 UTC with 1950 Jan 1 00:00 as day 1.0.
"""
import ctypes
import datetime as dt
import math
import random
from pathlib import Path

import pytest
from korvane import standin

STANDIN = Path(standin.folder())

D, I, L, S = ctypes.c_double, ctypes.c_int32, ctypes.c_int64, ctypes.c_char_p
DP, IP = ctypes.POINTER(ctypes.c_double), ctypes.POINTER(ctypes.c_int32)
BUF = ctypes.c_char_p

SIGNATURES = {
    "TimeFuncInit": (I, [L]),
    "TimeFuncGetInfo": (None, [BUF]),
    "TConLoadFile": (I, [S]),
    "TimeFuncLoadFile": (I, [S]),
    "IsTConFileLoaded": (I, []),
    "TConSaveFile": (I, [S, I, I]),
    "TConAddARec": (I, [D] * 7),
    "TConAddOne": (I, [D] * 6),
    "UTCToTConRec": (None, [D] + [DP] * 5),
    "TConRemoveAll": (I, []),
    "UTCToDTG20": (None, [D, BUF]),
    "UTCToDTG19": (None, [D, BUF]),
    "UTCToDTG17": (None, [D, BUF]),
    "UTCToDTG15": (None, [D, BUF]),
    "DTGToUTC": (D, [S]),
    "UTCToTAI": (D, [D]),
    "UTCToUT1": (D, [D]),
    "UTCToET": (D, [D]),
    "TAIToUTC": (D, [D]),
    "TAIToUT1": (D, [D]),
    "YrDaysToUTC": (D, [I, D]),
    "UTCToYrDays": (None, [D, IP, DP]),
    "TimeComps1ToUTC": (D, [I, I, I, I, D]),
    "UTCToTimeComps1": (None, [D, IP, IP, IP, IP, DP]),
    "TimeComps2ToUTC": (D, [I, I, I, I, I, D]),
    "UTCToTimeComps2": (None, [D, IP, IP, IP, IP, IP, DP]),
    "ThetaGrnwch": (D, [D, L]),
    "ThetaGrnwchFK4": (D, [D]),
    "ThetaGrnwchFK5": (D, [D]),
    "TimeConvFrTo": (None, [I, DP, DP]),
    "Get6P": (None, [IP, IP, DP, DP, DP]),
    "Set6P": (None, [I, I, D, D, D]),
    "Get6PCardLine": (None, [BUF]),
}


def _bind(lib, signatures):
    for name, (restype, argtypes) in signatures.items():
        fn = getattr(lib, name)
        fn.restype, fn.argtypes = restype, argtypes
    return lib


core = standin.journal()._lib  # the journal's exports, typed once there
tf = _bind(ctypes.CDLL(str(STANDIN / "libtimefunc.so")), SIGNATURES)


@pytest.fixture(autouse=True)
def fresh_library():
    tf.TConRemoveAll()
    tf.Set6P(0, 0, 0.0, 0.0, 0.0)
    core.kv_journal_reset()
    yield


def journal():
    return [core.kv_journal_line(i).decode() for i in range(core.kv_journal_count())]


def last_error():
    return core.kv_last_error().decode()


def outs(fn, t, kinds):
    cells = [ctypes.c_int32() if k == "i" else ctypes.c_double() for k in kinds]
    fn(t, *[ctypes.byref(c) for c in cells])
    return tuple(c.value for c in cells)


def to_comps1(t):
    return outs(tf.UTCToTimeComps1, t, "iiiid")


def to_comps2(t):
    return outs(tf.UTCToTimeComps2, t, "iiiiid")


def to_yrdays(t):
    return outs(tf.UTCToYrDays, t, "id")


def ds50_oracle(when):
    """Days since 1950 from Python's own calendar."""
    span = when - dt.datetime(1950, 1, 1)
    return span.days + 1 + (span.seconds + span.microseconds / 1e6) / 86400.0


# --------------------------------------------------------------- calendar

# (year, month, day, hh, mm, sss, day of year, ds50)
KNOWN = [
    (1950, 1, 1, 0, 0, 0.0, 1, 1.0),
    (1950, 1, 2, 0, 0, 0.0, 2, 2.0),
    (1949, 12, 31, 0, 0, 0.0, 365, 0.0),
    (2000, 1, 1, 12, 0, 0.0, 1, 18263.5),
    (2000, 2, 29, 0, 0, 0.0, 60, 18322.0),     # leap day of a year divisible by 400
    (2000, 12, 31, 18, 0, 0.0, 366, 18628.75),
    (2001, 3, 1, 0, 0, 0.0, 60, 18688.0),      # no leap day in 2001
    (2100, 3, 1, 6, 0, 0.0, 60, 54847.25),     # nor in 2100
]


@pytest.mark.parametrize("year,mon,dom,hh,mm,sss,doy,ds50", KNOWN)
def test_known_calendar_values_both_ways(year, mon, dom, hh, mm, sss, doy, ds50):
    assert ds50 == ds50_oracle(dt.datetime(year, mon, dom, hh, mm))
    assert tf.TimeComps2ToUTC(year, mon, dom, hh, mm, sss) == ds50
    assert tf.TimeComps1ToUTC(year, doy, hh, mm, sss) == ds50
    assert tf.YrDaysToUTC(year, doy + (hh * 60 + mm) / 1440.0) == ds50
    assert to_comps2(ds50) == (year, mon, dom, hh, mm, sss)
    assert to_comps1(ds50) == (year, doy, hh, mm, sss)
    assert to_yrdays(ds50) == (year, doy + (hh * 60 + mm) / 1440.0)


@pytest.mark.parametrize("short,full", [(50, 1950), (99, 1999), (0, 2000), (49, 2049)])
def test_two_digit_years_cover_1950_to_2049(short, full):
    assert tf.YrDaysToUTC(short, 32.25) == tf.YrDaysToUTC(full, 32.25)
    assert tf.TimeComps2ToUTC(short, 7, 4, 1, 2, 3.5) == tf.TimeComps2ToUTC(full, 7, 4, 1, 2, 3.5)
    assert to_yrdays(tf.YrDaysToUTC(short, 32.25))[0] == full


def instants(count=300):
    rnd = random.Random(1950)
    start = dt.datetime(1950, 1, 1)
    for _ in range(count):
        yield start + dt.timedelta(days=rnd.randrange(0, 365 * 150), milliseconds=rnd.randrange(86400000))


def test_round_trips_exact_to_the_millisecond():
    for when in instants():
        sss = when.second + when.microsecond / 1e6
        doy = when.timetuple().tm_yday
        ds50 = tf.TimeComps2ToUTC(when.year, when.month, when.day, when.hour, when.minute, sss)
        assert ds50 == pytest.approx(ds50_oracle(when), abs=1e-10), when
        assert tf.TimeComps1ToUTC(when.year, doy, when.hour, when.minute, sss) == ds50, when

        y, mo, d, hh, mm, s = to_comps2(ds50)
        assert (y, mo, d, hh, mm) == (when.year, when.month, when.day, when.hour, when.minute), when
        assert s == pytest.approx(sss, abs=1e-6), when
        assert to_comps1(ds50)[:4] == (when.year, doy, when.hour, when.minute), when
        year, day = to_yrdays(ds50)
        assert tf.YrDaysToUTC(year, day) == ds50, when

        writers = [(tf.UTCToDTG20, 20), (tf.UTCToDTG19, 19)]
        if when.year < 2050:   # a 2-digit year reads back as 1950..2049
            writers.append((tf.UTCToDTG15, 15))
        for writer, width in writers:
            assert tf.DTGToUTC(buffer_of(writer, ds50, width)) == pytest.approx(ds50, abs=1e-10), when


@pytest.mark.parametrize(
    "call,expected",
    [
        (lambda: tf.TimeComps2ToUTC(2023, 13, 1, 0, 0, 0.0), (2024, 1, 1, 0, 0, 0.0)),
        (lambda: tf.TimeComps2ToUTC(2024, 3, 0, 0, 0, 0.0), (2024, 2, 29, 0, 0, 0.0)),
        (lambda: tf.TimeComps2ToUTC(2024, 1, 1, 0, 0, 75.0), (2024, 1, 1, 0, 1, 15.0)),
        (lambda: tf.TimeComps1ToUTC(2024, 367, 0, 0, 0.0), (2025, 1, 1, 0, 0, 0.0)),
    ],
    ids=["month 13", "day 0", "75 seconds", "day 367"],
)
def test_components_that_run_over_carry(call, expected):
    assert to_comps2(call()) == expected


def test_times_out_of_range_leave_outputs_and_set_the_error():
    for fn, kinds in [(tf.UTCToTimeComps2, "iiiiid"), (tf.UTCToTimeComps1, "iiiid"), (tf.UTCToYrDays, "id")]:
        core.kv_set_last_error(b"")
        assert outs(fn, math.nan, kinds) == (0,) * (len(kinds) - 1) + (0.0,)
        assert last_error()


# ------------------------------------------------------ date-time groups

def buffer_of(fn, ds50, width, spare=4):
    """The bytes a writer puts in a buffer that is `spare` bytes wider."""
    buf = ctypes.create_string_buffer(b"#" * (width + spare), width + spare)
    fn(ds50, buf)
    assert buf.raw[width:] == b"#" * spare, "wrote past the group's width"
    return buf.raw[:width]


LEAP_DAY = (2024, 2, 29, 13, 5, 9.123)
YEAR_END = (2023, 12, 31, 23, 59, 59.9996)   # rounds into the next year


@pytest.mark.parametrize(
    "comps,writer,width,text",
    [
        (LEAP_DAY, "UTCToDTG20", 20, b"2024/060 1305 09.123"),
        (LEAP_DAY, "UTCToDTG19", 19, b"2024Feb29130509.123"),
        (LEAP_DAY, "UTCToDTG17", 17, b"2024/060.54524448"),
        (LEAP_DAY, "UTCToDTG15", 15, b"24060130509.123"),
        (YEAR_END, "UTCToDTG20", 20, b"2024/001 0000 00.000"),
        (YEAR_END, "UTCToDTG19", 19, b"2024Jan01000000.000"),
        (YEAR_END, "UTCToDTG17", 17, b"2024/001.00000000"),
        (YEAR_END, "UTCToDTG15", 15, b"24001000000.000"),
        ((1950, 1, 1, 0, 0, 0.0), "UTCToDTG20", 20, b"1950/001 0000 00.000"),
        ((2049, 12, 31, 23, 59, 59.0), "UTCToDTG15", 15, b"49365235959.000"),
    ],
)
def test_writers_fill_exactly_their_width(comps, writer, width, text):
    assert buffer_of(getattr(tf, writer), tf.TimeComps2ToUTC(*comps), width) == text


def test_writer_without_a_group_writes_nothing():
    core.kv_set_last_error(b"")
    assert buffer_of(tf.UTCToDTG20, math.inf, 20) == b"#" * 20
    assert "UTCToDTG20" in last_error()


LEAP_DAY_DS50 = 27088 + (13 * 3600 + 5 * 60 + 9.123) / 86400.0


@pytest.mark.parametrize(
    "text,ds50,tol",
    [
        ("2024/060 1305 09.123", LEAP_DAY_DS50, 1e-10),
        ("2024Feb29130509.123", LEAP_DAY_DS50, 1e-10),
        ("2024/060.54524448", LEAP_DAY_DS50, 6e-9),
        ("24060130509.123", LEAP_DAY_DS50, 1e-10),
        ("  24/060 1305 09.123 ", LEAP_DAY_DS50, 1e-10),   # 2-digit year, blanks around
        ("24feb29130509.123", LEAP_DAY_DS50, 1e-10),
        ("2024/060", 27088.0, 0),
        ("24060", 27088.0, 0),
        ("24060.5", 27088.5, 0),
        ("2024/060 1305", 27088 + (13 * 60 + 5) / 1440.0, 1e-12),
        ("2024Feb2913", 27088 + 13 / 24.0, 1e-12),
        ("240601305", 27088 + (13 * 60 + 5) / 1440.0, 1e-12),
        ("50001000000.000", 1.0, 0),
        ("49365", 36525.0, 0),
    ],
)
def test_dtg_to_utc_reads_every_form(text, ds50, tol):
    assert tf.DTGToUTC(text.encode()) == pytest.approx(ds50, abs=tol)


@pytest.mark.parametrize(
    "text",
    [b"", b"garbage", b"2023/366", b"2024/000", b"2024Foo01", b"2023Feb29", b"2024/060 2460 00.000",
     b"24060130560.000", b"2024-02-29", None],
)
def test_unreadable_group_gives_zero_and_an_error(text):
    core.kv_set_last_error(b"")
    assert tf.DTGToUTC(text) == 0.0
    assert last_error().startswith("DTGToUTC: ")


# ------------------------------------------------ timing-constants table

REF1 = 18263.0   # 2000 Jan 1
REF2 = 20455.0   # 2006 Jan 1, a leap second later
REC1 = (REF1, 0.0, 32.0, 0.355, 0.001, 0.1, 0.2)
REC2 = (REF2, REF2, 33.0, -0.4, -0.002, 0.3, 0.4)


def con_at(t):
    return outs(tf.UTCToTConRec, t, "ddddd")


def add_two():
    assert tf.TConAddARec(*REC2) == 0
    assert tf.TConAddARec(*REC1) == 0   # out of order on purpose


@pytest.mark.parametrize(
    "t,rec",
    [(100.0, REC1), (REF1, REC1), (REF2 - 1e-6, REC1), (REF2, REC2), (40000.0, REC2)],
    ids=["before the first", "at the first", "just before the second", "at the second", "after"],
)
def test_record_in_force(t, rec):
    add_two()
    assert con_at(t) == rec[2:]


def test_empty_table_gives_zeros_and_applies_nothing():
    assert tf.IsTConFileLoaded() == 0
    assert con_at(REF1) == (0.0,) * 5
    for fn in (tf.UTCToTAI, tf.UTCToUT1, tf.TAIToUTC, tf.TAIToUT1):
        assert fn(REF1 + 0.25) == REF1 + 0.25
    assert tf.UTCToET(REF1) == REF1 + 32.184 / 86400


def test_add_replaces_a_record_at_the_same_time_and_remove_all_clears():
    add_two()
    assert tf.IsTConFileLoaded() == 1
    assert tf.TConAddOne(REF1, 31.0, 0.5, 0.0, 0.0, 0.0) == 0
    assert con_at(REF1 + 1) == (31.0, 0.5, 0.0, 0.0, 0.0)
    assert con_at(REF2 + 1) == REC2[2:]
    assert tf.TConRemoveAll() == 0
    assert tf.IsTConFileLoaded() == 0
    assert con_at(REF2 + 1) == (0.0,) * 5


def test_adding_a_value_that_is_not_finite_fails():
    core.kv_set_last_error(b"")
    assert tf.TConAddOne(REF1, math.nan, 0.0, 0.0, 0.0, 0.0) != 0
    assert tf.TConAddARec(math.inf, 0.0, 32.0, 0.0, 0.0, 0.0, 0.0) != 0
    assert tf.IsTConFileLoaded() == 0
    assert last_error().startswith("TConAddARec: ")


@pytest.mark.parametrize(
    "utc,rec", [(REF1 + 0.3, REC1), (REF2 - 0.2, REC1), (REF2, REC2), (REF2 + 700.7, REC2)]
)
def test_time_scales_apply_the_record_in_force(utc, rec):
    add_two()
    tai, ut1 = rec[2], rec[3]
    assert tf.UTCToTAI(utc) == pytest.approx(utc + tai / 86400, abs=1e-11)
    assert tf.UTCToUT1(utc) == pytest.approx(utc + ut1 / 86400, abs=1e-11)
    assert tf.UTCToET(utc) == pytest.approx(utc + (tai + 32.184) / 86400, abs=1e-11)
    assert tf.TAIToUTC(tf.UTCToTAI(utc)) == pytest.approx(utc, abs=1e-11)
    assert tf.TAIToUT1(tf.UTCToTAI(utc)) == pytest.approx(tf.UTCToUT1(utc), abs=1e-11)


def test_tai_inside_an_inserted_leap_second_maps_to_the_step():
    add_two()
    assert tf.TAIToUTC(REF2 + 32.5 / 86400) == REF2


def write(path, text):
    path.write_text(text)
    return str(path).encode()


def test_save_and_load_round_trip(tmp_path):
    add_two()
    odd = (25000.125, 0.0, 37.0, 1 / 3, 0.1, -0.0123456789, 2.5e-7)
    assert tf.TConAddARec(*odd) == 0
    name = str(tmp_path / "tcon.txt").encode()
    assert tf.TConSaveFile(name, 0, 0) == 0
    assert tf.TConRemoveAll() == 0
    assert tf.TConLoadFile(name) == 0
    assert tf.IsTConFileLoaded() == 1
    for rec in (REC1, REC2, odd):
        assert con_at(rec[0]) == rec[2:]   # exact: the file keeps every bit

    assert tf.TConSaveFile(name, 1, 0) == 0   # append: the same records twice
    lines = [ln for ln in (tmp_path / "tcon.txt").read_text().splitlines() if not ln.startswith("#")]
    assert len(lines) == 6
    assert tf.TConLoadFile(name) == 0


def test_load_reads_our_format(tmp_path):
    name = write(tmp_path / "t.txt", "# ref leap tai ut1 rate x y\n\n18263 0 32 0.355 0 0.1 0.2  # 2000\n")
    assert tf.TConLoadFile(name) == 0
    assert con_at(REF1) == (32.0, 0.355, 0.0, 0.1, 0.2)


@pytest.mark.parametrize(
    "content,code",
    [
        (None, 1),                                           # no such file
        ("18263 0 32 0.355 0 0.1\n", 2),                     # six values
        ("18263 0 32 0.355 0 0.1 0.2 9\n", 2),               # eight values
        ("18263 0 32 abc 0 0.1 0.2\n", 2),
        ("18263 0 32 nan 0 0.1 0.2\n", 2),
        ("18263 0 32 0 0 0 0\n6P 1 1 0 60\n", 2),            # short 6P line
    ],
)
def test_load_failures_change_nothing(tmp_path, content, code):
    path = tmp_path / "bad.txt"
    name = write(path, content) if content is not None else str(path).encode()
    for load in (tf.TConLoadFile, tf.TimeFuncLoadFile):
        core.kv_set_last_error(b"")
        assert load(name) == code
        assert tf.IsTConFileLoaded() == 0
        assert last_error()


@pytest.mark.parametrize(
    "where,mode,form,code", [("ok.txt", 2, 0, 3), ("ok.txt", 0, 1, 3), ("ok.txt", -1, 0, 3), ("no/dir.txt", 0, 0, 1)]
)
def test_save_failures(tmp_path, where, mode, form, code):
    add_two()
    core.kv_set_last_error(b"")
    assert tf.TConSaveFile(str(tmp_path / where).encode(), mode, form) == code
    assert last_error().startswith("TConSaveFile: ")
    assert not (tmp_path / where).exists()


def test_6p_settings_and_card_line_round_trip_through_a_file(tmp_path):
    tf.Set6P(1, 1, 0.0, 60.0, 5.0)
    cells = [ctypes.c_int32(), ctypes.c_int32(), ctypes.c_double(), ctypes.c_double(), ctypes.c_double()]
    tf.Get6P(*[ctypes.byref(c) for c in cells])
    assert [c.value for c in cells] == [1, 1, 0.0, 60.0, 5.0]

    card = ctypes.create_string_buffer(512)
    tf.Get6PCardLine(card)
    assert card.value == b"6P 1 1 0 60 5"
    assert card.raw[len(card.value):] == bytes(512 - len(card.value))

    name = write(tmp_path / "both.txt", "18263 0 32 0.355 0 0.1 0.2\n" + card.value.decode() + "\n")
    tf.Set6P(0, 0, 1.5, 2.5, 0.25)
    assert tf.TConLoadFile(name) == 0            # timing constants only
    tf.Get6PCardLine(card)
    assert card.value == b"6P 0 0 1.5 2.5 0.25"
    assert tf.TimeFuncLoadFile(name) == 0        # and the 6P card
    tf.Get6PCardLine(card)
    assert card.value == b"6P 1 1 0 60 5"
    assert con_at(REF1)[0] == 32.0


# ------------------------------------------------------- Greenwich angle

def gmst82(ds50_ut1):
    """Mean sidereal time of Greenwich from the 1982 polynomial, radians."""
    t = (ds50_ut1 + 2433281.5 - 2451545.0) / 36525.0
    sec = 67310.54841 + (876600 * 3600 + 8640184.812866) * t + 0.093104 * t * t - 6.2e-6 * t ** 3
    return (sec % 86400.0) / 86400.0 * 2 * math.pi


@pytest.mark.parametrize("ds50", [1.0, 7306.0, 18263.5, 25000.25, 27087.9, 36524.75])
def test_greenwich_angle(ds50):
    fk5 = tf.ThetaGrnwchFK5(ds50)
    fk4 = tf.ThetaGrnwchFK4(ds50)
    assert 0.0 <= fk5 < 2 * math.pi and 0.0 <= fk4 < 2 * math.pi
    assert fk5 == pytest.approx(gmst82(ds50), abs=1e-9)
    # FK4 lacks the quadratic term: apart by c1dot * (days since 1970)^2
    assert fk5 - fk4 == pytest.approx(5.07551419432269442e-15 * (ds50 - 7305.0) ** 2, abs=1e-12)


def test_greenwich_angle_without_fk_data():
    core.kv_set_last_error(b"")
    assert tf.ThetaGrnwch(18263.5, 0) == 0.0
    assert last_error().startswith("ThetaGrnwch: ")
    bogus = ctypes.create_string_buffer(64)   # fkIdx 0: not FK data
    assert tf.ThetaGrnwch(18263.5, ctypes.addressof(bogus)) == 0.0


# ------------------------------------------- init, info, journal, forcing

def test_init_info_and_forced_results():
    assert tf.TimeFuncInit(123) == 0
    core.kv_force_int(b"TimeFuncInit", 7)
    assert tf.TimeFuncInit(123) == 7
    assert tf.TimeFuncInit(123) == 0   # a forced result is used once

    core.kv_force_double(b"UTCToTAI", 42.5)
    assert tf.UTCToTAI(1.0) == 42.5
    assert tf.UTCToTAI(1.0) == 1.0

    core.kv_force_int(b"IsTConFileLoaded", -3)
    assert tf.IsTConFileLoaded() == -3

    info = ctypes.create_string_buffer(128)
    tf.TimeFuncGetInfo(info)
    assert 0 < len(info.value) < 128 and b"TimeFunc" in info.value
    assert info.raw[len(info.value):] == bytes(128 - len(info.value))


@pytest.mark.parametrize(
    "call,line",
    [
        (lambda: tf.TConAddOne(18263.0, 32.0, 0.1, 0.0, 0.0, 0.0), "TConAddOne(18263, 32, 0.1, 0, 0, 0)"),
        (lambda: tf.ThetaGrnwch(1.5, 0), "ThetaGrnwch(1.5, 0)"),
        (lambda: tf.UTCToDTG20(1.0, ctypes.create_string_buffer(20)), "UTCToDTG20(1, out)"),
        (lambda: tf.DTGToUTC(b"24060"), 'DTGToUTC("24060")'),
        (lambda: to_comps1(2.0), "UTCToTimeComps1(2, out, out, out, out, out)"),
        (lambda: tf.Set6P(1, 0, 2.5, 3.5, 1.0), "Set6P(1, 0, 2.5, 3.5, 1)"),
        (lambda: tf.TimeConvFrTo(3, None, None), "TimeConvFrTo(3, null, null)"),
    ],
)
def test_calls_are_journaled(call, line):
    call()
    assert journal() == [line]
