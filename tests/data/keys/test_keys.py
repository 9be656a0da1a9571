"""The key base and the four library keys: construction, set_key_and_verify,
error records, overrides through the method table, properties, the C layout
and the pickling refusal."""

import builtins
import copy
import ctypes
import gc
import os
import pickle
import weakref

import pytest

import korvane.data.keys.base_key as base_key
from korvane.data.keys.base_key import _ZuredKey
from korvane.data.keys.observation_key import ObsKey
from korvane.data.keys.satellite_key import SatKey
from korvane.data.keys.sensor_key import SenKey
from korvane.data.keys.sensor_satellite_key import SenSatKey
from korvane.data.zured_error import ZuredError
from record_support import HEADER, WORD, field, object_slot, slot, slot_address

# class, key width in bits, documentation of `key`
KEYS = [
    (SatKey, 64, "The library key for this SatKey as an int64"),
    (SenKey, 32, "The library key for this SenKey as an int32, the sensor number"),
    (ObsKey, 64, "The library key for this object as an int64"),
    (SenSatKey, 64, "The library key for this SenSatKey as an int64"),
]
CLASSES = [k[0] for k in KEYS]
WIDTH = {k[0]: k[1] for k in KEYS}
CTYPE = {32: ctypes.c_int32, 64: ctypes.c_int64}


def set_slot(cls):
    return object_slot(cls, 1, CTYPE[WIDTH[cls]])


add_error_slot = object_slot(_ZuredKey, 0, ctypes.py_object)


def state(k):
    return (k.key, k.is_loaded, k.has_errors, [e.args[0] for e in k.errors])


@pytest.mark.parametrize("cls", CLASSES + [_ZuredKey])
def test_new_key_ignores_arguments(cls):
    for k in (cls(), cls(5, x=1), cls(None, key=3)):
        assert (k.key, k.is_loaded, k.has_errors, k.errors) == (-1, False, False, [])
        assert k.errors is k.errors
        if cls is SatKey:
            assert k.is_initialized is False


def limits(cls):
    bits = WIDTH[cls]
    return 2 ** (bits - 1) - 1, -2 ** (bits - 1)


@pytest.mark.parametrize("cls", CLASSES)
@pytest.mark.parametrize("value, expected", [
    (42, (42, True, False, [])),
    (1, (1, True, False, [])),
    (0, (0, False, True, [0])),
    (-7, (-7, False, True, [-7])),
    (5.9, (5, True, False, [])),
    (-0.5, (0, False, True, [0])),  # truncated toward zero, then recorded
    ("max", ("max", True, False, [])),
    ("min", ("min", False, True, ["min"])),
])
def test_set_key_and_verify(fake_library, cls, value, expected):
    top, bottom = limits(cls)
    subst = {"max": top, "min": bottom}
    k = cls()
    k.set_key_and_verify(subst.get(value, value))
    key, loaded, errs, values = expected
    assert state(k) == (subst.get(key, key), loaded, errs, [subst.get(v, v) for v in values])


@pytest.mark.parametrize("cls", CLASSES)
@pytest.mark.parametrize("call, error, message", [
    (lambda k, top, bottom: k.set_key_and_verify(top + 1), OverflowError, None),
    (lambda k, top, bottom: k.set_key_and_verify(bottom - 1), OverflowError, None),
    (lambda k, top, bottom: k.set_key_and_verify("5"), TypeError, "an integer is required"),
    (lambda k, top, bottom: k.set_key_and_verify(None), TypeError, "an integer is required"),
    (lambda k, top, bottom: k.set_key_and_verify(key=5), TypeError,
     "set_key_and_verify() takes no keyword arguments"),
    (lambda k, top, bottom: k.set_key_and_verify(), TypeError,
     "set_key_and_verify() takes exactly one argument (0 given)"),
    (lambda k, top, bottom: k.set_key_and_verify(1, 2), TypeError,
     "set_key_and_verify() takes exactly one argument (2 given)"),
])
def test_set_key_and_verify_refusals_change_nothing(fake_library, cls, call, error, message):
    k = cls()
    with pytest.raises(error) as e:
        call(k, *limits(cls))
    if message:
        assert str(e.value) == message
    assert state(k) == (-1, False, False, [])
    assert fake_library.calls == []


