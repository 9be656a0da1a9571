"""The observation-operations service end to end on the stand-in library: the
IOMOD parameters (all, by field, as the IP card, through a file), initial
orbits and tracks from observations loaded through the observation service,
the limits kept on the key lists, overrides and the mended faults."""

import pytest

from geomkit.vector3 import Vector3
from korvane.data.double_data_buffer import DoubleDataBuffer128
from korvane.data.keys.observation_key_pair import ThreeObsKeyArray, TwoObsKeyArray
from korvane.data.keys.observation_key_table import ObsKeyList
from korvane.services._observation_ops_core import _ObsOpsService
from korvane.services.observation_front import ObsService

QUAL = "korvane.services._observation_ops_core._ObsOpsService."
MINUTE = 1.0 / 1440.0


def xyz(v):
    return (v.x, v.y, v.z)


def add(sat, sen, time, pos, obs_type="2"):
    """Loads one observation through the observation service; its key value."""
    card = "B3 U %d %d %r 10.0 0 0 0 0 0 0 %s 3 0 0 0 %r %r %r" % (sat, sen, time, obs_type, *pos)
    key = ObsService().ObsAddFrB3Card(card)
    assert key.is_loaded, card
    return key.key


def key_list(values):
    """An ObsKeyList holding `values`: the loaded keys, listed in the order read."""
    keys = ObsService().ObsGetLoaded(-8)
    assert [k.key for k in keys.observation_keys] == values
    return keys


def three(*values):
    arr = ThreeObsKeyArray()
    arr.observation1, arr.observation2, arr.observation3 = values
    return arr


def two(*values):
    arr = TwoObsKeyArray()
    arr.observation1, arr.observation2 = values
    return arr


def velocity(r_from, r_to, days):
    return tuple((b - a) / (days * 86400.0) for a, b in zip(r_from, r_to))


# -- the IOMOD parameters --------------------------------------------------------------------

@pytest.mark.parametrize("name, stored", [("98067A", "98067A\0\0"), ("ABCDEFGH", "ABCDEFGH"),
                                          ("ABCDEFGHIJ", "ABCDEFGH"), ("", "\0" * 8)])
def test_set_and_get_all(obsops_service, journal, name, stored):
    ext = DoubleDataBuffer128()
    for k in range(128):
        ext.data[k] = k + 0.5
    assert obsops_service.IomodSetIpAll(1, 0, 2 ** 31 - 1, -6, name, 1, -2 ** 31, ext) is None
    # the name reaches the library whole and terminated
    assert journal.lines() == ['IomodSetIpAll(1, 0, 2147483647, -6, "%s", 1, -2147483648, [0.5 1.5 2.5 ... 127.5])'
                               % name]
    first, second = obsops_service.IomodGetIpAll(), obsops_service.IomodGetIpAll()
    assert first[:7] == (1, 0, 2 ** 31 - 1, -6, stored, 1, -2 ** 31)
    assert type(first[7]) is DoubleDataBuffer128 and list(first[7].data) == list(ext.data)
    assert first[7] is not ext and second[7] is not first[7]  # a new buffer each call


def test_set_all_by_keyword_and_fields_read_back(obsops_service):
    obsops_service.IomodSetIpAll(printIOHG=1, useFirst3Obs=1, satNum=25544, sortOrder=3, satName="98067A",
                                 runDC=0, runRotas=1, extArr=DoubleDataBuffer128())
    fields = [obsops_service.IomodGetIpField(xf) for xf in range(1, 8)]
    assert all(len(f) == 512 for f in fields)
    assert [f.rstrip("\0") for f in fields] == ["1", "1", "25544", "3", "98067A", "0", "1"]


@pytest.mark.parametrize("xf, value, read", [(1, "1", "1"), (3, " 42 ", "42"), (4, "-6", "-6"), (5, "SAT-1", "SAT-1"),
                                             (7, "x", "0"), (2, "", "0")])
def test_set_field(obsops_service, journal, xf, value, read):
    assert obsops_service.IomodSetIpField(xf_IP=xf, valueStr=value) is None
    assert journal.lines() == ['IomodSetIpField(%d, "%s")' % (xf, value)]
    assert obsops_service.IomodGetIpField(xf) == read + "\0" * (512 - len(read))


