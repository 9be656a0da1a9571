"""The stand-in ObsOps library file, driven through ctypes: the IOMOD
parameters with their card and file, and initial orbits and tracks computed
from the observations loaded through the Obs library file."""

import ctypes
from ctypes import c_double, c_int32, c_int64

import pytest

from korvane import standin
from obs_support import DP, I, IP, L, LP, S, SENTINEL, add, doubles, load, obs, sample, text_buffer, written

ops = load("ObsOps", {
    "ObsOpsInit": (I, [L]),
    "ObsOpsGetInfo": (None, [S]),
    "IomodLoadFile": (I, [S]),
    "IomodSaveFile": (I, [S, I, I]),
    "IomodGetIpCard": (None, [S]),
    "IomodGetIpAll": (None, [IP, IP, IP, IP, S, IP, IP, DP]),
    "IomodSetIpAll": (None, [I, I, I, I, S, I, I, DP]),
    "IomodGetIpField": (None, [I, S]),
    "IomodSetIpField": (None, [I, S]),
    "ManyObsToPosVel": (I, [LP, I, DP, DP, DP, LP]),
    "ThreeObsToPosVel": (I, [LP, DP, DP, DP]),
    "TwoObsToPosVel": (I, [LP, DP, DP, DP]),
    "FindTrack": (I, [LP, I, I, IP]),
    "ATrackToPosVel": (I, [LP, I, I, DP, DP, DP, LP]),
})


@pytest.fixture(autouse=True)
def fresh():
    ops.ObsOpsInit(0)
    obs.ObsInit(0)
    standin.journal().reset()
    yield standin.journal()
    ops.ObsOpsInit(0)
    obs.ObsInit(0)


def last_error():
    return standin.journal().last_error()


# ------------------------------------------------------------- IOMOD

def get_all():
    """IomodGetIpAll: the seven values and extArr; every output starts as a sentinel."""
    ints = [c_int32(SENTINEL) for _ in range(6)]
    name = text_buffer(8)
    ext = doubles([SENTINEL] * 129)
    refs = [ctypes.byref(c) for c in ints]
    ops.IomodGetIpAll(*refs[:4], name, *refs[4:], ext)
    assert ext[128] == SENTINEL
    values = [c.value for c in ints]
    return tuple(values[:4]) + (written(name, 8),) + tuple(values[4:]) + (tuple(ext[:128]),)


def set_all(p, u, s, o, name, dc, rotas, ext=(0.0,) * 128):
    ops.IomodSetIpAll(p, u, s, o, name, dc, rotas, doubles(ext))


def ip_card():
    buf = text_buffer()
    ops.IomodGetIpCard(buf)
    return written(buf)


def test_init_resets_the_parameters():
    set_all(1, 1, 5, -6, b"98067A", 1, 1, [2.5] * 128)
    assert ops.ObsOpsInit(7) == 0
    assert get_all() == (0, 0, 0, 0, b"\0" * 8, 0, 0, (0.0,) * 128)


@pytest.mark.parametrize("name,stored", [(b"98067A", b"98067A\0\0"), (b"ABCDEFGH", b"ABCDEFGH"),
                                         (b"ABCDEFGHIJ", b"ABCDEFGH"), (b"", b"\0" * 8), (b"a b:c", b"a b:c\0\0\0")])
def test_set_and_get_all(name, stored):
    ext = [k + 0.5 for k in range(128)]
    set_all(1, 0, 2**31 - 1, -6, name, 1, -(2**31), ext)
    assert get_all() == (1, 0, 2**31 - 1, -6, stored, 1, -(2**31), tuple(ext))


@pytest.mark.parametrize("name,ext", [(None, True), (b"X", False)])
def test_set_all_without_name_or_extArr_changes_nothing(name, ext):
    set_all(1, 1, 1, 1, b"OLD", 1, 1)
    ops.IomodSetIpAll(2, 2, 2, 2, name, 2, 2, doubles([2.0] * 128) if ext else None)
    assert get_all()[:7] == (1, 1, 1, 1, b"OLD\0\0\0\0\0", 1, 1)
    assert last_error().startswith("IomodSetIpAll: ")


@pytest.mark.parametrize("xf,text", [(1, b"1"), (2, b"0"), (3, b"12345"), (4, b"-6"), (5, b"98067A"), (6, b"1"),
                                     (7, b"-2147483648")])
def test_get_field_has_a_zero_tail(xf, text):
    set_all(1, 0, 12345, -6, b"98067A", 1, -(2**31))
    buf = text_buffer()
    ops.IomodGetIpField(xf, buf)
    assert written(buf) == text + b"\0" * (512 - len(text))


