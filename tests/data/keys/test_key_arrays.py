"""The observation key arrays: int64 elements inside the object behind
properties and to_ptr, and pickling with the field-name checksum."""

import copy
import ctypes
import hashlib
import math
import pickle

import pytest

import korvane.data.keys.observation_key_pair as pair_module
from korvane.data.keys.observation_key_pair import ThreeObsKeyArray, TwoObsKeyArray
from record_support import HEADER, WORD, slot

NAMES = ["observation1", "observation2", "observation3"]
ARRAYS = [(TwoObsKeyArray, 2), (ThreeObsKeyArray, 3)]
IDS = ["Two", "Three"]
CHECKSUM = 0x6E550BB


class Sub(ThreeObsKeyArray):
    pass


def values(a):
    return [getattr(a, n) for n in NAMES[:3 if isinstance(a, ThreeObsKeyArray) else 2]]


def address(a):
    return slot(type(a), 0, ctypes.c_void_p)(a)


@pytest.mark.parametrize("cls, n", ARRAYS, ids=IDS)
def test_new_array_is_zero_whatever_the_arguments(cls, n):
    for a in (cls(), cls(1, 2, 3), cls(x=1)):
        assert values(a) == [0] * n
    assert cls.__basicsize__ == HEADER + WORD + 8 * n


@pytest.mark.parametrize("cls, n", ARRAYS, ids=IDS)
@pytest.mark.parametrize("value, stored", [
    (2 ** 63 - 1, 2 ** 63 - 1), (-2 ** 63, -2 ** 63), (7.9, 7), (-7.9, -7), (True, 1),
    (2 ** 63, OverflowError), (-2 ** 63 - 1, OverflowError), (math.inf, OverflowError),
    ("7", TypeError), (None, TypeError), ([], TypeError),
])
def test_writes(cls, n, value, stored):
    a = cls()
    for name in NAMES[:n]:
        setattr(a, name, 5)
        if isinstance(stored, type):
            with pytest.raises(stored):
                setattr(a, name, value)
            assert getattr(a, name) == 5
        else:
            setattr(a, name, value)
            assert getattr(a, name) == stored and type(getattr(a, name)) is int


@pytest.mark.parametrize("cls, n", ARRAYS, ids=IDS)
def test_delete_refused(cls, n):
    a = cls()
    for name in NAMES[:n]:
        setattr(a, name, 4)
        with pytest.raises(NotImplementedError) as e:
            delattr(a, name)
        assert str(e.value) == "__del__"
        assert getattr(a, name) == 4


@pytest.mark.parametrize("cls, n", ARRAYS, ids=IDS)
def test_to_ptr_gives_the_elements_in_index_order(cls, n):
    a = cls()
    at = address(a)
    assert at == id(a) + HEADER + WORD and at == address(a)
    keys = (ctypes.c_int64 * n).from_address(at)
    keys[:] = [1001 + i for i in range(n)]
    assert values(a) == [1001 + i for i in range(n)]
    setattr(a, NAMES[n - 1], -9)
    assert keys[n - 1] == -9


def test_checksum_is_that_of_the_field_name():
    assert int(hashlib.md5(b"_observation_key_pair").hexdigest()[:7], 16) == CHECKSUM


@pytest.mark.parametrize("cls, n", ARRAYS, ids=IDS)
def test_reduce_and_round_trips(cls, n):
    a = cls()
    for i, v in enumerate([2 ** 62, -1, 77][:n]):
        setattr(a, NAMES[i], v)
    restore, args = a.__reduce__()
    assert restore is getattr(pair_module, "_restore_" + cls.__name__)
    assert args == (cls, CHECKSUM, ([2 ** 62, -1, 77][:n],))
    for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
        b = pickle.loads(pickle.dumps(a, protocol))
        assert type(b) is cls and values(b) == values(a)
    assert values(copy.copy(a)) == values(a)


def test_subclass_round_trip_keeps_its_dictionary():
    a = Sub()
    a.observation3 = 3
    a.note = "kept"
    restore, args, state = a.__reduce__()
    assert args == (Sub, CHECKSUM, None)
    assert state == ([0, 0, 3], {"note": "kept"})
    b = pickle.loads(pickle.dumps(a))
    assert type(b) is Sub and b.note == "kept" and values(b) == [0, 0, 3]


@pytest.mark.parametrize("cls, state, error, message", [
    (TwoObsKeyArray, ([1, 2, 3],), IndexError, "too many values found during array assignment, expected 2"),
    (ThreeObsKeyArray, ([1, 2],), IndexError, "not enough values found during array assignment, expected 3, got 2"),
    (ThreeObsKeyArray, ((x for x in [1, 2]),), IndexError,
     "not enough values found during array assignment, expected 3, got 2"),
    (TwoObsKeyArray, ((x for x in [1, 2, 3]),), IndexError,
     "too many values found during array assignment, expected 2"),
    (TwoObsKeyArray, ([1, "x"],), TypeError, "an integer is required"),
    (TwoObsKeyArray, ([1, 2 ** 64],), OverflowError, None),
    (TwoObsKeyArray, ([1, 2],), None, None),
    (TwoObsKeyArray, [[1, 2]], TypeError, "Expected tuple, got list"),
    (TwoObsKeyArray, (), IndexError, None),
    (TwoObsKeyArray, (None,), TypeError, None),
])
def test_restore_errors_change_nothing(cls, state, error, message):
    a = cls()
    a.observation1, a.observation2 = 8, 9
    restore = getattr(pair_module, "_restore_" + cls.__name__)
    if error is None:
        assert values(restore(cls, CHECKSUM, state))[:2] == [1, 2]
        return
    with pytest.raises(error) as e:
        a.__setstate__(state)
    if message:
        assert str(e.value) == message
    assert values(a)[:2] == [8, 9]
    with pytest.raises(error):
        restore(cls, CHECKSUM, state)


def test_restore_refuses_another_checksum():
    with pytest.raises(pickle.PickleError) as e:
        pair_module._restore_TwoObsKeyArray(TwoObsKeyArray, 123, ([1, 2],))
    assert str(e.value) == f"Incompatible checksums (123 vs 0x{CHECKSUM:x} = (_observation_key_pair))"


@pytest.mark.parametrize("cls, n", ARRAYS, ids=IDS)
def test_documentation(cls, n):
    words = {2: "two", 3: "three"}[n]
    lines = cls.__doc__.splitlines()
    assert lines[0] == f"Array of {words} observation keys"
    assert lines[2].split(" | ") == ["Array Index", "Element Name ", "Units"]
    rows = [[c.strip() for c in line.split("|")] for line in lines[4:4 + n]]
    assert rows == [[str(i), f"Observation {i + 1}", "identifier"] for i in range(n)]
    used = lines[lines.index("Used in:") + 1:]
    assert [u.strip() for u in used] == (["ObsOpsService"] if n == 2 else ["ObsOpsService", "RotasService"])
    ordinal = ["first", "second", "third"]
    for i in range(n):
        assert getattr(cls, NAMES[i]).__doc__ == f"The {ordinal[i]} observation ObsKey Identifier as an int64"
    assert not hasattr(cls, "to_ptr")