@pytest.mark.parametrize("cls", CLASSES)
def test_loaded_stays_loaded_and_errors_stay(fake_library, cls):
    k = cls()
    k.set_key_and_verify(42)
    k.set_key_and_verify(-5)
    assert state(k) == (-5, True, True, [-5])
    k = cls()
    k.set_key_and_verify(-5)
    k.set_key_and_verify(42)
    assert state(k) == (42, True, True, [-5])


@pytest.mark.parametrize("cls", CLASSES)
def test_record_is_built_from_trace_then_message(fake_library, cls):
    k = cls()
    k.set_key_and_verify(0)
    assert fake_library.calls == [
        ("get_caller_trace", 4), ("DllMainService",), ("GetLastErrMsg",), ("ZuredError", (0, "trace", "last message"))
    ]
    assert type(k.errors[0]) is fake_library.ZuredError
    fake_library.calls.clear()
    marker = object()
    k.add_error(marker)  # any object, passed on unchanged
    assert fake_library.calls[-1] == ("ZuredError", (marker, "trace", "last message"))
    assert [e.args[0] for e in k.errors] == [0, marker]


def test_record_holds_the_library_message_and_the_callers_trace(registry, journal):
    journal.set_last_error("Invalid satellite key")
    k = SatKey()
    k.set_key_and_verify(-3)
    (record,) = k.errors
    assert type(record) is ZuredError
    assert record.args == (-3, record.caller_trace, record.message)
    assert record.message == "Invalid satellite key".ljust(128, "\0")
    first = record.caller_trace.splitlines()[0]
    assert os.path.basename(__file__) in first and "test_record_holds_the_library_message" in first
    assert len(record.caller_trace.splitlines()) <= 4


@pytest.mark.parametrize("failing", ["get_caller_trace", "DllMainService", "GetLastErrMsg", "ZuredError"])
@pytest.mark.parametrize("cls", CLASSES)
def test_failing_step_records_nothing(fake_library, cls, failing):
    fake_library.fail = failing
    k = cls()
    with pytest.raises(RuntimeError, match="failed in " + failing):
        k.set_key_and_verify(-2)
    assert state(k) == (-2, False, True, [])
    with pytest.raises(RuntimeError):
        k.add_error(3)
    assert state(k) == (-2, False, True, [])


def test_names_are_looked_up_at_each_call_then_among_builtins(fake_library, monkeypatch):
    k = SatKey()
    monkeypatch.delattr(base_key, "ZuredError")
    with pytest.raises(NameError) as e:
        k.add_error(1)
    assert str(e.value) == "name 'ZuredError' is not defined"
    assert (k.has_errors, k.errors) == (True, [])
    monkeypatch.setattr(builtins, "ZuredError", fake_library.ZuredError, raising=False)
    k.add_error(2)
    assert [e.args for e in k.errors] == [(2, "trace", "last message")]
    monkeypatch.delattr(base_key, "DllMainService")
    with pytest.raises(NameError, match="^name 'DllMainService' is not defined$"):
        k.add_error(3)


@pytest.mark.parametrize("cls", CLASSES)
def test_uninitialised_registry_records_nothing(cls):
    k = cls()
    with pytest.raises(Exception, match=r"^Services is not initialized"):
        k.set_key_and_verify(0)
    assert state(k) == (0, False, True, [])


# ---------------------------------------------------------------- overrides