@pytest.mark.parametrize("xf,text,index,value", [
    (1, b"1", 0, 1), (2, b" 1 ", 1, 1), (3, b"-5", 2, -5), (4, b"6", 3, 6), (5, b"NAME 1234", 4, b"NAME 123"),
    (5, b"", 4, b"\0" * 8), (6, b"2147483647", 5, 2**31 - 1), (7, b"0", 6, 0),
])
def test_set_field(xf, text, index, value):
    set_all(9, 9, 9, 9, b"OLD", 9, 9)
    ops.IomodSetIpField(xf, text)
    expected = [9, 9, 9, 9, b"OLD\0\0\0\0\0", 9, 9]
    expected[index] = value
    assert list(get_all()[:7]) == expected


@pytest.mark.parametrize("xf,text", [(0, b"1"), (8, b"1"), (1, b"x"), (1, b"1.5"), (3, b""), (3, b"2147483648"),
                                     (1, None), (5, None)])
def test_set_field_refusals_change_nothing(xf, text):
    set_all(9, 9, 9, 9, b"OLD", 9, 9)
    ops.IomodSetIpField(xf, text)
    assert get_all()[:7] == (9, 9, 9, 9, b"OLD\0\0\0\0\0", 9, 9)
    assert last_error().startswith("IomodSetIpField: ")


@pytest.mark.parametrize("xf", [0, 8, -1])
def test_get_field_of_an_unknown_number_leaves_the_buffer(xf):
    buf = text_buffer()
    ops.IomodGetIpField(xf, buf)
    assert buf.raw == b"#" * 513
    assert last_error().startswith("IomodGetIpField: ")


def test_ip_card_layout():
    set_all(1, 0, 12345, -6, b"98067A", 1, 0)
    assert ip_card() == b"IP 1 0 12345 -6 6:98067A 1 0".ljust(512)


def test_save_and_load_round_trip(tmp_path):
    path = str(tmp_path / "iomod.txt").encode()
    set_all(1, 1, 777, -6, b" :8 1 2", -1, 2**31 - 1)
    assert ops.IomodSaveFile(path, 0, 0) == 0
    saved = get_all()[:7]
    set_all(0, 0, 1, 2, b"OTHER", 0, 0)
    assert ops.IomodSaveFile(path, 1, 0) == 0                   # appended: the last line wins
    assert open(path, "rb").read().count(b"\n") == 2
    ops.ObsOpsInit(0)
    assert ops.IomodLoadFile(path) == 0
    assert get_all()[:7] == (0, 0, 1, 2, b"OTHER\0\0\0", 0, 0)
    assert ops.IomodSaveFile(path, 0, 0) == 0                   # created anew
    with open(path, "ab") as f:
        f.write(b"# other lines are passed over\n\n" + ip_card().rstrip() + b" junk\n")
    set_all(1, 1, 777, -6, b" :8 1 2", -1, 2**31 - 1)
    assert ops.IomodSaveFile(path + b".2", 0, 0) == 0
    ops.ObsOpsInit(0)
    assert ops.IomodLoadFile(path + b".2") == 0
    assert get_all()[:7] == saved


@pytest.mark.parametrize("content", [None, b"", b"not an IP line\n", b"IP 1 2 3\n", b"IP 1 0 1 2 9:123456789 0 0\n",
                                     b"IP 1 0 1 2 " + b"3:abc 0 0" + b" " * 600 + b"\n"],
                         ids=["missing", "empty", "other", "short", "name too long", "line too long"])
def test_load_failures_change_nothing(tmp_path, content):
    path = tmp_path / "iomod.txt"
    if content is not None:
        path.write_bytes(content)
    set_all(5, 5, 5, 5, b"KEEP", 5, 5)
    assert ops.IomodLoadFile(str(path).encode()) == 1
    assert ops.IomodLoadFile(None) == 1
    assert get_all()[:7] == (5, 5, 5, 5, b"KEEP\0\0\0\0", 5, 5)
    assert last_error().startswith("IomodLoadFile: ")


@pytest.mark.parametrize("where,mode,form,code", [("file", 0, 1, 2), ("file", 2, 0, 3), ("folder", 0, 0, 1),
                                                  ("missing/x.txt", 0, 0, 1)])
def test_save_failures(tmp_path, where, mode, form, code):
    (tmp_path / "folder").mkdir()
    assert ops.IomodSaveFile(str(tmp_path / where).encode(), mode, form) == code
    assert ops.IomodSaveFile(None, 0, 0) == 3
    assert not (tmp_path / "file").exists()


def test_info_is_padded_with_blanks():
    buf = text_buffer(128)
    ops.ObsOpsGetInfo(buf)
    assert written(buf, 128).startswith(b"korvane stand-in ObsOps ") and written(buf, 128).endswith(b" ")


