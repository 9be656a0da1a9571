"""The time service end to end on the stand-in library: argument handling,
every operation's results, overrides, and the lifecycle that the time and
environment services share (shown on both)."""

import copy
import datetime as dt
import hashlib
import math
import pickle
import re

import pytest

from korvane.errors import LibraryInitError, NotBoundError
from korvane.metasingleton import Metasingleton
from korvane.services._earth_model_core import _EnvConstService
from korvane.services._timekeeping_core import _TimeFuncService
from korvane.services.earth_model_front import EnvConstService
from korvane.services.library_main_front import DllMainService
from korvane.services.timekeeping_front import TimeFuncService
from korvane.wrappers.timekeeping_binding import TimeFuncWrapper

HANDLE = 0x5A5A0000C0DE  # the stand-in's library handle
QUAL = "korvane.services._timekeeping_core._TimeFuncService."
EPOCH = dt.datetime(1950, 1, 1)  # day 1.0


def ds50(when):
    return (when - EPOCH).total_seconds() / 86400.0 + 1.0


class StrSub(str):
    pass


class WithInt:
    def __int__(self):
        return 7


# -- class shape ---------------------------------------------------------------

def python_methods(cls):
    return [n for n, v in vars(cls).items() if callable(v) and n not in ("__new__", "__init__")]


@pytest.mark.parametrize("impl, front, module", [
    (_TimeFuncService, TimeFuncService, "timekeeping_front"),
    (_EnvConstService, EnvConstService, "earth_model_front"),
])
def test_class_shape(through_table, impl, front, module):
    table = through_table.tables[impl.__name__]
    assert python_methods(impl) == [n for n, _, _ in table] + ["__reduce__", "__setstate__"]
    assert impl.__bases__ == (object,) and impl.__doc__ is None
    assert not hasattr(impl.__new__(impl), "__dict__")
    assert type(front) is Metasingleton and front.__bases__ == (impl,)
    assert front.__module__ == "korvane.services." + module and front.__doc__ is None
    for name, _, _ in table[:3]:
        assert getattr(impl, name).__doc__ is None
    for name, _, _ in table[3:]:
        lines = getattr(impl, name).__doc__.splitlines()
        assert lines[0] == name and lines[1] == "" and any(l.startswith("Returns:") for l in lines)


@pytest.mark.parametrize("name, fragment", [
    ("TConLoadFile", "tconFile (str, 512 characters):"),
    ("TConSaveFile", "Parameters: (tConFile: str, saveMode: int, saveForm: int)"),
    ("DTGToUTC", "dtg (str, 20 characters):"),
    ("UTCToDTG19", 'dtg19 (str, 19 characters):\n        The date-time group in the form "YYYYMonDDHHMMSS.SSS".'),
    ("UTCToTConRec", "Returns: (taiMinusUTC: double, ut1MinusUTC: double, ut1Rate: double, polarX: double, "
                     "polarY: double)"),
    ("ThetaGrnwch", "envFk (int64):\n        A handle to the FK data, as returned by EnvGetFkPtr."),
    ("Get6PCardLine", "card6PLine (str, 512 characters):"),
    ("Set6P", "Returns: None"),
])
def test_documentation_content(name, fragment):
    assert fragment in getattr(_TimeFuncService, name).__doc__


# -- arguments -----------------------------------------------------------------

@pytest.mark.parametrize("call, line", [
    (lambda t: t.TimeComps1ToUTC(2018, 32.9, 0, 0, 0), "TimeComps1ToUTC(2018, 32, 0, 0, 0)"),
    (lambda t: t.TimeComps1ToUTC(2018, -2.9, WithInt(), 0, 1), "TimeComps1ToUTC(2018, -2, 7, 0, 1)"),
    (lambda t: t.YrDaysToUTC(dayOfYear=1, year=18.5), "YrDaysToUTC(18, 1)"),
    (lambda t: t.UTCToTAI(0), "UTCToTAI(0)"),
    (lambda t: t.UTCToTAI(float("nan")), "UTCToTAI(nan)"),
    (lambda t: t.TConSaveFile(tConFile="t.txt", saveMode=2, saveForm=1), 'TConSaveFile("t.txt", 2, 1)'),
    (lambda t: t.TConAddARec(1, 2, 3, 4, 5, 6, 7), "TConAddARec(1, 2, 3, 4, 5, 6, 7)"),
    (lambda t: t.TConAddOne(1, 2, 3, 4, 5, polarY=6), "TConAddOne(1, 2, 3, 4, 5, 6)"),
    (lambda t: t.Set6P(interval=1.0, startFrEpoch=0, stopFrEpoch=1, startTime=0.5, stopTime=2.0),
     "Set6P(0, 1, 0.5, 2, 1)"),
    (lambda t: t.DTGToUTC(""), 'DTGToUTC("")'),
    (lambda t: t.DTGToUTC("2018/163 1200 00.000 and more"), 'DTGToUTC("2018/163 1200 00.000 and more")'),
])
def test_values_reach_the_library_converted(time_service, journal, call, line):
    call(time_service)
    assert journal.lines() == [line]