@pytest.mark.parametrize("cls", CLASSES)
def test_add_error_override_receives_bad_keys(fake_library, cls):
    seen = []

    class Key(cls):
        def add_error(self, error_value):
            seen.append(error_value)
            return "ignored"

    k = Key()
    k.set_key_and_verify(0)
    set_slot(cls)(k, -4)
    assert seen == [0, -4] and all(type(v) is int for v in seen)
    assert state(k) == (-4, False, False, [])
    assert add_error_slot(k, "x") == "ignored"  # slot 0 returns the override's result
    assert seen[-1] == "x"
    _ZuredKey.add_error(k, 9)  # the base method itself, from Python
    assert [e.args[0] for e in k.errors] == [9] and fake_library.calls


@pytest.mark.parametrize("cls", CLASSES)
def test_set_key_and_verify_override_runs_through_slot_1(fake_library, cls):
    seen = []

    class Key(cls):
        def set_key_and_verify(self, key):
            seen.append(key)
            return ("override", key)

    k = Key()
    assert set_slot(cls)(k, 7) == ("override", 7)
    assert seen == [7] and k.key == -1
    cls.set_key_and_verify(k, 8)  # the base method from Python
    assert (k.key, k.is_loaded) == (8, True)
    # The plain class runs its own body through the slot.
    plain = cls()
    assert set_slot(cls)(plain, 3) is None
    assert (plain.key, plain.is_loaded) == (3, True)


def test_instance_override_is_found_by_slot_0_of_a_subclass(fake_library):
    class Key(ObsKey):
        pass

    k = Key()
    seen = []
    k.add_error = seen.append
    k.set_key_and_verify(0)
    assert seen == [0] and k.errors == []


@pytest.mark.parametrize("cls", CLASSES)
def test_slot_0_is_the_bases(cls):
    assert slot_address(cls, 0) == slot_address(_ZuredKey, 0)


# ---------------------------------------------------------------- properties


class Falsy:
    def __bool__(self):
        return False


class Broken:
    def __bool__(self):
        raise ValueError("no truth")


@pytest.mark.parametrize("name", ["is_loaded", "has_errors", "is_initialized"])
def test_flags(name):
    k = SatKey()
    for value, expected in [(True, True), (0, False), ("x", True), (None, False), ([], False), ([0], True),
                            (Falsy(), False), (2.5, True)]:
        setattr(k, name, value)
        assert getattr(k, name) is expected
    setattr(k, name, True)
    with pytest.raises(ValueError, match="no truth"):
        setattr(k, name, Broken())
    with pytest.raises(NotImplementedError) as e:
        delattr(k, name)
    assert str(e.value) == "__del__"
    assert getattr(k, name) is True


@pytest.mark.parametrize("cls", CLASSES + [_ZuredKey])
def test_read_only_properties(cls):
    k = cls()
    for name in ("key", "errors"):
        with pytest.raises(AttributeError, match="not writable"):
            setattr(k, name, 5)
        with pytest.raises(AttributeError, match="not writable"):
            delattr(k, name)
    with pytest.raises(AttributeError):
        k.other = 1  # no instance dictionary


def test_errors_is_the_keys_own_list(fake_library):
    k = SenSatKey()
    k.errors.append("by caller")
    k.add_error(1)
    assert k.errors[0] == "by caller" and len(k.errors) == 2


# ---------------------------------------------------------------- C layout


@pytest.mark.parametrize("cls", CLASSES)
def test_field_offsets(fake_library, cls):
    k = cls()
    int_type = CTYPE[WIDTH[cls]]
    field(k, WORD, ctypes.c_int32).value = 1
    field(k, WORD + 4, ctypes.c_int32).value = 1
    assert (k.has_errors, k.is_loaded) == (True, True)
    k.add_error(1)
    assert field(k, WORD + 8, ctypes.c_void_p).value == id(k.errors)
    field(k, WORD + 16, int_type).value = 123
    assert k.key == 123
    size = HEADER + WORD + 8 + WORD + ctypes.sizeof(int_type)
    if cls is SatKey:
        field(k, WORD + 24, ctypes.c_int32).value = 1
        assert k.is_initialized is True
        size += 4
    assert cls.__basicsize__ == (size + 7) // 8 * 8
    assert _ZuredKey.__basicsize__ == HEADER + WORD + 8 + WORD


