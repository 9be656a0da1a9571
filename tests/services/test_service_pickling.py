"""Reduce forms and the checksum refusal of the implementation services."""

import hashlib
import pickle

import pytest

from korvane.services._earth_model_core import _EnvConstService
from korvane.services._lookangle_core import _LamodService
from korvane.services._observation_ops_core import _ObsOpsService
from korvane.services._orbit_fit_core import _BatchDCService
from korvane.services._timekeeping_core import _TimeFuncService

SERVICES = [(_TimeFuncService, "_timekeeping_binding"), (_EnvConstService, "_earth_model_binding"),
            (_ObsOpsService, "_observation_ops_binding"), (_BatchDCService, "_orbit_fit_binding"),
            (_LamodService, "_lookangle_binding")]


def checksum_of(field):
    return int(hashlib.md5(field.encode()).hexdigest()[:7], 16)


@pytest.mark.parametrize("cls,field", SERVICES)
def test_checksum_refusal_names_both_checksums_and_the_field(cls, field):
    restore, (_, checksum, _) = cls.__new__(cls).__reduce__()
    assert checksum == checksum_of(field)
    for received, shown in [(1, "1"), (checksum + 1, str(checksum + 1)), ("x", "x")]:
        with pytest.raises(pickle.PickleError) as e:
            restore(cls, received, None)
        assert str(e.value) == f"Incompatible checksums ({shown} vs 0x{checksum:x} = ({field}))"


@pytest.mark.parametrize("cls,field", SERVICES)
def test_reduce_forms(cls, field):
    """Without an instance dictionary: (restore, (class, checksum, state));
    with one: (restore, (class, checksum, None), state + (dict,))."""
    plain = cls.__new__(cls)
    reduced = plain.__reduce__()
    assert len(reduced) == 2
    restore, (klass, checksum, state) = reduced
    assert restore.__name__ == "_restore_" + cls.__name__
    assert (klass, checksum, state) == (cls, checksum_of(field), (None,))
    again = restore(*reduced[1])
    assert type(again) is cls

    sub = type("Sub", (cls,), {})
    obj = sub.__new__(sub)
    obj.extra = 5
    restore, (klass, checksum, none), state = obj.__reduce__()
    assert (klass, none, state) == (sub, None, (None, {"extra": 5}))
    copy = restore(klass, checksum, none)
    copy.__setstate__(state)
    assert copy.extra == 5 and type(copy) is sub


@pytest.mark.parametrize("cls,field", SERVICES)
def test_restore_refuses_bad_states_and_changes_nothing(cls, field):
    restore, args = cls.__new__(cls).__reduce__()
    obj = restore(*args)
    for state, error in [([None], TypeError), ((), IndexError), ((5,), TypeError)]:
        with pytest.raises(error):
            obj.__setstate__(state)
    assert obj.__reduce__()[1][2] == (None,)
