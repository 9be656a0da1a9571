"""The host's argument messages, as every kind of method raises them."""

import pytest

from korvane.services._library_main_core import _DllMainService
from korvane.services.library_main_front import DllMainService
from korvane.services.services import Services
from korvane.wrappers.earth_model_binding import EnvConstWrapper

CASES = [
    # registry methods count the object itself
    (lambda: Services().initialize(), "initialize() takes exactly 2 positional arguments (1 given)"),
    (lambda: Services().initialize(1, 2), "initialize() takes exactly 2 positional arguments (3 given)"),
    (lambda: Services().initialize(".", where=1), "initialize() got an unexpected keyword argument 'where'"),
    (lambda: Services().initialize(".", service_bin_path="."),
     "initialize() got multiple values for keyword argument 'service_bin_path'"),
    (lambda: Services().initialize_service(), "initialize_service() takes exactly 2 positional arguments (1 given)"),
    (lambda: Services().deinitialize(1), "deinitialize() takes exactly one argument (2 given)"),
    (lambda: Services().deinitialize(now=1), "deinitialize() takes no keyword arguments"),
    (lambda: Services()._register_service(), "_register_service() takes exactly 2 positional arguments (1 given)"),
    # extension classes: construction and lifecycle
    (lambda: _DllMainService(1), "__init__() takes exactly 0 positional arguments (1 given)"),
    (lambda: _DllMainService(x=1), "__init__() got an unexpected keyword argument 'x'"),
    (lambda: EnvConstWrapper().initialize(1), "initialize() takes no arguments (1 given)"),
    (lambda: EnvConstWrapper().deinitialize(now=True), "deinitialize() takes no keyword arguments"),
]


@pytest.mark.parametrize("call, message", CASES)
def test_messages(call, message):
    with pytest.raises(TypeError) as e:
        call()
    assert str(e.value) == message


SERVICE_CASES = [
    (lambda m: m.GetLastErrMsg(1), "GetLastErrMsg() takes no arguments (1 given)"),
    (lambda m: m.GetLastErrMsg(x=1), "GetLastErrMsg() takes no keyword arguments"),
    (lambda m: m.DllMainLoadFile(), "DllMainLoadFile() takes exactly one argument (0 given)"),
    (lambda m: m.DllMainLoadFile("a", "b"), "DllMainLoadFile() takes exactly one argument (2 given)"),
    (lambda m: m.DllMainLoadFile(dllMainFile="a"), "DllMainLoadFile() takes no keyword arguments"),
    (lambda m: m.DllMainLoadFile(5),
     "Argument 'dllMainFile' has incorrect type (expected str, got int)"),
    (lambda m: m.OpenLogFile(type("S", (str,), {})("log")),
     "Argument 'fileName' has incorrect type (expected str, got S)"),
]


@pytest.mark.parametrize("call, message", SERVICE_CASES)
def test_service_messages(registry, journal, call, message):
    main = DllMainService()
    journal.reset()
    with pytest.raises(TypeError) as e:
        call(main)
    assert str(e.value) == message
    assert journal.lines() == []  # refused at the entry: the library is not called


def test_text_reaches_the_library_and_none_fails_in_the_body(registry, journal):
    main = DllMainService()
    journal.reset()
    assert main.DllMainLoadFile("settings.txt") == 0
    with pytest.raises(TypeError):
        main.DllMainLoadFile(None)
    with pytest.raises(UnicodeEncodeError):
        main.OpenLogFile("journal-\u00e9")
    assert journal.lines() == ['DllMainLoadFile("settings.txt")']
