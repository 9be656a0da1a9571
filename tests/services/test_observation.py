"""The observation service end to end on the stand-in library: round trips
through the observation set, codes recorded on keys, overrides and the
mended faults (its lifecycle, load list and pickling are in
test_service_lifecycles.py)."""

import os
import sys

import pytest

from korvane.data.double_data_buffer import DoubleDataBuffer128
from korvane.data.keys.observation_key import ObsKey
from korvane.data.keys.observation_key_table import ObsKeyList
from korvane.data.keys.sensor_key import SenKey
from korvane.data.obs import BaseOb
from korvane.services._observation_core import _ObsService
from geomkit.vector3 import Vector3

# The stand-in's own ctypes helpers serve as the oracle of the listing orders.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "standin"))

QUAL = "korvane.services._observation_core._ObsService."
FIELDS = ("secClass satNum senNum obsTimeDs50UTC elOrDec azOrRA range rangeRate elRate azRate rangeAccel obsType "
          "trackInd ASTAT siteTag spadocTag").split()


def values(**changes):
    """The sixteen scalar fields and pos of one observation, as a dict."""
    v = dict(secClass="U", satNum=12345, senNum=211, obsTimeDs50UTC=25000.5, elOrDec=10.25, azOrRA=-45.5,
             range=1234.5, rangeRate=-0.125, elRate=0.01, azRate=-0.02, rangeAccel=1e-07, obsType="2", trackInd=3,
             ASTAT=1, siteTag=99999, spadocTag=-7, pos=(7000.0, -1.5, 0.25))
    v.update(changes)
    return v


def record(vel=(1.0, 2.0, 3.0), ext=(), **changes):
    v = values(**changes)
    buffer = DoubleDataBuffer128()
    for i, x in enumerate(ext):
        buffer.data[i] = x
    return BaseOb(pos=Vector3(*v.pop("pos")), vel=Vector3(*vel), extArr=buffer, **v)


def card(service, **changes):
    """ObsFieldsToB3Card of the fields, characters as their codes."""
    v = values(**changes)
    args = [ord(v[n]) if n in ("secClass", "obsType") else v[n] for n in FIELDS]
    return service.ObsFieldsToB3Card(*args, Vector3(*v["pos"]))


def as_dict(ob):
    return {n: getattr(ob, n) for n in FIELDS} | {"pos": xyz(ob.pos), "vel": xyz(ob.vel)}


def xyz(v):
    return (v.x, v.y, v.z)


def keys_of(key_list):
    return [k.key for k in key_list.observation_keys]


# -- the set as a whole ----------------------------------------------------------------

def test_info_keeps_its_width(obs_service):
    info = obs_service.ObsGetInfo()
    assert len(info) == 128 and info.startswith("korvane stand-in Obs 1.0") and info.endswith(" ")


def test_tty_year_returns_none(obs_service, journal):
    journal.force_int("ObsSetTTYYear", 9)
    assert obs_service.ObsSetTTYYear(2018) is None
    assert journal.lines() == ["ObsSetTTYYear(2018)"]


def test_empty_set_lists_nothing_and_asks_only_the_count(obs_service, journal):
    for listing in (obs_service.ObsGetLoaded(-8), obs_service.ObsGetLoadedGID(3, 9)):
        assert type(listing) is ObsKeyList and listing.observation_keys == []
    assert journal.lines() == ["ObsGetCount()", "ObsGetCountGID(3)"]


def load_four(service):
    for s, n, t, e, o in [(5, 300, 25000.25, 3.0, "2"), (7, 200, 25000.5, 1.0, "3"), (5, 200, 25000.5, 2.0, "2"),
                          (7, 300, 25000.125, 9.0, "9")]:
        assert service.ObsLoadCard(card(service, satNum=s, senNum=n, obsTimeDs50UTC=t, elOrDec=e, obsType=o)) == 0