# ---------------------------------------------------- initial orbits

def keys(*values):
    return (c_int64 * len(values))(*values)


def orbit_call(fn, *args, picked=False):
    """Calls an orbit export with sentinel outputs: (code, time, pos, vel[, three keys])."""
    t = c_double(SENTINEL)
    pos, vel = doubles([SENTINEL] * 4), doubles([SENTINEL] * 4)
    three = keys(*[SENTINEL] * 4)
    code = fn(*args, ctypes.byref(t), pos, vel, *([three] if picked else []))
    assert pos[3] == vel[3] == three[3] == SENTINEL
    out = (code, t.value, tuple(pos[:3]), tuple(vel[:3]))
    return out + (tuple(three[:3]),) if picked else out


NOTHING = (SENTINEL, (SENTINEL,) * 3, (SENTINEL,) * 3)


def three_ob(o1, o2, o3):
    """The state ThreeObsToPosVel gives for three observations in time order."""
    dt = (o3["obsTimeDs50UTC"] - o1["obsTimeDs50UTC"]) * 86400.0
    return (o2["obsTimeDs50UTC"], tuple(o2["pos"]),
            tuple((b - a) / dt for a, b in zip(o1["pos"], o3["pos"])))


def observation(sat=1, sen=211, minutes=0.0, obs_type=b"2", pos=None):
    t = 25000.25 + minutes / 1440.0
    return sample(satNum=sat, senNum=sen, obsTimeDs50UTC=t, obsType=obs_type,
                  pos=pos or (7000.0 + 10 * minutes, -50.0 * minutes, 3.0 + minutes))


def test_three_obs_in_time_order():
    o = [observation(minutes=m) for m in (0.0, 7.5, 19.0)]
    k = [add(x) for x in o]
    assert orbit_call(ops.ThreeObsToPosVel, keys(k[2], k[0], k[1])) == (0,) + three_ob(*o)


@pytest.mark.parametrize("obs_type", [b"2", b"3", b"4", b"P", b"V"])
def test_two_obs(obs_type):
    o = [observation(minutes=m, obs_type=obs_type) for m in (4.0, 1.0)]
    k = [add(x) for x in o]
    dt = (o[0]["obsTimeDs50UTC"] - o[1]["obsTimeDs50UTC"]) * 86400.0
    vel = tuple((b - a) / dt for a, b in zip(o[1]["pos"], o[0]["pos"]))
    assert orbit_call(ops.TwoObsToPosVel, keys(*k)) == (0, o[1]["obsTimeDs50UTC"], o[1]["pos"], vel)


@pytest.mark.parametrize("case,code", [("not loaded", 1), ("type", 2), ("same time", 3)])
def test_orbit_refusals_leave_the_outputs(case, code):
    first = add(observation(minutes=0.0))
    second = {"not loaded": lambda: 1,
              "type": lambda: add(observation(minutes=1.0, obs_type=b"1")),
              "same time": lambda: add(observation(sen=212, minutes=0.0))}[case]()
    third = add(observation(minutes=2.0, sen=213))
    assert orbit_call(ops.TwoObsToPosVel, keys(first, second)) == (code,) + NOTHING
    three_code = 1 if case == "not loaded" else 3 if case == "same time" else 0
    assert orbit_call(ops.ThreeObsToPosVel, keys(first, second, third))[0] == three_code
    assert last_error()


def test_many_obs_picks_three(fresh):
    o = [observation(minutes=m) for m in range(10)]
    k = [add(x) for x in o]
    fresh.reset()
    # Three of ten keys: only those three are read.
    assert orbit_call(ops.ManyObsToPosVel, keys(*k), 3, picked=True) == (0,) + three_ob(*o[:3]) + (tuple(k[:3]),)
    assert fresh.lines() == ["ManyObsToPosVel([%d %d %d], 3, out, out, out, out)" % tuple(k[:3])]
    # First, middle and last ...
    assert orbit_call(ops.ManyObsToPosVel, keys(*k), 7, picked=True) == (0,) + three_ob(o[0], o[3], o[6]) + (
        (k[0], k[3], k[6]),)
    # ... or the first three.
    ops.IomodSetIpField(2, b"1")
    assert orbit_call(ops.ManyObsToPosVel, keys(*k), 7, picked=True)[4] == tuple(k[:3])


@pytest.mark.parametrize("size", [2, 0, -1])
def test_many_obs_needs_three(size):
    k = [add(observation(minutes=m)) for m in range(3)]
    assert orbit_call(ops.ManyObsToPosVel, keys(*k), size, picked=True) == (4,) + NOTHING + ((SENTINEL,) * 3,)