def test_text_results_keep_their_widths(obsops_service):
    obsops_service.IomodSetIpAll(1, 0, 7, 2, "AB", 0, 1, DoubleDataBuffer128())
    card = obsops_service.IomodGetIpCard()
    assert len(card) == 512 and card.rstrip(" ") == "IP 1 0 7 2 2:AB 0 1"
    info = obsops_service.ObsOpsGetInfo()
    assert len(info) == 128 and info.startswith("korvane stand-in ObsOps 1.0")
    assert obsops_service.IomodGetIpField(99) == "\0" * 512  # a number the library does not know: left alone


def test_save_and_load_file(obsops_service, tmp_path):
    path = str(tmp_path / "iomod.txt")
    saved = (1, 1, 25544, -6, "98067A\0\0", 1, 0)
    obsops_service.IomodSetIpAll(*saved[:4], "98067A", *saved[5:], DoubleDataBuffer128())
    assert obsops_service.IomodSaveFile(path, 0, 0) == 0
    obsops_service.IomodSetIpAll(0, 0, 1, 1, "OTHER", 0, 0, DoubleDataBuffer128())
    assert obsops_service.IomodSaveFile(iomodFile=path, saveMode=1, saveForm=0) == 0
    assert open(path).read().count("IP ") == 2
    assert obsops_service.IomodLoadFile(path) == 0
    assert obsops_service.IomodGetIpAll()[:7] == (0, 0, 1, 1, "OTHER\0\0\0", 0, 0)  # the last line wins
    assert obsops_service.IomodSaveFile(path, 0, 0) == 0  # 0 creates it anew
    obsops_service.IomodSetIpAll(*saved[:4], "98067A", *saved[5:], DoubleDataBuffer128())
    assert obsops_service.IomodSaveFile(path, 0, 0) == 0
    obsops_service.ObsOpsInit(0)
    assert obsops_service.IomodLoadFile(path) == 0
    assert obsops_service.IomodGetIpAll()[:7] == saved


@pytest.mark.parametrize("call, code", [
    (lambda s, d: s.IomodSaveFile(str(d / "f.txt"), 0, 1), 2),
    (lambda s, d: s.IomodSaveFile(str(d / "missing" / "f.txt"), 0, 0), 1),
    (lambda s, d: s.IomodLoadFile(str(d / "missing.txt")), 1),
])
def test_file_codes_are_returned(obsops_service, tmp_path, call, code):
    assert call(obsops_service, tmp_path) == code


@pytest.mark.parametrize("width", [511, 512, 5000])
def test_long_texts_reach_the_library_whole(obsops_service, journal, width):
    """A field value of any length goes whole; a file name up to the 512
    characters the library reads (a longer one is refused, see
    test_text_arguments.py)."""
    text = "x" * width
    obsops_service.IomodSetIpField(4, text)
    if width <= 512:
        assert obsops_service.IomodLoadFile(text) == 1
    assert journal.lines() == ['IomodSetIpField(4, "%s")' % text] + ['IomodLoadFile("%s")' % text] * (width <= 512)


# -- the limits kept on key lists ---------------------------------------------------------------