@pytest.mark.parametrize("order", [1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6, 7, -7, 8, -8, 9])
def test_sort_orders_come_back_as_the_library_wrote_them(obs_service, order):
    from obs_support import loaded
    load_four(obs_service)
    listing = obs_service.ObsGetLoaded(order)
    oracle = loaded(order)  # the stand-in itself, through ctypes
    assert keys_of(listing) == oracle and len(oracle) == 4
    assert all(k.is_loaded and not k.has_errors for k in listing.observation_keys)


def test_an_order_outside_the_table_reaches_the_library(obs_service, journal):
    load_four(obs_service)
    journal.reset()
    listing = obs_service.ObsGetLoaded(42)
    assert journal.lines()[:2] == ["ObsGetCount()", "ObsGetLoaded(42, out)"]
    assert keys_of(listing) == [0] * 4  # the stand-in writes nothing for it
    assert all(k.has_errors for k in listing.observation_keys)


def test_remove_and_remove_all(obs_service):
    a = obs_service.ObsAddFrB3Card(card(obs_service))
    b = obs_service.ObsAddFrB3Card(card(obs_service, satNum=2))
    assert obs_service.ObsGetCount() == 2
    assert obs_service.ObsRemove(a) is None and not a.has_errors
    assert keys_of(obs_service.ObsGetLoaded(-8)) == [b.key]
    assert obs_service.ObsRemoveAll() == 0 and obs_service.ObsGetCount() == 0
    assert not b.has_errors


# -- round trips on the stand-in ----------------------------------------------------------

def test_fields_to_card_to_fields(obs_service):
    b3 = card(obs_service)
    assert b3 == ("B3 U 12345 211 25000.5 10.25 -45.5 1234.5 -0.125 0.01 -0.02 1e-07 2 3 1 99999 -7 "
                  "7000 -1.5 0.25")
    parsed = obs_service.ObsB3Parse(b3)
    v = values()
    assert parsed[:17] == (0,) + tuple(v[n] for n in FIELDS)
    assert type(parsed[17]) is Vector3 and xyz(parsed[17]) == v["pos"]
    assert obs_service.ObsFieldsToObsKey(12345, 211, 25000.5) == 1635000000012345211
    key = obs_service.ObsAddFrB3Card(b3)
    assert type(key) is ObsKey and key.key == 1635000000012345211 and key.is_loaded
    assert obs_service.ObsGetB3Card(key) == b3
    assert obs_service.ObsGetField(key, 4) == "25000.5"
    assert obs_service.ObsGetField(obsKey=key, xf_Obs=1) == "U"


def test_add_read_and_update_by_record(obs_service):
    ob = record(vel=(4.0, 5.0, 6.0), ext=(1.5, -2.5))
    key = obs_service.ObsAddFrFields(ob)
    assert key is ob.observation_key and key.is_loaded and key.key == 1635000000012345211
    back = obs_service.ObsGetAllFields(key)
    assert type(back) is BaseOb and back.observation_key is key
    assert as_dict(back) == as_dict(ob)
    assert list(back.extArr.data[:3]) == [1.5, -2.5, 0.0]

    ob.elOrDec, ob.secClass, ob.obsType, ob.satNum, ob.obsTimeDs50UTC = -3.5, "S", "3", 999, 1.0
    ob.vel = Vector3(7.0, 8.0, 9.0)
    assert obs_service.ObsUpdateFrFields(ob) is None and not key.has_errors
    back = obs_service.ObsGetAllFields(key)
    assert (back.elOrDec, back.secClass, back.obsType, xyz(back.vel)) == (-3.5, "S", "3", (7.0, 8.0, 9.0))
    # satellite, sensor and time are the key's: not sent
    assert (back.satNum, back.obsTimeDs50UTC) == (12345, 25000.5)


def test_set_field(obs_service):
    key = obs_service.ObsAddFrFields(record())
    assert obs_service.ObsSetField(key, 5, "-12.5") is None
    assert obs_service.ObsGetAllFields(key).elOrDec == -12.5
    assert obs_service.ObsSetField(obsKey=key, xf_Obs=14, strValue="P") is None
    assert obs_service.ObsGetField(key, 14) == "P" and not key.has_errors