def test_many_obs_writes_the_keys_picked_also_when_one_is_not_loaded():
    k = [add(observation(minutes=m)) for m in range(2)] + [1]
    assert orbit_call(ops.ManyObsToPosVel, keys(*k), 3, picked=True) == (1,) + NOTHING + (tuple(k),)


# Observations in the order -6 lists them, with the tracks FindTrack must find.
TRACKS = [
    [(211, 1, b"2", 0.0), (211, 1, b"2", 10.0), (211, 1, b"2", 40.0)],   # exactly 30 minutes apart
    [(211, 1, b"2", 70.5)],                                              # 30.5 minutes later
    [(211, 1, b"3", 71.0), (211, 1, b"3", 72.0)],                        # another type
    [(211, 2, b"3", 73.0), (211, 2, b"3", 74.0), (211, 2, b"3", 75.0), (211, 2, b"3", 76.0)],   # another satellite
    [(300, 2, b"3", 77.0)],                                              # another sensor
]


def test_find_tracks_in_order_minus_6_and_their_orbits():
    for track in reversed(TRACKS):
        for sen, sat, t, m in track:
            add(observation(sat=sat, sen=sen, minutes=m, obs_type=t))
    n = obs.ObsGetCount()
    listed = keys(*[0] * n)
    obs.ObsGetLoaded(-6, listed)

    found, start = [], 0
    while start < n:
        length = c_int32(SENTINEL)
        assert ops.FindTrack(listed, n, start, ctypes.byref(length)) == 0
        found.append(length.value)
        start += length.value
    assert found == [len(t) for t in TRACKS]

    start = 0
    for length in found:
        result = orbit_call(ops.ATrackToPosVel, listed, start, length, picked=True)
        if length < 3:
            assert result == (4,) + NOTHING + ((SENTINEL,) * 3,)
        else:
            picked = (listed[start], listed[start + length // 2], listed[start + length - 1])
            assert result == orbit_call(ops.ManyObsToPosVel, keys(*listed[start:start + length]), length,
                                        picked=True)
            assert result[4] == picked and result[0] == 0
        start += length


@pytest.mark.parametrize("size,start,code", [(3, 3, 5), (3, -1, 5), (0, 0, 5), (-2, 0, 5), (3, 0, 1)])
def test_find_track_refusals_leave_the_length(size, start, code):
    length = c_int32(SENTINEL)
    assert ops.FindTrack(keys(1, 2, 3), size, start, ctypes.byref(length)) == code
    assert length.value == SENTINEL


def test_a_track_stops_at_a_key_that_is_not_loaded():
    k = [add(observation(minutes=m)) for m in range(2)]
    length = c_int32(SENTINEL)
    assert ops.FindTrack(keys(k[0], k[1], 99), 3, 0, ctypes.byref(length)) == 1
    assert length.value == SENTINEL and "99 is not loaded" in last_error()


@pytest.mark.parametrize("start,length,code", [(-1, 3, 5), (0, 2, 4), (0, -1, 4)])
def test_a_track_refusals(start, length, code):
    k = [add(observation(minutes=m)) for m in range(3)]
    assert orbit_call(ops.ATrackToPosVel, keys(*k), start, length, picked=True) == (code,) + NOTHING + (
        (SENTINEL,) * 3,)


def test_forced_codes_still_write_the_outputs(fresh):
    o = [observation(minutes=m) for m in (0.0, 1.0, 2.0)]
    k = [add(x) for x in o]
    fresh.force_int("ThreeObsToPosVel", 7)
    assert orbit_call(ops.ThreeObsToPosVel, keys(*k)) == (7,) + three_ob(*o)


def test_null_outputs_are_skipped():
    k = [add(observation(minutes=m)) for m in (0.0, 1.0, 2.0)]
    assert ops.ThreeObsToPosVel(keys(*k), None, None, None) == 0
    assert ops.ManyObsToPosVel(keys(*k), 3, None, None, None, None) == 0
    assert ops.FindTrack(keys(*k), 3, 0, None) == 0
    assert ops.ThreeObsToPosVel(None, None, None, None) == 1


def test_orbits_come_from_the_set_the_obs_file_holds():
    o = [observation(minutes=m) for m in (0.0, 1.0, 2.0)]
    k = [add(x) for x in o]
    assert obs.ObsSetField(k[1], 20, b"123.5") == 0          # position Y of the middle observation
    code, t, pos, vel = orbit_call(ops.ThreeObsToPosVel, keys(*k))
    assert code == 0 and pos[1] == 123.5
    obs.ObsRemove(k[2])
    assert orbit_call(ops.ThreeObsToPosVel, keys(*k))[0] == 1
