"""Every method of the time and environment services checked at its entry,
from one table of parameter kinds: counts, keywords, wrong types, `str`
subclasses, None, float truncation and range."""

from pathlib import Path

import pytest

I32, I64, DBL, TEXT = "int32", "int64", "double", "text"

TIME = {
    "initialize": [], "deinitialize": [], "_load_required_services": [],
    "TimeFuncInit": [("apPtr", I64)],
    "TimeFuncGetInfo": [],
    "TConLoadFile": [("tconFile", TEXT)],
    "TimeFuncLoadFile": [("tconFile", TEXT)],
    "IsTConFileLoaded": [],
    "TConSaveFile": [("tConFile", TEXT), ("saveMode", I32), ("saveForm", I32)],
    "TConAddARec": [(n, DBL) for n in ("refDs50UTC", "leapDs50UTC", "taiMinusUTC", "ut1MinusUTC", "ut1Rate",
                                       "polarX", "polarY")],
    "TConAddOne": [(n, DBL) for n in ("refDs50UTC", "taiMinusUTC", "ut1MinusUTC", "ut1Rate", "polarX", "polarY")],
    "UTCToTConRec": [("ds50UTC", DBL)],
    "TConRemoveAll": [],
    "UTCToDTG20": [("ds50UTC", DBL)], "UTCToDTG19": [("ds50UTC", DBL)],
    "UTCToDTG17": [("ds50UTC", DBL)], "UTCToDTG15": [("ds50UTC", DBL)],
    "DTGToUTC": [("dtg", TEXT)],
    "UTCToTAI": [("ds50UTC", DBL)], "UTCToUT1": [("ds50UTC", DBL)], "UTCToET": [("ds50UTC", DBL)],
    "TAIToUTC": [("ds50TAI", DBL)], "TAIToUT1": [("ds50TAI", DBL)],
    "YrDaysToUTC": [("year", I32), ("dayOfYear", DBL)],
    "UTCToYrDays": [("ds50UTC", DBL)],
    "TimeComps1ToUTC": [("year", I32), ("dayOfYear", I32), ("hh", I32), ("mm", I32), ("sss", DBL)],
    "UTCToTimeComps1": [("ds50UTC", DBL)],
    "TimeComps2ToUTC": [("year", I32), ("mon", I32), ("dayOfMonth", I32), ("hh", I32), ("mm", I32),
                        ("sss", DBL)],
    "UTCToTimeComps2": [("ds50UTC", DBL)],
    "ThetaGrnwch": [("ds50UT1", DBL), ("envFk", I64)],
    "ThetaGrnwchFK4": [("ds50UT1", DBL)], "ThetaGrnwchFK5": [("ds50UT1", DBL)],
    "TimeConvFrTo": [("funcIdx", I32), ("frArr", DBL)],
    "Get6P": [],
    "Set6P": [("startFrEpoch", I32), ("stopFrEpoch", I32), ("startTime", DBL), ("stopTime", DBL),
              ("interval", DBL)],
    "Get6PCardLine": [],
}

ENV = {
    "initialize": [], "deinitialize": [], "_load_required_services": [],
    "EnvInit": [("apPtr", I64)],
    "EnvGetInfo": [],
    "EnvLoadFile": [("envFile", TEXT)],
    "EnvSaveFile": [("envConstFile", TEXT), ("saveMode", I32), ("saveForm", I32)],
    "EnvGetFkIdx": [], "EnvSetFkIdx": [("xf_FkMod", I32)],
    "EnvGetGeoIdx": [], "EnvSetGeoIdx": [("xf_GeoMod", I32)],
    "EnvGetGeoStr": [], "EnvSetGeoStr": [("geoStr", TEXT)],
    "EnvGetGeoConst": [("xf_GeoCon", I32)], "EnvGetFkConst": [("xf_FkCon", I32)],
    "EnvGetFkPtr": [],
}

LIFECYCLE = {"initialize", "deinitialize", "_load_required_services"}
# A valid call of these does more than the entry: it is not made here.
NOT_CALLED = LIFECYCLE | {"TimeConvFrTo"}

SERVICES = [("time_service", name, params) for name, params in TIME.items()] + \
           [("env_service", name, params) for name, params in ENV.items()]


class StrSub(str):
    pass


def valid(kind, tmp_path):
    # envFk 0 is a handle the library refuses without reading through it
    return {I32: 1, I64: 0, DBL: 1.5, TEXT: str(tmp_path / "f.txt")}[kind]