# Type 0 has no second line: the zero-filled buffer comes back whole, since
# stripping removes white space only.
@pytest.mark.parametrize("obs_type, line2", [("2", "TTY2 7000 -1.5 0.25"), ("0", "\0" * 512)])
def test_tty_cards(obs_service, obs_type, line2):
    line1 = "TTY1 U %s 12345 211 25000.5 10.25 -45.5 1234.5 -0.125 0.01 -0.02 1e-07" % obs_type
    key = obs_service.ObsAddFrFields(record(obsType=obs_type))
    assert obs_service.ObsGetTTYCard(key) == (line1, line2)
    v = values(obsType=obs_type)
    args = [ord(v[n]) if n in ("secClass", "obsType") else v[n] for n in FIELDS[:12]]
    assert obs_service.ObsFieldsToTTYCard(*args, pos=Vector3(*v["pos"])) == (line1, line2)


def test_save_and_load(obs_service, tmp_path):
    path = str(tmp_path / "obs.txt")
    keys = [obs_service.ObsAddFrB3Card(card(obs_service, satNum=n)).key for n in (3, 1, 2)]
    assert obs_service.ObsSaveFile(path, 0, 0) == 0
    assert obs_service.ObsRemoveAll() == 0
    assert obs_service.ObsLoadFile(path) == 0
    assert keys_of(obs_service.ObsGetLoaded(-8)) == keys
    assert obs_service.ObsSaveFile(obsFile=path, saveMode=1, saveForm=0) == 0
    assert open(path).read().count("B3 ") == 6
    assert obs_service.ObsLoadFile(str(tmp_path / "missing.txt")) != 0
    assert obs_service.ObsSaveFile(path, 0, 1) != 0


