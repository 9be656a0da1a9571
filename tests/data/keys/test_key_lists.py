"""The key lists: construction from `size`, storage that the library fills
through to_ptr, the build method, collection and the pickling refusal."""

import copy
import ctypes
import gc
import pickle
import weakref

import pytest

from korvane.data.keys.observation_key import ObsKey
from korvane.data.keys.observation_key_table import ObsKeyList
from korvane.data.keys.satellite_key import SatKey
from korvane.data.keys.satellite_key_table import SatKeyList
from korvane.data.keys.sensor_key import SenKey
from korvane.data.keys.sensor_key_table import SenKeyList
from record_support import HEADER, SIZE_ARGUMENTS, WORD, field, made, object_slot, slot

# list class, key class, list property, element type, build slot name
LISTS = [
    (SatKeyList, SatKey, "satellite_keys", ctypes.c_int64, "_build_satellite_keys"),
    (SenKeyList, SenKey, "sensor_keys", ctypes.c_int32, "_build_sensor_keys"),
    (ObsKeyList, ObsKey, "observation_keys", ctypes.c_int64, "_build_observation_keys"),
]
IDS = [entry[0].__name__ for entry in LISTS]
VIEW_SIZE = 56  # the view descriptor: data, owner, shape[2], strides[2], ndim, format


def to_ptr(lst):
    return slot(type(lst), 0, ctypes.c_void_p)(lst)


def build(lst):
    return object_slot(type(lst), 1)(lst)


def storage(lst, ctype, n):
    return (ctype * n).from_address(to_ptr(lst))


@pytest.fixture(params=LISTS, ids=IDS)
def kind(request):
    return request.param


@pytest.mark.parametrize("args, kwargs, expected", SIZE_ARGUMENTS)
def test_construction(fake_library, kind, args, kwargs, expected):
    cls, key_cls, prop, ctype, _ = kind
    lst = made(cls, args, kwargs, expected)
    if lst is None:
        return
    assert getattr(lst, prop) == []
    if expected:
        build(lst)  # zero-filled storage: one key 0 per value
        assert [k.key for k in getattr(lst, prop)] == [0] * expected


def test_size_zero_has_no_storage(kind):
    cls, _, prop, _, _ = kind
    lst = cls(0)
    assert getattr(lst, prop) == []
    assert field(lst, WORD, ctypes.py_object).value is None
    for call in (to_ptr, build):
        with pytest.raises(AttributeError) as e:
            call(lst)
        assert str(e.value) == "Memoryview is not initialized"
    assert getattr(lst, prop) == []


def test_storage_is_zero_filled_and_laid_out_by_key_width(kind):
    cls, _, _, ctype, _ = kind
    for _ in range(50):  # reuse of freed blocks must not show their old bytes
        old = cls(64)
        ctypes.memset(to_ptr(old), 0xA5, 64 * ctypes.sizeof(ctype))
        del old
        assert list(storage(cls(64), ctype, 64)) == [0] * 64
    lst = cls(4)
    address = to_ptr(lst)
    assert address == to_ptr(lst)
    for i in range(4):
        ctype.from_address(address + i * ctypes.sizeof(ctype)).value = 10 + i
    build(lst)
    assert [k.key for k in getattr(lst, kind[2])] == [10, 11, 12, 13]


def test_build_appends_one_key_per_value_each_time(fake_library, kind):
    cls, key_cls, prop, ctype, _ = kind
    lst = cls(3)
    storage(lst, ctype, 3)[:] = [5, 0, -2]
    keys = getattr(lst, prop)
    keys.append("caller's")
    assert build(lst) is None
    assert keys is getattr(lst, prop)
    assert keys[0] == "caller's"
    built = keys[1:]
    assert all(type(k) is key_cls for k in built)
    assert [(k.key, k.is_loaded, len(k.errors)) for k in built] == [(5, True, 0), (0, False, 1), (-2, False, 1)]
    assert [e.args[0] for k in built for e in k.errors] == [0, -2]
    storage(lst, ctype, 3)[0] = 6
    build(lst)
    assert [k.key for k in keys[1:]] == [5, 0, -2, 6, 0, -2]
    assert len({id(k) for k in keys[1:]}) == 6
    assert list(storage(lst, ctype, 3)) == [6, 0, -2]


def test_failure_mid_build_keeps_earlier_keys(kind):
    cls, _, prop, ctype, _ = kind
    lst = cls(3)
    storage(lst, ctype, 3)[:] = [5, 0, 7]
    with pytest.raises(Exception, match="^Services is not initialized"):  # add_error has no library
        build(lst)
    assert [k.key for k in getattr(lst, prop)] == [5]
    assert list(storage(lst, ctype, 3)) == [5, 0, 7]


def test_python_code_run_by_add_error_cannot_break_a_build(fake_library, kind):
    cls, _, prop, ctype, _ = kind
    lst = cls(4)
    keys = getattr(lst, prop)
    fake_library.DllMainService.GetLastErrMsg = lambda self: (keys.clear(), gc.collect())[1]
    build(lst)
    assert len(keys) == 1  # each error cleared the list before its own key went in


def test_list_property_is_read_only(kind):
    cls, _, prop, _, _ = kind
    lst = cls(2)
    for change in (lambda: setattr(lst, prop, []), lambda: delattr(lst, prop)):
        with pytest.raises(AttributeError, match="not writable"):
            change()


def test_layout(kind):
    cls, _, prop, _, _ = kind
    lst = cls(2)
    assert cls.__basicsize__ == HEADER + 3 * WORD + VIEW_SIZE
    storage_obj = field(lst, WORD, ctypes.py_object).value
    assert type(storage_obj).__name__ == "typed_storage"
    assert field(lst, 2 * WORD, ctypes.c_void_p).value == to_ptr(lst)  # the view's data
    assert field(lst, 3 * WORD + VIEW_SIZE - WORD, ctypes.py_object).value is getattr(lst, prop)


@pytest.mark.parametrize("cls, key_cls, prop, ctype, build_name", LISTS, ids=IDS)
def test_class_documentation(cls, key_cls, prop, ctype, build_name):
    assert cls.__module__ == "korvane.data.keys." + {"SatKeyList": "satellite_key_table",
                                                     "SenKeyList": "sensor_key_table",
                                                     "ObsKeyList": "observation_key_table"}[cls.__name__]
    assert getattr(cls, prop).__doc__ == f"The list of {key_cls.__name__} objects"
    assert "Used in:" in cls.__doc__
    assert not hasattr(cls, "to_ptr") and not hasattr(cls, build_name)


def test_pickling_refused(kind):
    lst = kind[0](2)
    for attempt in (pickle.dumps, copy.copy, copy.deepcopy):
        with pytest.raises(TypeError):
            attempt(lst)


def test_collection_through_the_list(kind):
    cls = kind[0]

    class Marker:
        pass

    for make in (cls, type("Sub", (cls,), {})):
        lst = make(3)
        marker = Marker()
        getattr(lst, kind[2]).extend([lst, marker])
        gone = weakref.ref(marker)
        del lst, marker
        gc.collect()
        assert gone() is None
