"""The method objects of extension classes: what Python sees of them is what
the host's own method descriptors show, on the class, on fronts and on every
subclass."""

import copy
import inspect
import pickle

import pytest

from korvane.services.library_main_front import DllMainService
from korvane.services.services import Services
from korvane.services.timekeeping_front import TimeFuncService
from korvane.services._timekeeping_core import _TimeFuncService
from korvane.wrappers.earth_model_binding import EnvConstWrapper

from services.conftest import call_through_table


def test_names_documentation_and_pickling_by_name():
    m = _TimeFuncService.__dict__["UTCToTAI"]
    assert (m.__name__, m.__qualname__) == ("UTCToTAI", "_TimeFuncService.UTCToTAI")
    assert m.__doc__.startswith("UTCToTAI\n\nConverts ds50UTC to ds50TAI.")
    assert m.__objclass__ is _TimeFuncService
    assert inspect.ismethoddescriptor(m) and not inspect.isdatadescriptor(m)
    assert TimeFuncService.UTCToTAI is m and _TimeFuncService.UTCToTAI is m
    assert pickle.loads(pickle.dumps(m)) is m
    assert copy.deepcopy(m) is m
    w = EnvConstWrapper.__dict__["initialize"]
    assert (w.__qualname__, w.__doc__) == ("EnvConstWrapper.initialize", None)
    assert "<method 'UTCToTAI' of 'korvane.services._timekeeping_core._TimeFuncService' objects>" == repr(m)


def bare():
    return _TimeFuncService.__new__(_TimeFuncService)


def front():
    return TimeFuncService.__new__(TimeFuncService)


class Other:
    pass


# Messages are the same on the class and through a front; the entry checks
# arguments before it looks at the (here missing) binding.
@pytest.mark.parametrize("make", [bare, front])
@pytest.mark.parametrize("call,error,message", [
    (lambda s: s.UTCToTAI(), TypeError, "UTCToTAI() takes exactly one argument (0 given)"),
    (lambda s: s.UTCToTAI(1.0, 2.0), TypeError, "UTCToTAI() takes exactly one argument (2 given)"),
    (lambda s: s.UTCToTAI(ds50UTC=1.0), TypeError, "UTCToTAI() takes no keyword arguments"),
    (lambda s: s.UTCToTAI("x"), TypeError, "must be real number, not str"),
    (lambda s: s.YrDaysToUTC(2018), TypeError, "YrDaysToUTC() takes exactly 2 positional arguments (1 given)"),
    (lambda s: s.YrDaysToUTC(2018, dayOfYear=1.0, year=3), TypeError,
     "YrDaysToUTC() got multiple values for keyword argument 'year'"),
    (lambda s: s.IsTConFileLoaded(1), TypeError, "IsTConFileLoaded() takes no arguments (1 given)"),
    (lambda s: _TimeFuncService.UTCToTAI(), TypeError, "unbound method _TimeFuncService.UTCToTAI needs an argument"),
    (lambda s: _TimeFuncService.UTCToTAI(Other(), 1.0), TypeError,
     "descriptor 'UTCToTAI' for 'korvane.services._timekeeping_core._TimeFuncService' objects "
     "doesn't apply to a 'Other' object"),
    (lambda s: _TimeFuncService.UTCToTAI.__get__(Other()), TypeError,
     "descriptor 'UTCToTAI' for 'korvane.services._timekeeping_core._TimeFuncService' objects "
     "doesn't apply to a 'Other' object"),
])
def test_argument_messages(make, call, error, message):
    with pytest.raises(error) as e:
        call(make())
    assert str(e.value) == message


def test_binds_to_subclass_instances_and_works_unbound(registry):
    service = TimeFuncService()
    bound = service.UTCToTAI
    assert bound.__self__ is service and bound.__qualname__ == "TimeFuncService.UTCToTAI"
    assert bound(25000.5) == _TimeFuncService.UTCToTAI(service, 25000.5) == service.UTCToTAI(25000.5)


class Overriding(_TimeFuncService):
    def IsTConFileLoaded(self):
        return 41 + super().IsTConFileLoaded()


def test_overrides_win_through_python_and_through_the_table(registry, journal):
    service = Overriding()
    assert service.IsTConFileLoaded() == 41
    assert call_through_table(service, "IsTConFileLoaded") == 41
    # An attribute of the instance wins too, and is forgotten when removed.
    service.IsTConFileLoaded = lambda: 7
    assert call_through_table(service, "IsTConFileLoaded") == 7
    del service.IsTConFileLoaded
    assert call_through_table(service, "IsTConFileLoaded") == 41
    plain = TimeFuncService()
    assert call_through_table(plain, "IsTConFileLoaded") == 0
    assert plain.__dict__ == {}


def test_registry_methods_keep_their_names():
    assert (Services.initialize.__qualname__, Services.initialize.__module__) == (
        "Services.initialize", "korvane.services.services")
    assert DllMainService.deinitialize.__qualname__ == "DllMainService.deinitialize"