def test_envfk_passes_all_64_bits(time_service, journal):
    journal.force_double("ThetaGrnwch", 1.25)  # forced: the stand-in does not read the handle then
    assert time_service.ThetaGrnwch(ds50UT1=3.5, envFk=-2 ** 63) == 1.25
    assert journal.lines() == ["ThetaGrnwch(3.5, -9223372036854775808)"]


# -- results ---------------------------------------------------------------------

def test_version_text_keeps_its_width(time_service):
    info = time_service.TimeFuncGetInfo()
    assert len(info) == 128
    assert info.rstrip("\0") == "korvane stand-in TimeFunc 1.0 (test fixture)"


INSTANTS = [
    dt.datetime(1950, 1, 1),
    dt.datetime(1999, 12, 31, 23, 59, 59, 500000),
    dt.datetime(2000, 2, 29, 12, 30, 15, 250000),
    dt.datetime(2018, 6, 12, 12),
    dt.datetime(2049, 12, 31, 6, 1, 2, 125000),
]


@pytest.mark.parametrize("when", INSTANTS, ids=str)
def test_calendar_round_trips(time_service, when):
    t = time_service
    day = ds50(when)
    sss = when.second + when.microsecond / 1e6
    doy = when.timetuple().tm_yday
    fraction = (when.hour * 3600 + when.minute * 60 + sss) / 86400.0

    comps2 = t.UTCToTimeComps2(day)
    assert [type(v) for v in comps2] == [int] * 5 + [float]
    assert comps2[:5] == (when.year, when.month, when.day, when.hour, when.minute)
    assert comps2[5] == pytest.approx(sss, abs=1e-6)
    assert t.TimeComps2ToUTC(*comps2) == pytest.approx(day, abs=1e-9)
    assert t.TimeComps2ToUTC(year=when.year, mon=when.month, dayOfMonth=when.day, hh=when.hour,
                             mm=when.minute, sss=sss) == pytest.approx(day, abs=1e-9)

    comps1 = t.UTCToTimeComps1(day)
    assert [type(v) for v in comps1] == [int] * 4 + [float]
    assert comps1[:4] == (when.year, doy, when.hour, when.minute)
    assert t.TimeComps1ToUTC(*comps1) == pytest.approx(day, abs=1e-9)

    year, day_of_year = t.UTCToYrDays(day)
    assert type(year) is int and year == when.year
    assert day_of_year == pytest.approx(doy + fraction, abs=1e-9)
    assert t.YrDaysToUTC(year, day_of_year) == pytest.approx(day, abs=1e-9)
    assert t.YrDaysToUTC(dayOfYear=day_of_year, year=year) == t.YrDaysToUTC(year, day_of_year)


@pytest.mark.parametrize("call, zeros", [
    (lambda t, x: t.UTCToTimeComps2(x), (0, 0, 0, 0, 0, 0.0)),
    (lambda t, x: t.UTCToTimeComps1(x), (0, 0, 0, 0, 0.0)),
    (lambda t, x: t.UTCToYrDays(x), (0, 0.0)),
    (lambda t, x: t.UTCToDTG20(x), "\0" * 20),
    (lambda t, x: t.UTCToDTG15(x), "\0" * 15),
])
def test_outputs_the_library_leaves_unwritten_come_back_zero(time_service, call, zeros):
    # the stand-in writes nothing for a time it cannot place
    result = call(time_service, float("nan"))
    assert result == zeros and [type(v) for v in result] == [type(v) for v in zeros]