def test_key_ptr_is_the_address_of_key():
    k = SatKey()
    address = slot(SatKey, 2, ctypes.c_void_p)(k)
    assert address == id(k) + HEADER + WORD + 16
    ctypes.c_int64.from_address(address).value = 2 ** 62
    assert k.key == 2 ** 62
    k.set_key_and_verify(77)
    assert ctypes.c_int64.from_address(address).value == 77


# ---------------------------------------------------------------- classes


@pytest.mark.parametrize("cls, bits, key_doc", KEYS)
def test_class_names_and_documentation(cls, bits, key_doc):
    module = cls.__module__
    assert module.startswith("korvane.data.keys.")
    assert f"{cls.__module__}.{cls.__name__}" == str(cls)[8:-2]
    assert cls.__mro__[1:] == (_ZuredKey, object)
    assert cls.key.__doc__ == key_doc
    assert cls.__doc__.splitlines()[0] in {
        SatKey: "Satellite key used to locate a loaded satellite",
        SenKey: "Sensor key used to locate a loaded sensor",
        ObsKey: "Observation key used to locate a loaded observation",
        SenSatKey: "Sensor Satellite key used to locate a sensor satellite pairing",
    }[cls]
    assert "Used in:" in cls.__doc__
    assert cls.set_key_and_verify.__doc__.startswith("set_key_and_verify")


def test_base_documentation_and_namespace():
    assert str(_ZuredKey) == "<class 'korvane.data.keys.base_key._ZuredKey'>"
    assert _ZuredKey.__doc__.startswith("A baseclass for library keys")
    for name in ("ObsKey", "SatKey", "SenKey", "SenSatKey"):
        assert name in _ZuredKey.__doc__
    assert _ZuredKey.key.__doc__ == "The library key for this object int32 or int64"
    assert _ZuredKey.errors.__doc__ == "A list of errors generated using this key"
    assert _ZuredKey.is_loaded.__doc__ == "True if the key is loaded correctly into the library dlls"
    assert _ZuredKey.has_errors.__doc__ == "True if errors were generated using this key"
    assert SatKey.is_initialized.__doc__ == "True if a satellite key is initialized in a propagator"
    doc = _ZuredKey.add_error.__doc__
    assert "Adds an error on the satellite key" in doc
    assert "error_value is the object which was invalid resulting in the error needing to be recorded" in doc
    from korvane.services.library_main_front import DllMainService
    assert base_key.ZuredError is ZuredError and base_key.DllMainService is DllMainService


@pytest.mark.parametrize("cls", CLASSES + [_ZuredKey])
def test_pickling_refused(cls):
    k = cls()
    for attempt in (pickle.dumps, copy.copy, copy.deepcopy, lambda o: o.__setstate__(())):
        with pytest.raises(TypeError):
            attempt(k)


# ---------------------------------------------------------------- collection


@pytest.mark.parametrize("cls", CLASSES + [_ZuredKey])
def test_cycle_through_errors_is_collected(cls):
    class Marker:
        pass

    for make in (cls, type("Sub", (cls,), {})):
        k = make()
        marker = Marker()
        k.errors.extend([k, marker])
        gone = weakref.ref(marker)
        del k, marker
        gc.collect()
        assert gone() is None


def test_plain_keys_reach_the_collector_only_with_their_errors(fake_library):
    k = SatKey()
    assert not gc.is_tracked(k)
    k.errors
    assert gc.is_tracked(k)
    k = ObsKey()
    k.set_key_and_verify(0)
    assert gc.is_tracked(k)
    assert gc.is_tracked(type("Sub", (SenKey,), {})())
