"""The host's argument messages, as every kind of method raises them."""

import pytest

from korvane import standin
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


class OnlyIndex:
    """An integer by __index__ alone (no __int__)."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class NoInteger:
    pass


def _view_option(o):
    from korvane.data.lamod.joint_view_settings import ConcurrentViewOptions
    c = ConcurrentViewOptions()
    c.view_option = o
    return c.view_option


def _passes(o):
    from korvane.data.lamod.pass_event_table import RiseCulmSetList
    from korvane.data.lamod._addresses import passes
    return passes(RiseCulmSetList(o))[1]


def _key(o):
    from korvane.data.keys.satellite_key import SatKey
    k = SatKey()
    k.set_key_and_verify(o)
    return k.key


def _card(o):
    from korvane.cards.propagator_card import Card4p
    c = Card4p()
    c.geo_model = o
    return c.geo_model


def _time_comps(o):
    from korvane.services.timekeeping_front import TimeFuncService
    t = TimeFuncService()
    return t.UTCToTimeComps2(t.TimeComps2ToUTC(o, 2, 3, 4, 5, 6.0))[0]


def _char_code(o):
    from korvane.services.lookangle_front import LamodService
    from korvane.data.keys.sensor_satellite_key import SenSatKey
    LamodService().LamodGenObs(SenSatKey(), 1, o)
    return int(standin.journal().lines()[-1].split(", ")[2].lstrip("c"))  # the char as the journal shows it


# Where integers are taken: a record's field, a list's size, a key's value, a
# card's field, a service's int argument and its char code.
INTEGER_PLACES = [
    ("view_option", _view_option, 7, 2 ** 31),
    ("list size", _passes, 3, 2 ** 31),
    ("key", _key, 42, 2 ** 63),
    ("card field", _card, 77, 2 ** 31),
    ("service argument", _time_comps, 2021, 2 ** 31),
    ("char code", _char_code, 85, 2 ** 63),
]


@pytest.mark.parametrize("name, place, value, too_big", INTEGER_PLACES, ids=[p[0] for p in INTEGER_PLACES])
def test_integers_by_index_alone(registry, name, place, value, too_big):
    """'a host int or any object with an integer conversion': an object with
    only __index__ is taken; what is still refused keeps its message."""
    assert place(OnlyIndex(value)) == value
    with pytest.raises(TypeError) as e:
        place(NoInteger())
    assert str(e.value) == "an integer is required"
    with pytest.raises(TypeError) as e:
        place(OnlyIndex(2.5))
    assert str(e.value) == "__index__ returned non-int (type float)"
    with pytest.raises(OverflowError):
        place(OnlyIndex(too_big))