DTG_FORMS = [
    ("UTCToDTG20", 20, r"\d{4}/\d{3} \d{4} \d{2}\.\d{3}", "2018/163 1200 00.000", "1950/001 0000 00.125"),
    ("UTCToDTG19", 19, r"\d{4}[A-Z][a-z]{2}\d{8}\.\d{3}", "2018Jun12120000.000", "1950Jan01000000.125"),
    ("UTCToDTG17", 17, r"\d{4}/\d{3}\.\d{8}", "2018/163.50000000", "1950/001.00000145"),
    ("UTCToDTG15", 15, r"\d{11}\.\d{3}", "18163120000.000", "50001000000.125"),
]


@pytest.mark.parametrize("name, width, pattern, noon, early", DTG_FORMS)
def test_date_time_groups(time_service, name, width, pattern, noon, early):
    write = getattr(time_service, name)
    for when, text in [(dt.datetime(2018, 6, 12, 12), noon), (dt.datetime(1950, 1, 1, 0, 0, 0, 125000), early)]:
        group = write(ds50(when))
        assert len(group) == width and re.fullmatch(pattern, group)
        assert group == text
        back = time_service.DTGToUTC(group)
        assert type(back) is float
        assert back == pytest.approx(ds50(when), abs=1e-8)


def test_timing_constants_drive_the_time_scales(time_service):
    t = time_service
    assert t.IsTConFileLoaded() == 0
    assert t.TConAddOne(20000.0, 30.0, 0.2, 0.001, 0.1, 0.2) == 0
    assert t.TConAddARec(25000.0, 24999.0, 37.0, -0.3, 0.002, 0.3, 0.4) == 0
    assert t.IsTConFileLoaded() == 1

    assert t.UTCToTConRec(21000.0) == (30.0, 0.2, 0.001, 0.1, 0.2)
    assert t.UTCToTConRec(25500.0) == (37.0, -0.3, 0.002, 0.3, 0.4)
    for day, tai, ut1 in [(21000.0, 30.0, 0.2), (25500.25, 37.0, -0.3)]:
        assert t.UTCToTAI(day) == pytest.approx(day + tai / 86400, abs=1e-10)
        assert t.UTCToUT1(day) == pytest.approx(day + ut1 / 86400, abs=1e-10)
        assert t.UTCToET(day) == pytest.approx(day + (tai + 32.184) / 86400, abs=1e-10)
        assert t.TAIToUTC(t.UTCToTAI(day)) == pytest.approx(day, abs=1e-10)
        assert t.TAIToUT1(t.UTCToTAI(day)) == pytest.approx(t.UTCToUT1(day), abs=1e-10)

    assert t.TConRemoveAll() == 0
    assert t.IsTConFileLoaded() == 0
    assert t.UTCToTConRec(25500.0) == (0.0,) * 5
    assert t.UTCToTAI(25500.0) == 25500.0


def test_timing_constants_file_save_and_load(time_service, journal, tmp_path):
    t = time_service
    saved = tmp_path / "tcon.txt"
    t.TConAddARec(25000.0, 24999.0, 37.0, -0.3, 0.002, 0.3, 0.4)
    assert t.TConSaveFile(str(saved), 0, 0) == 0
    assert t.TConSaveFile(tConFile=str(saved), saveMode=1, saveForm=0) == 0  # appends the same record
    assert saved.read_text().count("25000 24999 37 -0.3 0.002 0.3 0.4") == 2
    t.TConRemoveAll()
    assert t.TConLoadFile(str(saved)) == 0
    assert t.UTCToTConRec(25000.0) == (37.0, -0.3, 0.002, 0.3, 0.4)

    # library codes are returned, never raised
    assert t.TConLoadFile(str(tmp_path / "missing.txt")) == 1
    assert t.TConSaveFile(str(saved), 2, 0) == 3


