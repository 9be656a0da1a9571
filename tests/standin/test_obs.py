"""The stand-in Obs library file, driven through ctypes: the observation set
the core keeps, keys, B3 and TTY cards, fields by number, files, groups and
sort orders."""

import ctypes
import datetime as dt
import math
from ctypes import c_int64

import pytest

from korvane import standin
from obs_support import (CTYPES, NAMES, SENTINEL, UNTOUCHED, add, card, count, doubles, get, key_of, loaded, obs,
                         same, sample, text_buffer, written)


@pytest.fixture(autouse=True)
def empty_set():
    obs.ObsInit(0)
    standin.journal().reset()
    yield standin.journal()
    obs.ObsInit(0)


def last_error():
    return standin.journal().last_error()


def key_oracle(sat, sen, t):
    """DDDddddddSSSSSSSEEE from Python's own calendar."""
    day, micro = math.floor(t), round((t - math.floor(t)) * 1e6)
    if micro == 1_000_000:
        day, micro = day + 1, 0
    doy = (dt.date(1950, 1, 1) + dt.timedelta(days=day - 1)).timetuple().tm_yday
    return int("%d%06d%07d%03d" % (doy, micro, sat, sen))


# ------------------------------------------------------------------ keys

@pytest.mark.parametrize(
    "sat,sen,t,key",
    [
        (12345, 211, 25000.5, 1635000000012345211),
        (1, 2, 10.0, 100000000000001002),              # day 10: no leading zeros
        (9999999, 999, 1.25, 12500009999999999),
        (0, 0, 1.9999996, 20000000000000000),           # the fraction rounds up into the next day
        (7, 8, 365.99999999, 10000000000007008),        # ... and into the next year
        (7, 8, 18322.0000004, 600000000000007008),      # 2000 Feb 29, the fraction rounds down
        (7, 8, -0.5, 3645000000000007008),              # 1949 Dec 30, 12:00
    ],
)
def test_key_layout(sat, sen, t, key):
    assert key == key_oracle(sat, sen, t)
    assert key_of(sat, sen, t) == key
    assert add(sample(satNum=sat, senNum=sen, obsTimeDs50UTC=t)) == key
    assert loaded() == [key]


@pytest.mark.parametrize(
    "sat,sen,t",
    [(-1, 1, 1.0), (10_000_000, 1, 1.0), (1, -1, 1.0), (1, 1000, 1.0), (1, 1, math.nan), (1, 1, math.inf),
     (1, 1, 1.0e7 + 1)],
)
def test_fields_without_a_key_are_refused(sat, sen, t):
    assert key_of(sat, sen, t) == -1
    assert last_error().startswith("ObsFieldsToObsKey: ")
    standin.journal().set_last_error("")
    assert add(sample(satNum=sat, senNum=sen, obsTimeDs50UTC=t)) == -1
    assert last_error().startswith("ObsAddFrFields: ")
    assert count() == 0


def test_an_existing_key_is_refused_by_every_way_in(tmp_path):
    o = sample()
    key = add(o)
    other = sample(elOrDec=1.0)                  # same satellite, sensor and time
    assert add(other) == -1 and "loaded already" in last_error()
    assert obs.ObsAddFrB3Card(card(other)) == -1
    assert obs.ObsLoadCard(card(other)) == 3
    path = tmp_path / "obs.txt"
    path.write_bytes(card(other) + b"\n")
    assert obs.ObsLoadFile(str(path).encode()) == 3
    assert loaded() == [key] and same(get(key)[1], o)


# ------------------------------------------------------- fields and cards

def parse(text):
    """ObsB3Parse: (code, fields); outputs start as sentinels."""
    cells = [t(b"#") if t is ctypes.c_char else t(SENTINEL) for t in CTYPES]
    pos = doubles([SENTINEL] * 3)
    code = obs.ObsB3Parse(text, *[ctypes.byref(c) for c in cells], pos)
    fields = {n: c.value for n, c in zip(NAMES, cells)}
    fields["pos"] = tuple(pos)
    return code, fields


AWKWARD = sample(secClass=b" ", obsType=b"\x80", satNum=0, senNum=999, obsTimeDs50UTC=1 / 3, elOrDec=-0.0,
                 azOrRA=0.1, range=5e-324, rangeRate=1e300, elRate=-math.inf, azRate=2.5e-7, rangeAccel=-123456.789,
                 trackInd=-2**31, ASTAT=2**31 - 1, siteTag=0, spadocTag=-1, pos=(-0.0, 1 / 7, -1e-300),
                 vel=(math.inf, -0.0, 3.0), extArr=tuple([-0.0] + [k / 3 for k in range(127)]))