def test_groups(obs_service, tmp_path):
    path = str(tmp_path / "group.txt")
    with open(path, "w") as f:
        for n in (8, 9):
            f.write(card(obs_service, satNum=n) + "\n")
    obs_service.ObsAddFrB3Card(card(obs_service, satNum=1))
    assert obs_service.ObsLoadFileGID(path, 7) == 0
    assert obs_service.ObsGetCountGID(7) == 2 and obs_service.ObsGetCount() == 3
    group = obs_service.ObsGetLoadedGID(gid=7, order=-8)
    assert [k.key % 10 ** 10 // 1000 for k in group.observation_keys] == [8, 9]
    out = str(tmp_path / "saved.txt")
    assert obs_service.ObsSaveFileGID(out, 7, 0, 0) == 0
    assert open(out).read() == open(path).read()
    assert obs_service.ObsRemoveGID(7) == 0
    assert obs_service.ObsGetCountGID(7) == 0 and obs_service.ObsGetCount() == 1


@pytest.mark.parametrize("char, number", [("0", 0), ("9", 9), ("P", 10), ("V", 11), ("M", 12), ("O", 13)])
def test_observation_types(obs_service, char, number):
    assert obs_service.ObsTypeCToI(char) == number
    assert obs_service.ObsTypeIToC(number) == char


def test_type_character_keeps_its_low_eight_bits(obs_service, journal):
    assert obs_service.ObsTypeCToI("\u0150") == 10  # U+0150: low byte 0x50, "P"
    assert journal.lines() == ["ObsTypeCToI(c80)"]


def test_chars_from_the_library_are_signed(obs_service, journal):
    journal.force_int("ObsTypeIToC", 0xC8)
    with pytest.raises(ValueError):
        obs_service.ObsTypeIToC(1)
    assert obs_service.ObsTypeIToC(99) == "\0"  # the stand-in's zero character for an unknown number


def test_char_codes_cross_as_signed_bytes(obs_service, journal):
    with pytest.raises(UnicodeDecodeError):  # the card holds the byte 0xFF, which is no UTF-8
        obs_service.ObsFieldsToB3Card(-1, 1, 2, 25000.5, 0, 0, 0, 0, 0, 0, 0, 127, 0, 0, 0, 0, Vector3())
    assert journal.lines()[-1].startswith("ObsFieldsToB3Card(c-1, 1, 2, 25000.5, ")
    assert ", c127, 0, 0, 0, 0, [0 0 0], out)" in journal.lines()[-1]


def test_refused_card_still_gives_the_whole_tuple(obs_service):
    parsed = obs_service.ObsB3Parse("not a card")
    assert parsed[0] == -1 and parsed[1] == "\0" and parsed[12] == "\0"
    assert parsed[2:12] == (0, 0) + (0.0,) * 8 and xyz(parsed[17]) == (0.0, 0.0, 0.0)


def test_stripping_removes_white_space_only(obs_service, journal):
    """The stand-in pads with blanks; a zero byte after the text would stay."""
    key = obs_service.ObsAddFrB3Card(card(obs_service))
    text = obs_service.ObsGetField(key, 2)
    assert text == "12345"
    assert "\0abc \0".strip() == "\0abc \0"  # what str.strip() keeps


# -- codes recorded on keys -------------------------------------------------------------

def error_messages(key):
    return [(e.error_value, e.message.rstrip("\0")) for e in key.errors]


BY_KEY = [
    ("ObsRemove", lambda s, k: s.ObsRemove(k), None),
    ("ObsGetAllFields", lambda s, k: s.ObsGetAllFields(k), BaseOb),
    ("ObsGetField", lambda s, k: s.ObsGetField(k, 2), str),
    ("ObsSetField", lambda s, k: s.ObsSetField(k, 5, "1.5"), None),
    ("ObsGetB3Card", lambda s, k: s.ObsGetB3Card(k), str),
    ("ObsGetTTYCard", lambda s, k: s.ObsGetTTYCard(k), tuple),
]


@pytest.mark.parametrize("name, call, kind", BY_KEY, ids=[c[0] for c in BY_KEY])
def test_a_non_zero_code_is_recorded_on_the_key(obs_service, journal, name, call, kind):
    key = obs_service.ObsAddFrFields(record())
    journal.force_int(name, 6)
    journal.set_last_error("forced failure")
    result = call(obs_service, key)
    assert result is None if kind is None else type(result) is kind
    assert key.has_errors and error_messages(key) == [(6, "forced failure")]
    if name != "ObsRemove":  # the observation is still there
        call(obs_service, key)  # code 0 now: nothing more recorded
        assert len(key.errors) == 1


def test_update_records_its_code_through_the_record_attribute(obs_service, journal):
    class Answering(BaseOb):
        answered = []

        @property
        def observation_key(self):
            return self

        def add_error(self, code):
            self.answered.append(code)

    mine = Answering(observation_key=ObsKey())
    journal.force_int("ObsUpdateFrFields", 4)
    assert obs_service.ObsUpdateFrFields(mine) is None
    assert Answering.answered == [4]


def test_unknown_key_records_the_library_message(obs_service):
    key = obs_service.ObsAddFrFields(record())
    obs_service.ObsRemove(key)
    back = obs_service.ObsGetAllFields(key)
    assert back.satNum == 0 and back.secClass == "\0" and back.observation_key is key
    assert [e.error_value for e in key.errors] == [1]
    assert "not loaded" in key.errors[0].message


@pytest.mark.parametrize("forced", [0, -1])
def test_refused_adds_give_keys_with_errors(obs_service, journal, forced):
    b3 = card(obs_service)
    journal.force_int("ObsAddFrB3Card", forced)
    key = obs_service.ObsAddFrB3Card(b3)
    assert (key.key, key.is_loaded, len(key.errors)) == (forced, False, 1)
    ob = record(satNum=2)
    journal.force_int("ObsAddFrFields", forced)
    assert obs_service.ObsAddFrFields(ob) is ob.observation_key
    assert (ob.observation_key.key, len(ob.observation_key.errors)) == (forced, 1)


def test_listed_keys_of_zero_or_below_carry_errors(obs_service, journal):
    obs_service.ObsAddFrB3Card(card(obs_service))
    journal.force_int("ObsGetCount", 2)  # one more than the stand-in writes: the second stays 0
    listing = obs_service.ObsGetLoaded(-8)
    k0, k1 = listing.observation_keys
    assert k0.is_loaded and not k0.has_errors
    assert k1.key == 0 and k1.has_errors and not k1.is_loaded


def test_negative_count_fails_before_listing(obs_service, journal):
    journal.force_int("ObsGetCountGID", -1)
    with pytest.raises(ValueError, match=r"^Invalid shape in axis 0: -1\.$"):
        obs_service.ObsGetLoadedGID(1, 9)
    assert journal.lines() == ["ObsGetCountGID(1)"]


# -- overrides ---------------------------------------------------------------------------

class Counting(_ObsService):
    def ObsGetCount(self):
        return 100

    def ObsGetCountGID(self, gid):
        return 100


def test_listing_counts_come_from_the_library(registry, journal):
    service = Counting()
    service.ObsAddFrB3Card(card(service))
    assert len(service.ObsGetLoaded(-8).observation_keys) == 1
    assert len(service.ObsGetLoadedGID(0, -8).observation_keys) == 1


class Overrides(_ObsService):
    result = None

    def ObsAddFrB3Card(self, card): return self.result
    def ObsGetAllFields(self, obsKey): return self.result
    def ObsGetLoaded(self, order): return self.result
    def ObsGetField(self, obsKey, xf_Obs): return self.result
    def ObsFieldsToObsKey(self, satNum, senNum, obsTimeDs50UTC): return self.result
    def ObsGetCount(self): return self.result
    def ObsGetTTYCard(self, obsKey): return self.result


OVERRIDE_CASES = [
    ("ObsAddFrB3Card", ("c",), 5, TypeError("Cannot convert int to korvane.data.keys.observation_key.ObsKey")),
    ("ObsAddFrB3Card", ("c",), None, None),
    ("ObsGetAllFields", (None,), "x", TypeError("Cannot convert str to korvane.data.obs.BaseOb")),
    ("ObsGetLoaded", (1,), ObsKey(), TypeError("Cannot convert korvane.data.keys.observation_key.ObsKey to "
                                               "korvane.data.keys.observation_key_table.ObsKeyList")),
    ("ObsGetField", (None, 1), 5, TypeError("Expected str, got int")),
    ("ObsGetField", (None, 1), "text", "text"),
    ("ObsFieldsToObsKey", (1, 2, 3.0), "x", TypeError("an integer is required")),
    ("ObsFieldsToObsKey", (1, 2, 3.0), 7.9, 7),
    ("ObsGetCount", (), "x", TypeError("an integer is required")),
    ("ObsGetTTYCard", (None,), 5, 5),
]


@pytest.mark.parametrize("name, args, answer, expected", OVERRIDE_CASES)
def test_override_results_are_taken_by_kind(registry, override_result, name, args, answer, expected):
    service = Overrides()
    service.result = answer
    override_result(service, name, args, answer, expected)


def test_a_key_subclass_override_of_add_error_runs(obs_service, journal):
    class Noting(ObsKey):
        def add_error(self, error_value):
            self.noted = error_value

    key = Noting()
    journal.force_int("ObsRemove", 3)
    obs_service.ObsRemove(key)
    assert key.noted == 3 and not key.has_errors


# -- mended faults ----------------------------------------------------------------------

RAISING = [
    ("ObsLoadFile", (None,), TypeError), ("ObsLoadFile", ("caf\u00e9",), UnicodeEncodeError),
    ("ObsSaveFile", (None, 0, 0), TypeError), ("ObsLoadCard", ("\u00e9",), UnicodeEncodeError),
    ("ObsLoadFileGID", (None, 1), TypeError), ("ObsSaveFileGID", ("\u00e9", 1, 0, 0), UnicodeEncodeError),
    ("ObsTypeCToI", ("",), ValueError), ("ObsTypeCToI", ("ab",), ValueError), ("ObsTypeCToI", (None,), TypeError),
    ("ObsAddFrB3Card", ("\u00e9",), UnicodeEncodeError), ("ObsB3Parse", (None,), TypeError),
    ("ObsSetField", (ObsKey(), 5, "\u00e9"), UnicodeEncodeError),
    ("ObsRemove", (None,), AttributeError), ("ObsGetField", (None, 1), AttributeError),
    ("ObsGetAllFields", (None,), AttributeError), ("ObsGetTTYCard", (None,), AttributeError),
]


@pytest.mark.parametrize("name, args, error", RAISING)
def test_failures_inside_an_operation_are_raised(obs_service, raised_inside, name, args, error):
    raised_inside(error, QUAL + name, getattr(obs_service, name), *args)


def test_type_character_messages(obs_service):
    with pytest.raises(ValueError) as e:
        obs_service.ObsTypeCToI("ab")
    assert str(e.value) == "only single character unicode strings can be converted to Py_UCS4, got length 2"
    with pytest.raises(TypeError) as e:
        obs_service.ObsTypeCToI(None)
    assert str(e.value) == "ord() expected string of length 1, but NoneType found"


@pytest.mark.parametrize("width", [511, 512, 5000])
def test_long_texts_reach_the_library_whole(obs_service, journal, width):
    text = "x" * width
    assert obs_service.ObsLoadCard(text) != 0
    assert journal.lines() == ['ObsLoadCard("%s")' % text]


@pytest.mark.parametrize("field, bad, message", [
    ("observation_key", None, "Argument 'observation_key' must not be None"),
    ("pos", None, "Argument 'pos' must not be None"),
    ("vel", Vector3, None),
    ("extArr", 5, "Argument 'extArr' has incorrect type (expected korvane.data.double_data_buffer."
                  "DoubleDataBuffer128, got int)"),
])
def test_records_refuse_other_objects_in_their_class_fields(field, bad, message):
    with pytest.raises(TypeError) as e:
        BaseOb(**{field: bad})
    if message:
        assert str(e.value) == message
    ob = record()
    with pytest.raises(TypeError, match="^Cannot convert"):
        setattr(ob, field, bad)


def test_fields_are_checked_before_their_storage_is_used(obs_service, journal):
    empty = BaseOb.__new__(BaseOb)  # never constructed: its object fields are None
    empty.secClass = empty.obsType = "U"
    for call in (obs_service.ObsAddFrFields, obs_service.ObsUpdateFrFields):
        with pytest.raises(TypeError, match=r"^Argument '(observation_key|extArr)' must not be None$"):
            call(empty)
    assert journal.lines() == []


@pytest.mark.parametrize("field, value, error, message", [
    ("secClass", "UU", ValueError, "only single character unicode strings can be converted to Py_UCS4, got length 2"),
    ("obsType", b"ab", TypeError, "ord() expected a character, but string of length 2 found"),
    ("secClass", 5, TypeError, "ord() expected string of length 1, but int found"),
])
def test_record_characters_as_ord_takes_them(obs_service, journal, field, value, error, message):
    ob = record()
    setattr(ob, field, value)
    with pytest.raises(error) as e:
        obs_service.ObsAddFrFields(ob)
    assert str(e.value) == message and journal.lines() == []


def test_record_characters_from_bytes_and_above_255(obs_service, journal):
    ob = record(secClass=b"S", obsType="\u0132")  # 0x132: low byte 0x32, "2"
    key = obs_service.ObsAddFrFields(ob)
    assert key.is_loaded
    assert journal.lines()[-1].startswith("ObsAddFrFields(c83, 12345, 211, ")
    assert ", c50, 3, 1, 99999, -7, [7000 -1.5 0.25], [1 2 3], [0 0 0 ... 0])" in journal.lines()[-1]