REFUSED = [
    (lambda s, k: s.ManyObsToPosVel(k, -1), "arrSize is -1; it must lie in 0..4, the number of keys the list holds"),
    (lambda s, k: s.ManyObsToPosVel(k, 5), "arrSize is 5; it must lie in 0..4, the number of keys the list holds"),
    (lambda s, k: s.FindTrack(k, 5, 0), "arrSize is 5; it must lie in 0..4, the number of keys the list holds"),
    (lambda s, k: s.FindTrack(k, -1, 0), "arrSize is -1; it must lie in 0..4, the number of keys the list holds"),
    (lambda s, k: s.FindTrack(k, 4, 4),
     "startIdx is 4; it must be at least 0 and below arrSize, 4 (the list holds 4 keys)"),
    (lambda s, k: s.FindTrack(k, 2, -1),
     "startIdx is -1; it must be at least 0 and below arrSize, 2 (the list holds 4 keys)"),
    (lambda s, k: s.FindTrack(k, 0, 0),
     "startIdx is 0; it must be at least 0 and below arrSize, 0 (the list holds 4 keys)"),
    (lambda s, k: s.ATrackToPosVel(k, -1, 1), "trackStartIdx is -1; it must be at least 0 (the list holds 4 keys)"),
    (lambda s, k: s.ATrackToPosVel(k, 0, -1), "trackLength is -1; it must be at least 0 (the list holds 4 keys)"),
    (lambda s, k: s.ATrackToPosVel(k, 2, 3),
     "trackStartIdx + trackLength is 5; it must be at most 4, the number of keys the list holds"),
    (lambda s, k: s.ATrackToPosVel(k, 2 ** 31 - 1, 2 ** 31 - 1),  # summed without overflow
     "trackStartIdx + trackLength is 4294967294; it must be at most 4, the number of keys the list holds"),
]


@pytest.mark.parametrize("call, message", REFUSED)
def test_numbers_outside_the_list_are_refused(obsops_service, journal, call, message):
    with pytest.raises(IndexError) as e:
        call(obsops_service, ObsKeyList(4))
    assert str(e.value) == message
    assert journal.lines() == []
    # a list without storage is refused first
    with pytest.raises(AttributeError, match="^Memoryview is not initialized$"):
        call(obsops_service, ObsKeyList(0))
    assert journal.lines() == []


@pytest.mark.parametrize("call, line", [
    (lambda s, k: s.ManyObsToPosVel(k, 0), "ManyObsToPosVel([], 0, out, out, out, out)"),
    (lambda s, k: s.ManyObsToPosVel(k, 4), "ManyObsToPosVel([0 0 0 0], 4, out, out, out, out)"),
    (lambda s, k: s.FindTrack(k, 4, 3), "FindTrack([0 0 0 0], 4, 3, out)"),
    (lambda s, k: s.FindTrack(k, 1, 0), "FindTrack([0], 1, 0, out)"),
    (lambda s, k: s.ATrackToPosVel(k, 4, 0), "ATrackToPosVel([], 4, 0, out, out, out, out)"),
    (lambda s, k: s.ATrackToPosVel(k, 0, 4), "ATrackToPosVel([0 0 0 0], 0, 4, out, out, out, out)"),
])
def test_numbers_at_the_limits_reach_the_library(obsops_service, journal, call, line):
    call(obsops_service, ObsKeyList(4))
    assert journal.lines() == [line]


def test_many_passes_its_count_not_the_lists(obsops_service, journal):
    keys = [add(100, 211, 25000.0 + i * MINUTE, (7000.0 + i, 0.0, 0.0)) for i in range(10)]
    listing = key_list(keys)
    journal.reset()
    code, time, pos, vel, used = obsops_service.ManyObsToPosVel(listing, 3)
    assert journal.lines() == ["ManyObsToPosVel([%d %d %d], 3, out, out, out, out)" % tuple(keys[:3])]
    assert (code, time, xyz(pos)) == (0, 25000.0 + MINUTE, (7001.0, 0.0, 0.0))
    assert [used.observation1, used.observation2, used.observation3] == keys[:3]


# -- initial orbits -----------------------------------------------------------------------------

R1, R2, R3 = (7000.0, -1.5, 0.25), (6990.0, 300.0, 10.0), (6950.0, 600.0, 20.5)
T1, T2, T3 = 25000.5, 25000.5 + 5 * MINUTE, 25000.5 + 12 * MINUTE


@pytest.fixture
def three_obs(obsops_service):
    return [add(100, 211, t, r) for t, r in ((T1, R1), (T2, R2), (T3, R3))]


def test_three_observations_in_any_order(obsops_service, three_obs):
    k1, k2, k3 = three_obs
    code, time, pos, vel = obsops_service.ThreeObsToPosVel(three(k3, k1, k2))
    assert (code, time, xyz(pos)) == (0, T2, R2)
    assert xyz(vel) == pytest.approx(velocity(R1, R3, T3 - T1), rel=1e-12)