@pytest.mark.parametrize("o", [sample(), AWKWARD], ids=["plain", "awkward"])
def test_every_field_round_trips_bit_for_bit(o):
    key = add(o)
    code, fields = get(key)
    assert code == 0 and same(fields, o)


@pytest.mark.parametrize("o", [sample(), AWKWARD], ids=["plain", "awkward"])
def test_fields_to_card_to_fields_round_trips(o):
    b3 = card(o)
    code, parsed = parse(b3)
    assert code == 0
    assert same(parsed, {n: o[n] for n in NAMES + ["pos"]})
    # The card adds the observation, and reads back from the set the same.
    key = obs.ObsAddFrB3Card(b3)
    assert key == key_of(o["satNum"], o["senNum"], o["obsTimeDs50UTC"])
    buf = text_buffer()
    assert obs.ObsGetB3Card(key, buf) == 0
    assert written(buf).rstrip(b" ") == b3
    assert same(get(key)[1], dict(o, vel=(0.0,) * 3, extArr=(0.0,) * 128))


def test_card_layout():
    assert card(sample()) == (b"B3 U 12345 211 25000.5 10.25 -45.5 1234.5 -0.125 0.01 -0.02 1e-07 2 3 1 99999 -7 "
                              b"7000 -1.5 0.25")


GOOD = card(sample())
BAD_CARDS = [
    b"", b"B3", b"B3 U", b"X3" + GOOD[2:], b" " + GOOD, GOOD + b" 1", GOOD + b"x",
    GOOD.replace(b" 211 ", b"  211 "), GOOD.replace(b"211", b"2x1"), GOOD.replace(b"12345", b"2147483648"),
    GOOD.replace(b"25000.5", b"+25000.5"), GOOD.replace(b" 2 3 ", b" 22 3 "), GOOD[:-5],
    GOOD[:100] + b"#" * 600,                  # junk within the first 512 characters
    b"B3 " + b"9" * 1_000_000,                # a huge token
]


@pytest.mark.parametrize("text", BAD_CARDS, ids=range(len(BAD_CARDS)))
def test_unreadable_cards_are_refused_everywhere(text):
    code, fields = parse(text)
    assert code == -1 and "B3Parse: " in last_error()
    assert fields == dict(UNTOUCHED, pos=(SENTINEL,) * 3)
    assert obs.ObsAddFrB3Card(text) == -1
    assert obs.ObsLoadCard(text) == 2
    assert count() == 0


def test_only_the_first_512_characters_of_a_card_are_read():
    code, fields = parse(GOOD.ljust(600) + b"anything")
    assert code == 0 and fields["satNum"] == 12345


def test_texts_without_a_pointer_are_refused():
    assert parse(None)[0] == -1
    assert obs.ObsAddFrB3Card(None) == -1
    assert obs.ObsLoadCard(None) == 4
    assert obs.ObsLoadFile(None) == 4
    assert obs.ObsSaveFile(None, 0, 0) == 4
    assert count() == 0


@pytest.mark.parametrize("obs_type,line2", [(b"2", b"TTY2 7000 -1.5 0.25"), (b"0", None)])
def test_tty_cards(obs_type, line2):
    o = sample(obsType=obs_type)
    line1 = b"TTY1 U " + obs_type + b" 12345 211 25000.5 10.25 -45.5 1234.5 -0.125 0.01 -0.02 1e-07"
    key = add(o)
    outputs = [(text_buffer(), text_buffer()), (text_buffer(), text_buffer())]
    assert obs.ObsGetTTYCard(key, *outputs[0]) == 0
    obs.ObsFieldsToTTYCard(*[o[n] for n in NAMES[:12]], doubles(o["pos"]), *outputs[1])
    for first, second in outputs:
        assert written(first) == line1.ljust(512)
        # A type without a position leaves the second buffer alone.
        assert written(second) == (line2.ljust(512) if line2 else b"#" * 512)


# ------------------------------------------------------ fields by number

FIELD_TEXTS = {1: b"U", 2: b"12345", 3: b"211", 4: b"25000.5", 5: b"10.25", 6: b"10.25", 7: b"-45.5", 8: b"-45.5",
               9: b"1234.5", 10: b"-0.125", 11: b"0.01", 12: b"-0.02", 13: b"1e-07", 14: b"2", 15: b"3", 16: b"1",
               17: b"99999", 18: b"-7", 19: b"7000", 20: b"-1.5", 21: b"0.25", 22: b"1", 23: b"2", 24: b"3"}