def test_prediction_control_from_a_file_and_by_value(time_service, tmp_path):
    t = time_service
    card = tmp_path / "6p.txt"
    card.write_text("6P 1 1 0 60 5\n20000 0 30 0.2 0 0 0\n")
    assert t.TConLoadFile(str(card)) == 0  # timing constants only
    assert t.Get6P() == (0, 0, 0.0, 0.0, 0.0)
    assert t.TimeFuncLoadFile(str(card)) == 0
    settings = t.Get6P()
    assert settings == (1, 1, 0.0, 60.0, 5.0)
    assert [type(v) for v in settings] == [int, int, float, float, float]

    assert t.Set6P(0, 1, 25000.5, 120.0, 2.5) is None
    assert t.Get6P() == (0, 1, 25000.5, 120.0, 2.5)
    line = t.Get6PCardLine()
    assert len(line) == 512 and line.rstrip("\0") == "6P 0 1 25000.5 120 2.5"


def test_greenwich_angle_with_the_environment_fk_handle(time_service, registry, journal):
    env = EnvConstService()
    fk = env.EnvGetFkPtr()
    assert fk > 2 ** 32  # a real address, more than 32 bits
    thgr70 = 1.7321343856509374  # at 1970 Jan 1 0h UT1, day 7305
    assert time_service.ThetaGrnwch(7305.0, fk) == pytest.approx(thgr70, abs=1e-12)
    assert time_service.ThetaGrnwchFK4(7305.0) == pytest.approx(thgr70, abs=1e-12)
    later = 25000.75
    assert time_service.ThetaGrnwch(later, fk) == time_service.ThetaGrnwchFK5(later)
    env.EnvSetFkIdx(4)
    assert time_service.ThetaGrnwch(later, env.EnvGetFkPtr()) == time_service.ThetaGrnwchFK4(later)
    assert time_service.ThetaGrnwchFK4(later) != time_service.ThetaGrnwchFK5(later)
    assert 0.0 <= time_service.ThetaGrnwchFK5(later) < 2 * math.pi


# -- failures reach the caller ----------------------------------------------------

@pytest.mark.parametrize("name, args, error", [
    ("TConLoadFile", ("caf\u00e9.txt",), UnicodeEncodeError),
    ("TConLoadFile", (None,), TypeError),
    ("TimeFuncLoadFile", ("\u00e9",), UnicodeEncodeError),
    ("TConSaveFile", (None, 0, 0), TypeError),
    ("DTGToUTC", (None,), TypeError),
    ("DTGToUTC", ("2018/163\u00e9",), UnicodeEncodeError),
    ("TimeConvFrTo", (0, 0.0), NotImplementedError),
])
def test_failures_inside_an_operation_are_raised(time_service, raised_inside, name, args, error):
    raised_inside(error, QUAL + name, getattr(time_service, name), *args)


def test_reserved_conversion_raises_bare_not_implemented(time_service):
    with pytest.raises(NotImplementedError) as e:
        time_service.TimeConvFrTo(funcIdx=1, frArr=2.0)
    assert e.value.args == ()


# -- overrides ---------------------------------------------------------------------

class Overrides(_TimeFuncService):
    """Each override notes its arguments and returns what the test set."""

    def __init__(self):
        self.calls, self.results = [], {}
        super().__init__()

    def _answer(self, name, *args):
        self.calls.append((name, args))
        result = self.results[name]
        if isinstance(result, Exception):
            raise result
        return result

    def IsTConFileLoaded(self): return self._answer("IsTConFileLoaded")
    def UTCToET(self, ds50UTC): return self._answer("UTCToET", ds50UTC)
    def DTGToUTC(self, dtg): return self._answer("DTGToUTC", dtg)
    def ThetaGrnwch(self, ds50UT1, envFk): return self._answer("ThetaGrnwch", ds50UT1, envFk)
    def TimeConvFrTo(self, funcIdx, frArr): return self._answer("TimeConvFrTo", funcIdx, frArr)
    def UTCToTConRec(self, ds50UTC): return self._answer("UTCToTConRec", ds50UTC)
    def Get6P(self): return self._answer("Get6P")
    def Set6P(self, *values): return self._answer("Set6P", *values)
    def Get6PCardLine(self): return self._answer("Get6PCardLine")
    def UTCToDTG20(self, ds50UTC): return self._answer("UTCToDTG20", ds50UTC)