def test_two_observations(obsops_service, three_obs):
    k1, _, k3 = three_obs
    code, time, pos, vel = obsops_service.TwoObsToPosVel(two(k3, k1))
    assert (code, time, xyz(pos)) == (0, T1, R1)
    assert xyz(vel) == pytest.approx(velocity(R1, R3, T3 - T1), rel=1e-12)


@pytest.mark.parametrize("use_first_3, picked", [(1, [0, 1, 2]), (0, [0, 3, 6])])
def test_many_picks_by_the_iomod_flag(obsops_service, use_first_3, picked):
    keys = [add(100, 211, 25000.0 + i * MINUTE, (7000.0 + i, float(i * i), 0.0)) for i in range(7)]
    obsops_service.IomodSetIpField(2, str(use_first_3))
    code, time, pos, vel, used = obsops_service.ManyObsToPosVel(obsKeyArr=key_list(keys), arrSize=7)
    a, b, c = picked
    assert [used.observation1, used.observation2, used.observation3] == [keys[a], keys[b], keys[c]]
    assert (code, time, xyz(pos)) == (0, 25000.0 + b * MINUTE, (7000.0 + b, float(b * b), 0.0))


@pytest.mark.parametrize("make, code", [
    (lambda k: ("ThreeObsToPosVel", three(k[0], k[1], 42)), 1),      # a key not loaded
    (lambda k: ("TwoObsToPosVel", two(k[0], k[3])), 2),             # a type Two-Ob does not take
    (lambda k: ("ThreeObsToPosVel", three(k[0], k[4], k[1])), 3),   # two observations at one time
    (lambda k: ("ManyObsToPosVel", key_list(k)), 4),               # fewer than three (arrSize 2)
])
def test_failures_come_back_as_codes_with_the_starting_outputs(obsops_service, journal, make, code):
    keys = [add(100, 211, T1, R1), add(100, 211, T2, R2), add(100, 211, T3, R3), add(100, 211, T3 + 1, R1, "9"),
            add(100, 300, T1, R3)]
    name, arg = make(keys)
    method = getattr(obsops_service, name)
    result = method(arg, 2) if name == "ManyObsToPosVel" else method(arg)
    assert result[0] == code and result[1] == 0.0
    assert xyz(result[2]) == xyz(result[3]) == (0.0, 0.0, 0.0)
    assert journal.last_error().startswith(name + ": ")


@pytest.mark.parametrize("name, args, size", [
    ("ThreeObsToPosVel", lambda k: (three(*k),), 4), ("TwoObsToPosVel", lambda k: (two(*k[:2]),), 4),
    ("ManyObsToPosVel", lambda k: (key_list(k), 3), 5), ("ATrackToPosVel", lambda k: (key_list(k), 0, 3), 5),
    ("FindTrack", lambda k: (key_list(k), 3, 0), 2),
])
def test_a_forced_code_still_gives_every_output(obsops_service, three_obs, journal, name, args, size):
    journal.force_int(name, 7)
    result = getattr(obsops_service, name)(*args(three_obs))
    assert len(result) == size and result[0] == 7
    if size == 2:
        assert result == (7, 3)
    else:
        assert result[1] != 0.0 and xyz(result[2]) != (0.0, 0.0, 0.0)


def test_outputs_are_new_on_every_call(obsops_service, three_obs):
    arr = three(*three_obs)
    first, second = obsops_service.ThreeObsToPosVel(arr), obsops_service.ThreeObsToPosVel(arr)
    assert first[2] is not second[2] and first[3] is not second[3] and first[2] is not first[3]
    assert type(first[2]) is Vector3 and xyz(first[2]) == xyz(second[2])
    assert (arr.observation1, arr.observation2, arr.observation3) == tuple(three_obs)  # only read
    keys = key_list(three_obs)
    a, b = obsops_service.ATrackToPosVel(keys, 0, 3), obsops_service.ManyObsToPosVel(keys, 3)
    assert type(a[4]) is ThreeObsKeyArray and a[4] is not b[4]
    found = obsops_service.FindTrack(keys, 3, 0)
    assert found == (0, 3) and all(type(v) is int for v in found)