@pytest.mark.parametrize("xf,text", FIELD_TEXTS.items())
def test_get_field(xf, text):
    key = add(sample())
    buf = text_buffer()
    assert obs.ObsGetField(key, xf, buf) == 0
    assert written(buf) == text.ljust(512)


@pytest.mark.parametrize(
    "xf,text,name,value",
    [
        (1, b"S", "secClass", b"S"), (5, b"-12.5", "elOrDec", -12.5), (6, b" 1e-3 ", "elOrDec", 0.001),
        (7, b"0.1", "azOrRA", 0.1), (8, b"359.75", "azOrRA", 359.75), (9, b"-0", "range", -0.0),
        (13, b"inf", "rangeAccel", math.inf), (14, b"P", "obsType", b"P"), (15, b"5", "trackInd", 5),
        (18, b"-2147483648", "spadocTag", -2**31), (19, b"1.5", "pos", (1.5, -1.5, 0.25)),
        (24, b"-9", "vel", (1.0, 2.0, -9.0)),
    ],
)
def test_set_field(xf, text, name, value):
    o = sample()
    key = add(o)
    assert obs.ObsSetField(key, xf, text) == 0
    assert same(get(key)[1], dict(o, **{name: value}))


@pytest.mark.parametrize(
    "key_ok,xf,text,code",
    [
        (False, 1, b"S", 1),                                  # no such observation
        (True, 0, b"1", 4), (True, 25, b"1", 4),              # no such field
        (True, 2, b"1", 4), (True, 3, b"1", 4), (True, 4, b"1.5", 4),   # the key's own fields
        (True, 1, None, 4),
        (True, 9, b"abc", 2), (True, 9, b"1.5x", 2), (True, 9, b"", 2), (True, 15, b"1.5", 2),
        (True, 15, b"2147483648", 2), (True, 1, b"AB", 2), (True, 14, b"", 2),
        (True, 9, b"1" + b" " * 511 + b"5", 0),              # only 512 characters are read: "1"
    ],
)
def test_set_field_refusals_change_nothing(key_ok, xf, text, code):
    o = sample()
    key = add(o)
    assert obs.ObsSetField(key if key_ok else key + 1, xf, text) == code
    if code:
        assert last_error().startswith("ObsSetField: ")
        assert same(get(key)[1], o)
    else:
        assert get(key)[1]["range"] == 1.0


@pytest.mark.parametrize("key_ok,xf", [(False, 1), (True, 0), (True, 25), (True, -1)])
def test_get_field_refusals_leave_the_buffer(key_ok, xf):
    key = add(sample())
    buf = text_buffer()
    assert obs.ObsGetField(key if key_ok else key + 1, xf, buf) == (4 if key_ok else 1)
    assert buf.raw == b"#" * 513
    assert last_error().startswith("ObsGetField: ")


def test_update_from_fields_keeps_the_key_fields():
    o = sample()
    key = add(o)
    new = dict(AWKWARD)
    assert obs.ObsUpdateFrFields(key, new["secClass"], *[new[n] for n in NAMES[4:11]], new["obsType"],
                                 *[new[n] for n in NAMES[12:]], doubles(new["pos"]), doubles(new["vel"]),
                                 doubles(new["extArr"])) == 0
    expected = dict(new, satNum=o["satNum"], senNum=o["senNum"], obsTimeDs50UTC=o["obsTimeDs50UTC"])
    assert same(get(key)[1], expected)
    assert loaded() == [key]


@pytest.mark.parametrize("known,pos,code", [(False, True, 1), (True, False, 4)])
def test_update_refusals_change_nothing(known, pos, code):
    o = sample()
    key = add(o)
    args = [b"X"] + [1.0] * 7 + [b"9", 1, 2, 3, 4]
    arrays = [doubles([1.0] * 3) if pos else None, doubles([1.0] * 3), doubles([1.0] * 128)]
    assert obs.ObsUpdateFrFields(key if known else key + 1, *args, *arrays) == code
    assert same(get(key)[1], o)