def count_message(name, params, given):
    n = len(params)
    if name == "deinitialize":  # the front's own method: the object is counted
        return "deinitialize() takes exactly one argument (%d given)" % (given + 1)
    if n == 0:
        return "%s() takes no arguments (%d given)" % (name, given)
    if n == 1:
        return "%s() takes exactly one argument (%d given)" % (name, given)
    return "%s() takes exactly %d positional arguments (%d given)" % (name, n, given)


def entry_cases(name, params, tmp_path):
    """(args, kwargs, error, message) for every way the entry refuses a call."""
    good = [valid(kind, tmp_path) for _, kind in params]
    yield good + [1], {}, TypeError, count_message(name, params, len(params) + 1)
    if len(params) <= 1:
        yield good, {"extra": 1}, TypeError, "%s() takes no keyword arguments" % name
    else:
        yield good[:-1], {}, TypeError, count_message(name, params, len(params) - 1)
        yield good, {"extra": 1}, TypeError, "%s() got an unexpected keyword argument 'extra'" % name
        yield good, {params[0][0]: good[0]}, TypeError, \
            "%s() got multiple values for keyword argument '%s'" % (name, params[0][0])
    for i, (pname, kind) in enumerate(params):
        def with_(value):
            return good[:i] + [value] + good[i + 1:]
        if kind == TEXT:
            for bad in (7, StrSub("f"), b"f"):
                yield with_(bad), {}, TypeError, \
                    "Argument '%s' has incorrect type (expected str, got %s)" % (pname, type(bad).__name__)
        elif kind == DBL:
            yield with_("1.5"), {}, TypeError, None
        else:
            yield with_("1"), {}, TypeError, "an integer is required"
            yield with_(None), {}, TypeError, "an integer is required"
            yield with_(2 ** (31 if kind == I32 else 63)), {}, OverflowError, None
            yield with_(-2 ** (31 if kind == I32 else 63) - 1), {}, OverflowError, None


CASES = [(fixture, name, params, k) for fixture, name, params in SERVICES
         for k in range(len(list(entry_cases(name, params, Path(".")))))]


@pytest.mark.parametrize("fixture, name, params, k", CASES)
def test_entry_refuses(request, journal, tmp_path, fixture, name, params, k):
    service = request.getfixturevalue(fixture)
    journal.reset()
    args, kwargs, error, message = list(entry_cases(name, params, tmp_path))[k]
    with pytest.raises(error) as e:
        getattr(service, name)(*args, **kwargs)
    if message is not None:
        assert str(e.value) == message
    assert journal.lines() == []  # refused before the library is reached


@pytest.mark.parametrize("fixture, name, params", [c for c in SERVICES if c[1] not in NOT_CALLED])
def test_entry_accepts(request, journal, tmp_path, fixture, name, params):
    """Keywords by name for several parameters; floats truncated toward zero
    for integer parameters; text reaches the library as sent."""
    service = request.getfixturevalue(fixture)
    journal.reset()
    args = [valid(kind, tmp_path) for _, kind in params]
    truncated = [a + 0.9 if kind in (I32, I64) else a for a, (_, kind) in zip(args, params)]
    if len(params) >= 2:
        getattr(service, name)(**{p: a for (p, _), a in zip(params, truncated)})
    else:
        getattr(service, name)(*truncated)
    line = journal.lines()[-1]
    assert line.startswith(name + "(")
    sent = line[len(name) + 1:-1].split(", ") if params else []
    for i, (pname, kind) in enumerate(params):
        if kind in (I32, I64):
            assert sent[i] == str(args[i]), pname
        elif kind == TEXT:
            assert sent[i] == '"%s"' % args[i], pname
        else:
            assert float(sent[i]) == args[i], pname


@pytest.mark.parametrize("fixture, name", [(f, n) for f, n, p in SERVICES if p and TEXT in dict(p).values()])
def test_none_text_fails_inside_the_operation(request, journal, tmp_path, fixture, name):
    params = dict(TIME if fixture == "time_service" else ENV)[name]
    service = request.getfixturevalue(fixture)
    journal.reset()
    args = [None if kind == TEXT else valid(kind, tmp_path) for _, kind in params]
    with pytest.raises(TypeError):
        getattr(service, name)(*args)
    assert journal.lines() == []
