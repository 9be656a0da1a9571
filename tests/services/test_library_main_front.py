"""The library-main front: one instance holding the library handle, torn down
by the registry and then forgotten."""

import pytest

from korvane.errors import NotBoundError
from korvane.metasingleton import Metasingleton
from korvane.services._library_main_core import _DllMainService
from korvane.services.library_main_front import DllMainService
from korvane.services.services import Services

HANDLE = 0x5A5A0000C0DE  # the stand-in's handle: more than 32 bits


def test_class_shape():
    assert type(DllMainService) is Metasingleton
    assert DllMainService.__bases__ == (_DllMainService,)
    assert DllMainService.__module__ == "korvane.services.library_main_front"
    assert DllMainService.__doc__ is None
    assert set(DllMainService.__dict__) >= {"__metaclass__", "deinitialize"}


def test_needs_an_initialised_registry():
    with pytest.raises(Exception, match=r"^Services is not initialized, Call Services\(\)\.initialize\(\.\.\.\) first$"):
        DllMainService()


def test_singleton_handle_and_registration(registry, journal):
    main = DllMainService()
    assert main is DllMainService()
    assert main.apptr == HANDLE
    assert registry._service_list == [main]
    assert journal.lines() == ["DllMainInit()"]


def test_last_error_message_and_info(registry, journal):
    main = DllMainService()
    journal.set_last_error("nothing loaded")
    msg = main.GetLastErrMsg()
    assert len(msg) == 128 and msg.rstrip("\0") == "nothing loaded"
    assert main.DllMainGetInfo().startswith("Stand-in DllMain")


@pytest.mark.parametrize("raw", [
    b"x" * 127,                              # ASCII to the last byte before the terminator
    "Höhe über Grund".encode(),              # two-byte sequences
    ("a" * 7 + "✓").encode(),           # a three-byte sequence across the first eight bytes
    ("a" * 124 + "é").encode(),         # the last bytes of the buffer, not a multiple of eight
    "🛰 satellite".encode(),         # a four-byte sequence first
], ids=["ascii", "two-byte", "three-byte", "tail", "four-byte"])
def test_text_results_decode_as_utf8(registry, journal, raw):
    """Every byte of the buffer is decoded as UTF-8, as the bytes' own decode gives it."""
    main = DllMainService()
    journal._lib.kv_set_last_error(raw)
    assert main.GetLastErrMsg() == (raw + b"\0" * (128 - len(raw))).decode("utf-8")


@pytest.mark.parametrize("raw", [b"\xff", b"abcdefgh\x80", b"x" * 126 + b"\xc3"],
                         ids=["first", "second-word", "cut-sequence"])
def test_text_results_that_are_not_utf8_raise(registry, journal, raw):
    main = DllMainService()
    journal._lib.kv_set_last_error(raw)
    with pytest.raises(UnicodeDecodeError):
        main.GetLastErrMsg()


def test_teardown_releases_the_library_and_forgets_the_instance(registry, journal, library_folder):
    main = DllMainService()
    registry.deinitialize()
    assert registry._service_list == []
    # the old object's library is released: using it raises instead of crashing
    with pytest.raises(NotBoundError, match=r"use a new DllMainService\(\) object$") as e:
        main.GetLastErrMsg()
    assert e.traceback[-1].name.endswith("_DllMainService.GetLastErrMsg")  # the operation, in the traceback
    registry.initialize(library_folder)
    assert DllMainService() is not main


def test_direct_deinitialize_releases_then_forgets(registry):
    main = DllMainService()
    main.deinitialize()
    with pytest.raises(NotBoundError):
        main.GetLastErrMsg()
    assert DllMainService() is not main


def test_a_failing_base_teardown_keeps_the_instance(registry):
    main = DllMainService()
    _DllMainService.deinitialize(main)  # the base alone: released, still remembered
    with pytest.raises(NotBoundError, match="already released"):
        main.deinitialize()
    assert DllMainService() is main


@pytest.mark.parametrize("call, message", [
    (lambda m: m.deinitialize(1), "deinitialize() takes exactly one argument (2 given)"),
    (lambda m: m.deinitialize(x=1), "deinitialize() takes no keyword arguments"),
])
def test_deinitialize_argument_messages(registry, call, message):
    with pytest.raises(TypeError) as e:
        call(DllMainService())
    assert str(e.value) == message