def test_lookups_of_unknown_keys_leave_outputs():
    key = add(sample())
    code, fields = get(key + 1)
    assert code == 1
    assert fields == dict(UNTOUCHED, pos=(SENTINEL,) * 3, vel=(SENTINEL,) * 3, extArr=(SENTINEL,) * 128)
    buf1, buf2 = text_buffer(), text_buffer()
    assert obs.ObsGetB3Card(key + 1, buf1) == 1
    assert obs.ObsGetTTYCard(key + 1, buf1, buf2) == 1
    assert buf1.raw == buf2.raw == b"#" * 513
    assert obs.ObsRemove(key + 1) == 1
    assert "is not loaded" in last_error()


def test_remove_and_remove_all():
    keys = [add(sample(satNum=n)) for n in (1, 2, 3)]
    assert obs.ObsRemove(keys[1]) == 0
    assert loaded() == [keys[0], keys[2]]
    assert obs.ObsRemove(keys[1]) == 1
    assert obs.ObsRemoveAll() == 0
    assert count() == 0 and loaded() == []


# ------------------------------------------------------------- listing

# Observations with ties in every sort key, in read order.
SORTABLE = [
    sample(satNum=5, senNum=300, obsTimeDs50UTC=100.5, obsType=b"2", elOrDec=10.0),
    sample(satNum=4, senNum=200, obsTimeDs50UTC=100.5, obsType=b"1", elOrDec=30.0),
    sample(satNum=4, senNum=300, obsTimeDs50UTC=100.25, obsType=b"2", elOrDec=20.0),
    sample(satNum=6, senNum=200, obsTimeDs50UTC=100.5, obsType=b"1", elOrDec=30.0),
    sample(satNum=4, senNum=200, obsTimeDs50UTC=100.75, obsType=b"P", elOrDec=5.0),
    sample(satNum=5, senNum=300, obsTimeDs50UTC=100.25, obsType=b"2", elOrDec=math.nan),
    sample(satNum=4, senNum=200, obsTimeDs50UTC=99.0, obsType=b"1", elOrDec=30.0),
]
SORT_KEYS = {1: "time sen type el", 2: "time el", 3: "time sen type el sat", 4: "sen sat time el",
             5: "sen time el", 6: "sen sat type time el", 7: "sat time sen type el"}
FIELD_OF = {"time": "obsTimeDs50UTC", "sen": "senNum", "type": "obsType", "el": "elOrDec", "sat": "satNum"}


def sort_oracle(observations, order):
    """Python's stable sort: ties keep read order, also when descending."""
    if order == -8:
        return list(observations)
    if order == 8:
        return list(reversed(observations))
    if order == 9:
        return sorted(observations, key=lambda o: key_of(o["satNum"], o["senNum"], o["obsTimeDs50UTC"]))
    names = [FIELD_OF[k] for k in SORT_KEYS[abs(order)].split()]
    # NaN sorts after every number.
    value = lambda o, n: (math.isnan(o[n]), 0.0 if math.isnan(o[n]) else o[n]) if isinstance(o[n], float) else o[n]
    return sorted(observations, key=lambda o: [value(o, n) for n in names], reverse=order > 0)


@pytest.mark.parametrize("order", [k * s for k in range(1, 8) for s in (1, -1)] + [8, -8, 9])
def test_sort_orders(order):
    for o in SORTABLE:
        add(o)
    expected = [key_of(o["satNum"], o["senNum"], o["obsTimeDs50UTC"]) for o in sort_oracle(SORTABLE, order)]
    assert loaded(order) == expected


@pytest.mark.parametrize("order", [0, 10, -9, 2**31 - 1, -2**31])
def test_unknown_orders_write_nothing(order):
    add(sample())
    assert count() == 1
    keys = (c_int64 * 2)(SENTINEL, SENTINEL)
    obs.ObsGetLoaded(order, keys)
    assert list(keys) == [SENTINEL, SENTINEL]
    assert last_error() == "ObsGetLoaded: unknown order %d" % order


LISTINGS = [
    (lambda: obs.ObsGetCount(), "ObsGetCount", lambda keys: obs.ObsGetLoaded(-8, keys)),
    (lambda: obs.ObsGetCountGID(7), "ObsGetCountGID", lambda keys: obs.ObsGetLoadedGID(7, -8, keys)),
]


@pytest.mark.parametrize("forced,written_", [(None, 3), (2, 2), (5, 3), (0, 0), (-1, 0)])
@pytest.mark.parametrize("count_call,name,list_call", LISTINGS, ids=["all", "group"])
def test_listing_writes_no_more_than_the_count_returned(count_call, name, list_call, forced, written_, tmp_path,
                                                        empty_set):
    path = tmp_path / "obs.txt"
    path.write_bytes(b"".join(card(sample(satNum=n)) + b"\n" for n in (1, 2, 3)))
    assert obs.ObsLoadFileGID(str(path).encode(), 7) == 0
    if forced is not None:
        empty_set.force_int(name, forced)
    assert count_call() == (3 if forced is None else forced)
    keys = (c_int64 * 8)(*[SENTINEL] * 8)
    list_call(keys)
    expected = [key_of(n, 211, 25000.5) for n in (1, 2, 3)][:written_]
    assert list(keys) == expected + [SENTINEL] * (8 - written_)