OVERRIDE_CASES = [
    # (operation, arguments, override's result, result through the table or the error it raises)
    ("IsTConFileLoaded", (), 2.9, 2),
    ("IsTConFileLoaded", (), "yes", TypeError("an integer is required")),
    ("UTCToET", (1.0,), 7, 7.0),
    ("UTCToET", (1.0,), "text", TypeError),
    ("UTCToET", (1.0,), KeyError("raised by the override"), KeyError),
    ("DTGToUTC", ("18163",), 3.5, 3.5),
    ("ThetaGrnwch", (1.0, 2 ** 40), 0.5, 0.5),
    ("TimeConvFrTo", (3, 4.0), 8.0, 8.0),
    ("UTCToTConRec", (1.0,), [1, 2], [1, 2]),
    ("Get6P", (), "anything", "anything"),
    ("Set6P", (1, 1, 0.0, 60.0, 5.0), 42, 42),
    ("Get6PCardLine", (), None, None),
    ("Get6PCardLine", (), b"6P", TypeError("Expected str, got bytes")),
    ("Get6PCardLine", (), StrSub("6P"), TypeError("Expected str, got StrSub")),
    ("UTCToDTG20", (1.0,), "group", "group"),
]


@pytest.mark.parametrize("name, args, answer, expected", OVERRIDE_CASES)
def test_overrides(registry, journal, through_table, name, args, answer, expected):
    service = Overrides()
    journal.reset()
    service.results[name] = answer
    # from Python the override's own value comes back, whatever it is
    if not isinstance(answer, Exception):
        assert getattr(service, name)(*args) is answer
    # through the method table it is converted to the slot's result type
    if isinstance(expected, type) or isinstance(expected, Exception):
        error = expected if isinstance(expected, type) else type(expected)
        with pytest.raises(error) as e:
            through_table(service, name, *args)
        if isinstance(expected, Exception):
            assert str(e.value) == str(expected)
    else:
        result = through_table(service, name, *args)
        assert result == expected and type(result) is type(expected)
    assert service.calls[-1] == (name, args)
    assert [type(a) for a in service.calls[-1][1]] == [type(a) for a in args]
    assert journal.lines() == []


def test_table_without_override_runs_the_body(time_service, journal, through_table):
    assert through_table(time_service, "UTCToDTG15", ds50(dt.datetime(2018, 6, 12, 12))) == "18163120000.000"
    with pytest.raises(NotImplementedError):
        through_table(time_service, "TimeConvFrTo", 0, 0.0)
    with pytest.raises(UnicodeEncodeError):
        through_table(time_service, "TConLoadFile", "\u00e9")
    assert journal.lines() == ["UTCToDTG15(25000.5, out)"]


# -- lifecycle, shown on both services ----------------------------------------------

SERVICES = [
    pytest.param(TimeFuncService, _TimeFuncService, "TimeFuncInit", "UTCToTAI", (1.0,), id="time"),
    pytest.param(EnvConstService, _EnvConstService, "EnvInit", "EnvGetGeoIdx", (), id="env"),
]


def test_construction_needs_an_initialised_registry(journal):
    with pytest.raises(Exception, match=r"^Services is not initialized"):
        TimeFuncService()
    assert journal.lines() == []


def test_registration_order_and_teardown(registry, journal, library_folder):
    time = TimeFuncService()
    env = EnvConstService()
    main = DllMainService()
    assert time is TimeFuncService() and env is EnvConstService()
    assert registry._service_list == [main, time, env]
    assert journal.lines() == ["DllMainInit()", "TimeFuncInit(%d)" % HANDLE, "EnvInit(%d)" % HANDLE]

    order = []
    for name, service in [("main", main), ("time", time), ("env", env)]:
        service.deinitialize = (lambda n, s: lambda: (order.append(n), type(s).deinitialize(s)))(name, service)
    registry.deinitialize()
    assert order == ["env", "time", "main"] and registry._service_list == []
    with pytest.raises(NotBoundError):
        time.UTCToTAI(1.0)
    with pytest.raises(NotBoundError):
        env.EnvGetGeoIdx()

    registry.initialize(library_folder)
    journal.reset()
    assert TimeFuncService() is not time
    assert journal.lines() == ["DllMainInit()", "TimeFuncInit(%d)" % HANDLE]