# -- tracks in a list in order -6 ----------------------------------------------------------------

def test_tracks_of_a_sorted_list(obsops_service):
    """Sensor, satellite and type split the list, and so does a gap of more
    than 30 minutes; each track of three or more gives an orbit."""
    start = 25000.25
    plan = {  # track: (satellite, sensor, type, minutes after start)
        "A": (100, 211, "2", [0, 10, 20]),
        "B": (100, 211, "2", [120, 130, 150, 180]),
        "C": (100, 300, "2", [5]),
        "D": (200, 211, "3", [0, 25]),
    }
    obs = {}
    for name, (sat, sen, kind, minutes) in plan.items():
        for m in reversed(minutes):  # loaded out of order
            r = (7000.0 + m, 2.0 * m, -1.0)
            obs[add(sat, sen, start + m * MINUTE, r, kind)] = (name, start + m * MINUTE, r)
    listing = ObsService().ObsGetLoaded(-6)
    n = len(listing.observation_keys)
    tracks, i = [], 0
    while i < n:
        code, length = obsops_service.FindTrack(listing, n, i)
        assert code == 0
        code, time, pos, vel, used = obsops_service.ATrackToPosVel(listing, i, length)
        members = [k.key for k in listing.observation_keys[i:i + length]]
        tracks.append(("".join(sorted({obs[k][0] for k in members})), length, code))
        if length >= 3:
            picked = [members[0], members[length // 2], members[-1]]
            assert [used.observation1, used.observation2, used.observation3] == picked
            (_, t1, r1), (_, t2, r2), (_, t3, r3) = (obs[k] for k in picked)
            assert (time, xyz(pos)) == (t2, r2)
            assert xyz(vel) == pytest.approx(velocity(r1, r3, t3 - t1), rel=1e-12)
        i += length
    assert tracks == [("A", 3, 0), ("B", 4, 0), ("D", 2, 4), ("C", 1, 4)]


# -- overrides and the mended faults ---------------------------------------------------------------

class Overrides(_ObsOpsService):
    result = None

    def ObsOpsGetInfo(self): return self.result
    def IomodLoadFile(self, iomodInputFile): return self.result
    def IomodGetIpAll(self): return self.result
    def FindTrack(self, obsKeyArr, arrSize, startIdx): return self.result


@pytest.mark.parametrize("name, args, answer, expected", [
    ("ObsOpsGetInfo", (), 5, TypeError("Expected str, got int")),
    ("ObsOpsGetInfo", (), None, None),
    ("IomodLoadFile", ("f",), "x", TypeError("an integer is required")),
    ("IomodLoadFile", ("f",), 7.9, 7),
    ("IomodGetIpAll", (), 5, 5),
    ("FindTrack", (ObsKeyList(0), 9, 9), "any", "any"),
])
def test_override_results_are_taken_by_kind(registry, override_result, name, args, answer, expected):
    service = Overrides()
    service.result = answer
    override_result(service, name, args, answer, expected)


RAISING = [
    ("IomodLoadFile", (None,), TypeError), ("IomodLoadFile", ("caf\u00e9",), UnicodeEncodeError),
    ("IomodSaveFile", (None, 0, 0), TypeError), ("IomodSaveFile", ("\u00e9", 0, 0), UnicodeEncodeError),
    ("IomodSetIpAll", (0, 0, 0, 0, None, 0, 0, DoubleDataBuffer128()), TypeError),
    ("IomodSetIpAll", (0, 0, 0, 0, "\u00e9", 0, 0, DoubleDataBuffer128()), UnicodeEncodeError),
    ("IomodSetIpField", (5, None), TypeError), ("IomodSetIpField", (5, "\u00e9"), UnicodeEncodeError),
]


@pytest.mark.parametrize("name, args, error", RAISING)
def test_failures_inside_an_operation_are_raised(obsops_service, raised_inside, name, args, error):
    raised_inside(error, QUAL + name, getattr(obsops_service, name), *args)