def test_without_a_count_since_the_reset_listing_writes_every_key(empty_set):
    keys = [add(sample(satNum=n)) for n in (1, 2)]
    empty_set.force_int("ObsGetCount", 1)
    obs.ObsGetCount()
    empty_set.reset()                # forgets the count announced
    out = (c_int64 * 3)(*[SENTINEL] * 3)
    obs.ObsGetLoaded(-8, out)
    assert list(out) == keys + [SENTINEL]


# ---------------------------------------------------------- files, groups

def test_save_and_load_round_trip(tmp_path):
    observations = [AWKWARD, sample(), sample(satNum=7, obsType=b"0")]
    for o in observations:
        add(o)
    path = str(tmp_path / "obs.txt").encode()
    assert obs.ObsSaveFile(path, 0, 0) == 0
    lines = open(path, "rb").read().split(b"\n")
    assert lines == [card(o) for o in observations] + [b""]
    assert obs.ObsSaveFile(path, 1, 0) == 0                       # appends
    assert open(path, "rb").read() == b"\n".join(lines[:-1] * 2) + b"\n"
    assert obs.ObsSaveFile(path, 0, 0) == 0                       # creates anew
    keys = loaded()
    obs.ObsInit(0)
    assert obs.ObsLoadFile(path) == 0
    assert loaded() == keys
    for key, o in zip(keys, observations):
        assert same(get(key)[1], dict(o, vel=(0.0,) * 3, extArr=(0.0,) * 128))


@pytest.mark.parametrize(
    "content,code,message",
    [
        (None, 1, "cannot open"),
        (GOOD + b"\nnot a card\n", 2, ":3: not a B3 card"),
        (GOOD + b"\n" + GOOD + b"\n", 3, ":3: observation %d is loaded already" % key_of(12345, 211, 25000.5)),
        (b"B3 " + b"1" * 600 + b"\n", 2, ":2: line longer than 512 characters"),
        (GOOD.replace(b"12345", b"99999999"), 2, ":2: satellite number 99999999 outside"),
    ],
    ids=["missing", "bad line", "same key twice", "long line", "no key"],
)
def test_load_failures_add_nothing(tmp_path, content, code, message):
    path = tmp_path / "obs.txt"
    if content is not None:
        path.write_bytes(card(sample(satNum=1)) + b"\n" + content)
    assert obs.ObsLoadFile(str(path).encode()) == code
    assert obs.ObsLoadFileGID(str(path).encode(), 3) == code
    assert message in last_error()
    assert count() == 0


def test_blank_lines_and_carriage_returns_are_read(tmp_path):
    path = tmp_path / "obs.txt"
    path.write_bytes(b"\n   \r\n" + GOOD + b"\r\n\n")
    assert obs.ObsLoadFile(str(path).encode()) == 0
    assert loaded() == [key_of(12345, 211, 25000.5)]


@pytest.mark.parametrize("where,mode,form,code", [("file", 2, 0, 4), ("file", -1, 0, 4), ("file", 0, 1, 4),
                                                  ("folder", 0, 0, 1), ("missing/obs.txt", 1, 0, 1)])
def test_save_failures(tmp_path, where, mode, form, code):
    add(sample())
    (tmp_path / "folder").mkdir()
    path = str(tmp_path / where).encode()
    assert obs.ObsSaveFile(path, mode, form) == code
    assert obs.ObsSaveFileGID(path, 0, mode, form) == code
    assert last_error().startswith("ObsSaveFileGID: ")
    assert not (tmp_path / "file").exists()