@pytest.mark.parametrize("front, impl, init, op, args", SERVICES)
def test_failed_library_init_fails_the_construction(registry, journal, front, impl, init, op, args):
    seen = []

    class Spy(impl):
        def _load_required_services(self):
            seen.append(self)
            return impl._load_required_services(self)

    journal.force_int(init, 5)
    journal.set_last_error("no data files")
    with pytest.raises(LibraryInitError) as e:
        Spy()
    assert (e.value.export, e.value.code) == (init, 5)
    assert e.value.message.rstrip("\0") == "no data files"
    assert registry._service_list == [DllMainService()]  # required service stays, this one is not registered
    with pytest.raises(NotBoundError):  # its library was released
        getattr(seen[0], op)(*args)
    front()  # the next attempt, without a forced code, works
    assert registry._service_list[-1] is front()


@pytest.mark.parametrize("front, impl, init, op, args", SERVICES)
def test_unbound_service_raises(registry, journal, library_folder, front, impl, init, op, args):
    never = impl.__new__(impl)
    way_out = r"call Services\(\)\.initialize\(folder\) and use a new %s\(\) object$" % front.__name__
    with pytest.raises(NotBoundError, match=way_out):
        getattr(never, op)(*args)
    service = front()
    registry.deinitialize()
    journal.reset()
    with pytest.raises(NotBoundError, match=way_out):  # torn down: the same way out
        getattr(service, op)(*args)
    with pytest.raises(NotBoundError):
        getattr(service, init)(HANDLE)
    assert journal.lines() == []
    registry.initialize(library_folder)  # the way out the message names
    getattr(front(), op)(*args)
    assert journal.lines()[-1].startswith(op + "(")


@pytest.mark.parametrize("call", [
    lambda t: t.TimeFuncGetInfo(),
    lambda t: t.TConRemoveAll(),
    lambda t: t.UTCToTConRec(1.0),
    lambda t: t.UTCToDTG19(1.0),
    lambda t: t.DTGToUTC("18163"),
    lambda t: t.Set6P(0, 0, 0.0, 0.0, 0.0),
    lambda t: t.Get6P(),
    lambda t: t.Get6PCardLine(),
], ids=["text", "int", "tuple", "dtg", "double-from-text", "none", "get6p", "card"])
def test_every_result_kind_raises_when_torn_down(time_service, registry, journal, call):
    registry.deinitialize()
    journal.reset()
    with pytest.raises(NotBoundError):
        call(time_service)
    assert journal.lines() == []


@pytest.mark.parametrize("front, impl, init, op, args", SERVICES)
def test_overridden_load_runs_and_init_override_does_not(registry, journal, front, impl, init, op, args):
    calls = []

    class Front(front):
        def _load_required_services(self):
            calls.append("load")
            return super()._load_required_services()

    class Impl(impl):
        pass

    setattr(Impl, init, lambda self, apPtr: calls.append(("init", apPtr)) or 0)
    service = Front()
    assert calls == ["load"]
    assert registry._service_list == [DllMainService(), service]
    Impl()
    assert calls == ["load"]  # the init override took no part
    assert journal.lines() == ["DllMainInit()", "%s(%d)" % (init, HANDLE), "%s(%d)" % (init, HANDLE)]


def binding_message(names):
    return ",".join(sorted("self.fp_" + n for n in names)) + \
        " cannot be converted to a Python object for pickling"


@pytest.mark.parametrize("make", [lambda: TimeFuncService(), lambda: _TimeFuncService()], ids=["front", "impl"])
def test_pickling_refused_with_the_bindings_message(registry, through_table, make):
    message = binding_message(n for n, _, _ in through_table.tables["_TimeFuncService"][3:])
    service = make()
    for attempt in (pickle.dumps, copy.deepcopy):
        with pytest.raises(TypeError) as e:
            attempt(service)
        assert str(e.value) == message
    with pytest.raises(TypeError) as e:
        pickle.dumps(TimeFuncWrapper())
    assert str(e.value) == message


def test_restore_checks_the_field_checksum(registry):
    restore, (cls, checksum, _), *_ = TimeFuncService().__reduce__()
    assert cls is TimeFuncService
    assert checksum == int(hashlib.md5(b"_timekeeping_binding").hexdigest()[:7], 16)
    with pytest.raises(pickle.PickleError, match=r"^Incompatible checksums \("):
        restore(cls, checksum + 1, None)
    empty = restore(_TimeFuncService, checksum, None)
    with pytest.raises(NotBoundError):
        empty.UTCToTAI(1.0)