def test_groups(tmp_path):
    def write(name, sats):
        path = tmp_path / name
        path.write_bytes(b"".join(card(sample(satNum=n)) + b"\n" for n in sats))
        return str(path).encode()

    alone = add(sample(satNum=1))                                   # group 0
    assert obs.ObsLoadFileGID(write("a.txt", [2, 3]), 7) == 0
    assert obs.ObsLoadFileGID(write("b.txt", [4]), 8) == 0
    assert obs.ObsLoadFile(write("c.txt", [5])) == 0               # group 0 too
    assert [obs.ObsGetCountGID(g) for g in (0, 7, 8, 9)] == [2, 2, 1, 0]
    for gid, sats in [(7, [3, 2]), (0, [5, 1])]:
        obs.ObsGetCountGID(gid)
        keys = (c_int64 * 2)()
        obs.ObsGetLoadedGID(gid, 7, keys)                          # satellite number, descending
        assert list(keys) == [key_of(n, 211, 25000.5) for n in sats]

    saved = str(tmp_path / "seven.txt").encode()
    assert obs.ObsSaveFileGID(saved, 7, 0, 0) == 0
    assert open(saved, "rb").read() == open(write("x.txt", [2, 3]), "rb").read()

    assert obs.ObsRemoveGID(7) == 0
    assert obs.ObsRemoveGID(7) == 0                                 # nothing left to remove
    assert count() == 3 and alone in loaded()
    assert obs.ObsLoadFileGID(saved, 9) == 0                        # the group's cards load again
    assert obs.ObsGetCountGID(9) == 2


# ------------------------------------------------------------- the rest

@pytest.mark.parametrize("char,number", [(b"0", 0), (b"9", 9), (b"P", 10), (b"V", 11), (b"M", 12), (b"O", 13)])
def test_observation_types(char, number):
    assert obs.ObsTypeCToI(char) == number
    assert obs.ObsTypeIToC(number) == char


@pytest.mark.parametrize("char", [b"A", b"p", b" ", b"\x00", b"\x80"])
def test_unknown_type_character(char):
    assert obs.ObsTypeCToI(char) == -1
    assert last_error().startswith("ObsTypeCToI: ")


@pytest.mark.parametrize("number", [-1, 14, 2**31 - 1])
def test_unknown_type_number(number):
    assert obs.ObsTypeIToC(number) == b"\x00"
    assert last_error().startswith("ObsTypeIToC: ")


def test_info_is_padded_with_blanks():
    buf = text_buffer(128)
    obs.ObsGetInfo(buf)
    assert written(buf, 128).startswith(b"korvane stand-in Obs ") and written(buf, 128).endswith(b" ")


def test_the_set_outlives_a_journal_reset_and_ObsInit_empties_it(empty_set):
    key = add(sample())
    empty_set.reset()
    assert loaded() == [key]
    assert obs.ObsInit(5) == 0
    assert count() == 0


FORCED = [
    ("ObsAddFrFields", lambda: add(sample()), -(2**40)),
    ("ObsAddFrB3Card", lambda: obs.ObsAddFrB3Card(GOOD), 0),
    ("ObsLoadCard", lambda: obs.ObsLoadCard(GOOD), 9),
]


@pytest.mark.parametrize("name,call,forced", FORCED, ids=[f[0] for f in FORCED])
def test_forced_results_replace_the_result_only(name, call, forced, empty_set):
    empty_set.force_int(name, forced)
    assert call() == forced
    assert loaded() == [key_of(12345, 211, 25000.5)]   # the observation was added all the same


def test_forced_codes_still_write_the_outputs(empty_set):
    o = sample()
    key = add(o)
    empty_set.force_int("ObsGetAllFields", 6)
    code, fields = get(key)
    assert code == 6 and same(fields, o)
    empty_set.force_int("ObsB3Parse", -1)
    assert parse(GOOD) == (-1, parse(GOOD)[1]) and parse(GOOD)[1]["satNum"] == 12345


def test_exports_compute_with_the_journal_off(empty_set):
    try:
        empty_set.enabled = False
        key = add(sample())
        assert get(key)[0] == 0 and loaded() == [key]
        assert empty_set.lines() == []
    finally:
        empty_set.enabled = True


def test_journal_lines(empty_set):
    key = add(sample())
    get(key)
    obs.ObsGetLoaded(-6, (c_int64 * 1)())
    obs.ObsSetField(key, 9, b"1")
    assert empty_set.lines() == [
        "ObsAddFrFields(c85, 12345, 211, 25000.5, 10.25, -45.5, 1234.5, -0.125, 0.01, -0.02, 1e-07, c50, 3, 1, "
        "99999, -7, [7000 -1.5 0.25], [1 2 3], [0 0 0 ... 0])",
        "ObsGetAllFields(%d, %s)" % (key, ", ".join(["out"] * 19)),
        "ObsGetLoaded(-6, out)",
        'ObsSetField(%d, 9, "1")' % key,
    ]
