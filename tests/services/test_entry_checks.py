"""Every method of the time, environment, observation, observation-operations,
batch differential correction and look-angle services checked at its entry,
from one table of parameter kinds: counts, keywords, wrong types, `str`
subclasses, None, float truncation and range, numbers before classes."""

from pathlib import Path

import pytest

I32, I64, DBL, TEXT = "int32", "int64", "double", "text"
KEY, RECORD, VECTOR, CHAR = "ObsKey", "BaseOb", "Vector3", "char code"
KEY_LIST, TWO_KEYS, THREE_KEYS = "ObsKeyList", "TwoObsKeyArray", "ThreeObsKeyArray"
BUF128, INTS256, REALS256 = "DoubleDataBuffer128", "IntDataBuffer256", "DoubleDataBuffer256"
SENKEY, SATKEY, PAIRKEY, VIEW = "SenKey", "SatKey", "SenSatKey", "ConcurrentViewOptions"
OBS_KEY = "korvane.data.keys.observation_key.ObsKey"
CLASS_NAMES = {KEY: OBS_KEY, RECORD: "korvane.data.obs.BaseOb", VECTOR: "geomkit.vector3.Vector3",
               KEY_LIST: "korvane.data.keys.observation_key_table.ObsKeyList",
               TWO_KEYS: "korvane.data.keys.observation_key_pair.TwoObsKeyArray",
               THREE_KEYS: "korvane.data.keys.observation_key_pair.ThreeObsKeyArray",
               BUF128: "korvane.data.double_data_buffer.DoubleDataBuffer128",
               INTS256: "korvane.data.integer_block.IntDataBuffer256",
               REALS256: "korvane.data.double_data_buffer.DoubleDataBuffer256",
               SENKEY: "korvane.data.keys.sensor_key.SenKey", SATKEY: "korvane.data.keys.satellite_key.SatKey",
               PAIRKEY: "korvane.data.keys.sensor_satellite_key.SenSatKey",
               VIEW: "korvane.data.lamod.joint_view_settings.ConcurrentViewOptions"}
# Keys pass None through the entry: the body reads their `key` by attribute.
KEYS = {KEY, SENKEY, SATKEY, PAIRKEY}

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

FIELDS_12 = [("secClass", CHAR), ("satNum", I32), ("senNum", I32)] + \
    [(n, DBL) for n in ("obsTimeDs50UTC", "elOrDec", "azOrRA", "range", "rangeRate", "elRate", "azRate",
                        "rangeAccel")] + [("obsType", CHAR)]
OBS = {
    "initialize": [], "deinitialize": [], "_load_required_services": [],
    "ObsInit": [("apPtr", I64)],
    "ObsGetInfo": [],
    "ObsSetTTYYear": [("ttyYear", I32)],
    "ObsLoadFile": [("obsFile", TEXT)],
    "ObsSaveFile": [("obsFile", TEXT), ("saveMode", I32), ("saveForm", I32)],
    "ObsRemove": [("obsKey", KEY)],
    "ObsRemoveAll": [], "ObsGetCount": [],
    "ObsGetLoaded": [("order", I32)],
    "ObsLoadCard": [("card", TEXT)],
    "ObsAddFrB3Card": [("card", TEXT)],
    "ObsAddFrFields": [("base_ob", RECORD)],
    "ObsGetAllFields": [("obsKey", KEY)],
    "ObsUpdateFrFields": [("base_ob", RECORD)],
    "ObsGetField": [("obsKey", KEY), ("xf_Obs", I32)],
    "ObsSetField": [("obsKey", KEY), ("xf_Obs", I32), ("strValue", TEXT)],
    "ObsGetB3Card": [("obsKey", KEY)],
    "ObsGetTTYCard": [("obsKey", KEY)],
    "ObsFieldsToB3Card": FIELDS_12 + [(n, I32) for n in ("trackInd", "ASTAT", "siteTag", "spadocTag")] +
                         [("pos", VECTOR)],
    "ObsFieldsToTTYCard": FIELDS_12 + [("pos", VECTOR)],
    "ObsFieldsToObsKey": [("satNum", I32), ("senNum", I32), ("obsTimeDs50UTC", DBL)],
    "ObsB3Parse": [("b3ObsCard", TEXT)],
    "ObsLoadFileGID": [("obsFile", TEXT), ("gid", I32)],
    "ObsSaveFileGID": [("obsFile", TEXT), ("gid", I32), ("saveMode", I32), ("saveForm", I32)],
    "ObsRemoveGID": [("gid", I32)], "ObsGetCountGID": [("gid", I32)],
    "ObsGetLoadedGID": [("gid", I32), ("order", I32)],
    "ObsTypeCToI": [("obsTypeChar", TEXT)],
    "ObsTypeIToC": [("obsTypeInt", I32)],
}

OBSOPS = {
    "initialize": [], "deinitialize": [], "_load_required_services": [],
    "ObsOpsInit": [("apPtr", I64)],
    "ObsOpsGetInfo": [],
    "IomodLoadFile": [("iomodInputFile", TEXT)],
    "IomodSaveFile": [("iomodFile", TEXT), ("saveMode", I32), ("saveForm", I32)],
    "IomodGetIpCard": [], "IomodGetIpAll": [],
    "IomodSetIpAll": [("printIOHG", I32), ("useFirst3Obs", I32), ("satNum", I32), ("sortOrder", I32),
                      ("satName", TEXT), ("runDC", I32), ("runRotas", I32), ("extArr", BUF128)],
    "IomodGetIpField": [("xf_IP", I32)],
    "IomodSetIpField": [("xf_IP", I32), ("valueStr", TEXT)],
    "ManyObsToPosVel": [("obsKeyArr", KEY_LIST), ("arrSize", I32)],
    "ThreeObsToPosVel": [("arr3ObsKeys", THREE_KEYS)],
    "TwoObsToPosVel": [("arr2ObsKeys", TWO_KEYS)],
    "FindTrack": [("obsKeyArr", KEY_LIST), ("arrSize", I32), ("startIdx", I32)],
    "ATrackToPosVel": [("obsKeys", KEY_LIST), ("trackStartIdx", I32), ("trackLength", I32)],
}

BATCHDC = {
    "initialize": [], "deinitialize": [], "_load_required_services": [],
    "BatchDCInit": [("apPtr", I64)],
    "BatchDCGetInfo": [],
    "BatchDCLoadFile": [("batchDCInputFile", TEXT)],
    "BatchDCLoadCard": [("card", TEXT)],
    "BatchDCSaveFile": [("batchDCFile", TEXT), ("saveMode", I32), ("saveForm", I32)],
    "BatchDCGetParams": [],
    "BatchDCSetParams": [("paramInts", INTS256), ("paramReals", REALS256), ("paramStr", TEXT)],
    "BatchDCSolve": [("satKey", SATKEY)],
}

ONE_P = [("timeFlg", I32), ("startTime", DBL), ("stopTime", DBL), ("interval", DBL), ("prtOpt", I32),
         ("punchObs", I32), ("visFlg", I32), ("stepMode", I32), ("schedMode", CHAR), ("diagMode", I32),
         ("solAspAngle", DBL)]
PAIR = [("sensor_satellite_key", PAIRKEY)]
LAMOD = {
    "initialize": [], "deinitialize": [], "_load_required_services": [],
    "LamodInit": [("apPtr", I64)],
    "LamodGetInfo": [],
    "LamodLoadFile": [("lamodInputFile", TEXT)],
    "LamodLoadCard": [("card", TEXT)],
    "LamodSaveFile": [("lamodFile", TEXT), ("saveMode", I32), ("saveForm", I32)],
    "LamodGetNumOfSensSats": [], "LamodGetSenNums": [], "LamodGetSatNums": [], "LamodGet1pCard": [],
    "LamodGet1pAll": [],
    "LamodSet1pAll": ONE_P,
    "LamodGet1pField": [("xf_1P", I32)],
    "LamodSet1pField": [("xf_1P", I32), ("valueStr", TEXT)],
    "LamodGet3pAll": [],
    "LamodSet3pAll": [("joint_view_settings", VIEW)],
    "LamodGetObsFileName": [],
    "LamodSetObsFileName": [("obsFile", TEXT)],
    "LamodSenSatVisible": [("sensor_key", SENKEY), ("satellite_key", SATKEY)],
    "LamodInitSenSat": [("sensor_key", SENKEY), ("satellite_key", SATKEY)],
    "LamodGetSenSatDataAll": PAIR,
    "LamodGetSenSatDataField": PAIR + [("xf_SenSat", I32)],
    "LamodGetNumPasses": PAIR,
    "LamodGetRiseCulmSetTimes": PAIR,
    "LamodComputeLookAngle": PAIR + [("currDs50TAI", DBL)],
    "LamodGetOrbSenViewdata": PAIR,
    "LamodGetViewDataField": PAIR + [("xf_View", I32)],
    "LamodCompRaDec": [("xlPos", VECTOR)],
    "LamodGenObs": PAIR + [("punchObs", I32), ("obsClass", CHAR)],
    "LamodRemoveSenSat": PAIR,
    "LamodRemoveAllSenSats": [],
    "LamodReset": [],
}

LIFECYCLE = {"initialize", "deinitialize", "_load_required_services"}
# A valid call of these does more than the entry, or sends the library what
# the body made of a parameter: it is not made here.
# (The listings ask for a count first, and list nothing on an empty set.)
NOT_CALLED = LIFECYCLE | {"TimeConvFrTo", "ObsAddFrFields", "ObsUpdateFrFields", "ObsTypeCToI", "ObsGetLoaded",
                          "ObsGetLoadedGID", "LamodGetViewDataField"}

SERVICES = [("time_service", name, params) for name, params in TIME.items()] + \
           [("env_service", name, params) for name, params in ENV.items()] + \
           [("obs_service", name, params) for name, params in OBS.items()] + \
           [("obsops_service", name, params) for name, params in OBSOPS.items()] + \
           [("batchdc_service", name, params) for name, params in BATCHDC.items()] + \
           [("lamod_service", name, params) for name, params in LAMOD.items()]
TABLE_OF = {"time_service": TIME, "env_service": ENV, "obs_service": OBS, "obsops_service": OBSOPS,
            "batchdc_service": BATCHDC, "lamod_service": LAMOD}
# Values that a valid call needs in place of the kind's usual one (the index
# must lie below the count of 1).
VALID_FOR = {("FindTrack", "startIdx"): 0}


class StrSub(str):
    pass


def valid(kind, tmp_path):
    # envFk 0 is a handle the library refuses without reading through it
    if kind in CLASS_NAMES:
        from geomkit.vector3 import Vector3
        from korvane.data.double_data_buffer import DoubleDataBuffer128, DoubleDataBuffer256
        from korvane.data.integer_block import IntDataBuffer256
        from korvane.data.keys.observation_key import ObsKey
        from korvane.data.keys.observation_key_pair import ThreeObsKeyArray, TwoObsKeyArray
        from korvane.data.keys.observation_key_table import ObsKeyList
        from korvane.data.keys.satellite_key import SatKey
        from korvane.data.keys.sensor_key import SenKey
        from korvane.data.keys.sensor_satellite_key import SenSatKey
        from korvane.data.lamod.joint_view_settings import ConcurrentViewOptions
        from korvane.data.obs import BaseOb
        if kind == KEY_LIST:
            return ObsKeyList(4)
        return {KEY: ObsKey, RECORD: BaseOb, VECTOR: Vector3, TWO_KEYS: TwoObsKeyArray, THREE_KEYS: ThreeObsKeyArray,
                BUF128: DoubleDataBuffer128, INTS256: IntDataBuffer256, REALS256: DoubleDataBuffer256,
                SENKEY: SenKey, SATKEY: SatKey, PAIRKEY: SenSatKey, VIEW: ConcurrentViewOptions}[kind]()
    return {I32: 1, I64: 0, DBL: 1.5, TEXT: str(tmp_path / "f.txt"), CHAR: 85}[kind]


def incorrect(name, kind, value):
    return "Argument '%s' has incorrect type (expected %s, got %s)" % (
        name, CLASS_NAMES.get(kind, "str"), type(value).__module__ + "." + type(value).__name__
        if type(value).__module__.startswith(("korvane", "geomkit")) else type(value).__name__)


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
                yield with_(bad), {}, TypeError, incorrect(pname, kind, bad)
        elif kind in CLASS_NAMES:
            from korvane.data.keys.observation_key import ObsKey
            from korvane.data.keys.sensor_key import SenKey
            for bad in (7, "k", ObsKey() if kind == SENKEY else SenKey()):
                yield with_(bad), {}, TypeError, incorrect(pname, kind, bad)
            if kind not in KEYS:  # None passes the entry only where a key is taken
                yield with_(None), {}, TypeError, "Argument '%s' must not be None" % pname
        elif kind == CHAR:
            for bad in ("U", b"U", None):
                yield with_(bad), {}, TypeError, "an integer is required"
            for bad in (128, -129, 2 ** 64):
                yield with_(bad), {}, OverflowError, "value too large to convert to char"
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
    args = [VALID_FOR.get((name, pname), valid(kind, tmp_path)) for pname, kind in params]
    truncated = [a + 0.9 if kind in (I32, I64, CHAR) else a for a, (_, kind) in zip(args, params)]
    if len(params) >= 2:
        getattr(service, name)(**{p: a for (p, _), a in zip(params, truncated)})
    else:
        getattr(service, name)(*truncated)
    # the export's own line (a code recorded on a key adds the library's message after it)
    line = next(l for l in journal.lines() if l.startswith(name + "("))
    sent = line[len(name) + 1:-1].split(", ") if params else []
    for i, (pname, kind) in enumerate(params):
        if kind in (I32, I64):
            assert sent[i] == str(args[i]), pname
        elif kind == TEXT:
            assert sent[i] == '"%s"' % args[i], pname
        elif kind in KEYS:
            assert sent[i] == str(args[i].key), pname
        elif kind == VIEW:  # the view option, then the sensors from the record's storage
            assert sent[i:] == ["0", "[0 0 0]"], pname
        elif kind == CHAR:
            assert sent[i] == "c%d" % args[i], pname
        elif kind == VECTOR:
            assert sent[i] == "[0 0 0]", pname
        elif kind in CLASS_NAMES:  # the storage of a new list, key array or buffer, as far as the library reads
            assert sent[i].startswith("[0") and sent[i].endswith("]"), pname
            assert set(sent[i][1:-1].split()) <= {"0", "..."}, pname
        else:
            assert float(sent[i]) == args[i], pname


@pytest.mark.parametrize("fixture, name", [(f, n) for f, n, p in SERVICES if p and TEXT in dict(p).values()])
def test_none_text_fails_inside_the_operation(request, journal, tmp_path, fixture, name):
    params = TABLE_OF[fixture][name]
    service = request.getfixturevalue(fixture)
    journal.reset()
    args = [None if kind == TEXT else valid(kind, tmp_path) for _, kind in params]
    with pytest.raises(TypeError):
        getattr(service, name)(*args)
    assert journal.lines() == []


# Cases picked by hand, beside the generated ones: the order of the checks
# (missing before multiple values, numbers before text), bool and None as numbers.
SIX = (20000.0, 30.0, 0.2, 0.001, 0.1, 0.2)

TIME_CASES = [
    # positional-only single parameters and parameterless operations
    (lambda t: t.UTCToTAI(ds50UTC=1.0), TypeError, "UTCToTAI() takes no keyword arguments"),
    (lambda t: t.UTCToTAI(), TypeError, "UTCToTAI() takes exactly one argument (0 given)"),
    (lambda t: t.TAIToUT1(1.0, 2.0), TypeError, "TAIToUT1() takes exactly one argument (2 given)"),
    (lambda t: t.UTCToYrDays(ds50UTC=1.0), TypeError, "UTCToYrDays() takes no keyword arguments"),
    (lambda t: t.UTCToDTG17(ds50UTC=0.0), TypeError, "UTCToDTG17() takes no keyword arguments"),
    (lambda t: t.ThetaGrnwchFK4(ds50UT1=0.0), TypeError, "ThetaGrnwchFK4() takes no keyword arguments"),
    (lambda t: t.TimeFuncInit(apPtr=1), TypeError, "TimeFuncInit() takes no keyword arguments"),
    (lambda t: t.TimeFuncGetInfo(1), TypeError, "TimeFuncGetInfo() takes no arguments (1 given)"),
    (lambda t: t.Get6P(x=1), TypeError, "Get6P() takes no keyword arguments"),
    # several parameters: counts and keywords
    (lambda t: t.TConAddOne(*SIX, 0.0), TypeError, "TConAddOne() takes exactly 6 positional arguments (7 given)"),
    (lambda t: t.TConAddOne(*SIX, leapDs50UTC=0.0), TypeError,
     "TConAddOne() got an unexpected keyword argument 'leapDs50UTC'"),
    (lambda t: t.TConAddARec(*SIX), TypeError, "TConAddARec() takes exactly 7 positional arguments (6 given)"),
    (lambda t: t.TimeComps2ToUTC(2018, 6, 12, 0, 0), TypeError,
     "TimeComps2ToUTC() takes exactly 6 positional arguments (5 given)"),
    (lambda t: t.YrDaysToUTC(2018, 1.0, year=2018), TypeError,
     "YrDaysToUTC() got multiple values for keyword argument 'year'"),
    (lambda t: t.YrDaysToUTC(2018, year=2018), TypeError,
     "YrDaysToUTC() takes exactly 2 positional arguments (1 given)"),  # the missing one is found first
    (lambda t: t.Set6P(0, 0, 0.0, 1.0), TypeError, "Set6P() takes exactly 5 positional arguments (4 given)"),
    # numbers first, then text
    (lambda t: t.TConSaveFile("f", "x", 0), TypeError, "an integer is required"),
    (lambda t: t.TConSaveFile(5, 0, 0), TypeError, "Argument 'tConFile' has incorrect type (expected str, got int)"),
    (lambda t: t.TConLoadFile(5), TypeError, "Argument 'tconFile' has incorrect type (expected str, got int)"),
    (lambda t: t.TimeFuncLoadFile(b"f"), TypeError,
     "Argument 'tconFile' has incorrect type (expected str, got bytes)"),
    (lambda t: t.DTGToUTC(b"18163"), TypeError, "Argument 'dtg' has incorrect type (expected str, got bytes)"),
    (lambda t: t.DTGToUTC(StrSub("18163")), TypeError,
     "Argument 'dtg' has incorrect type (expected str, got StrSub)"),
    (lambda t: t.TimeComps1ToUTC(2018, "32", 0, 0, 0.0), TypeError, "an integer is required"),
    (lambda t: t.TAIToUTC("0"), TypeError, None),
    (lambda t: t.TimeConvFrTo(1, [1.0, 2.0]), TypeError, None),
    (lambda t: t.Set6P(0, 0, "a", 1.0, 1.0), TypeError, None),
    # ranges
    (lambda t: t.YrDaysToUTC(2 ** 31, 1.0), OverflowError, None),
    (lambda t: t.TimeComps1ToUTC(2018, -2 ** 31 - 1, 0, 0, 0.0), OverflowError, None),
    (lambda t: t.ThetaGrnwch(0.0, 2 ** 63), OverflowError, None),
]


ENV_CASES = [
    (lambda e: e.EnvSetFkIdx(xf_FkMod=5), TypeError, "EnvSetFkIdx() takes no keyword arguments"),
    (lambda e: e.EnvInit(apPtr=1), TypeError, "EnvInit() takes no keyword arguments"),
    (lambda e: e.EnvGetGeoConst(), TypeError, "EnvGetGeoConst() takes exactly one argument (0 given)"),
    (lambda e: e.EnvGetInfo(1), TypeError, "EnvGetInfo() takes no arguments (1 given)"),
    (lambda e: e.EnvGetFkPtr(x=1), TypeError, "EnvGetFkPtr() takes no keyword arguments"),
    (lambda e: e.EnvSaveFile("f", 0), TypeError, "EnvSaveFile() takes exactly 3 positional arguments (2 given)"),
    (lambda e: e.EnvSaveFile("f", 0, 0, saveMode=0), TypeError,
     "EnvSaveFile() got multiple values for keyword argument 'saveMode'"),
    (lambda e: e.EnvSaveFile("f", 0, 0, mode=0), TypeError,
     "EnvSaveFile() got an unexpected keyword argument 'mode'"),
    (lambda e: e.EnvSaveFile(5, "x", 0), TypeError, "an integer is required"),  # numbers first
    (lambda e: e.EnvSaveFile(5, 0, 0), TypeError,
     "Argument 'envConstFile' has incorrect type (expected str, got int)"),
    (lambda e: e.EnvLoadFile(5), TypeError, "Argument 'envFile' has incorrect type (expected str, got int)"),
    (lambda e: e.EnvSetGeoStr(7), TypeError, "Argument 'geoStr' has incorrect type (expected str, got int)"),
    (lambda e: e.EnvGetFkConst(2 ** 31), OverflowError, None),
    (lambda e: e.EnvInit(2 ** 63), OverflowError, None),
    (lambda e: e.EnvSetGeoIdx(None), TypeError, "an integer is required"),
]


def _key():
    from korvane.data.keys.observation_key import ObsKey
    return ObsKey()


def _vector():
    from geomkit.vector3 import Vector3
    return Vector3()


# ObsFieldsToB3Card's sixteen scalar fields, valid.
B3_FIELDS = (85, 1, 2, 25000.5, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 50, 0, 0, 0, 0)

OBS_CASES = [
    (lambda o: o.ObsSaveFile("x", 0), TypeError, "ObsSaveFile() takes exactly 3 positional arguments (2 given)"),
    (lambda o: o.ObsLoadFile(obsFile="x"), TypeError, "ObsLoadFile() takes no keyword arguments"),
    (lambda o: o.ObsGetB3Card(obsKey=_key()), TypeError, "ObsGetB3Card() takes no keyword arguments"),
    (lambda o: o.ObsGetField(_key()), TypeError, "ObsGetField() takes exactly 2 positional arguments (1 given)"),
    (lambda o: o.ObsSetField(_key(), 1), TypeError, "ObsSetField() takes exactly 3 positional arguments (2 given)"),
    # numbers first, then the classes, each in parameter order
    (lambda o: o.ObsSetField("k", "x", 5), TypeError, "an integer is required"),
    (lambda o: o.ObsSetField(5, 1, 7), TypeError,
     "Argument 'obsKey' has incorrect type (expected %s, got int)" % OBS_KEY),
    (lambda o: o.ObsSetField(_key(), 1, 7), TypeError,
     "Argument 'strValue' has incorrect type (expected str, got int)"),
    (lambda o: o.ObsFieldsToB3Card(*B3_FIELDS[:15], "x", None), TypeError, "an integer is required"),
    (lambda o: o.ObsFieldsToB3Card(*B3_FIELDS, None), TypeError, "Argument 'pos' must not be None"),
    (lambda o: o.ObsFieldsToB3Card("U", *B3_FIELDS[1:], _vector()), TypeError, "an integer is required"),
    (lambda o: o.ObsFieldsToTTYCard(*B3_FIELDS[:11], 128, _vector()), OverflowError,
     "value too large to convert to char"),
    (lambda o: o.ObsSaveFileGID(5, 1, "x", 0), TypeError, "an integer is required"),
    (lambda o: o.ObsTypeCToI(StrSub("P")), TypeError,
     "Argument 'obsTypeChar' has incorrect type (expected str, got StrSub)"),
    (lambda o: o.ObsAddFrFields(_key()), TypeError,
     "Argument 'base_ob' has incorrect type (expected korvane.data.obs.BaseOb, got %s)" % OBS_KEY),
    (lambda o: o.ObsFieldsToObsKey(1, 2, "3"), TypeError, None),
    (lambda o: o.ObsRemoveGID(2 ** 31), OverflowError, None),
]


def _new(kind, *args):
    """An instance of the class a kind names (or of another class of its module)."""
    import importlib
    module, _, cls = CLASS_NAMES[kind].rpartition(".")
    return getattr(importlib.import_module(module), cls)(*args)


def _int_buffer_200():
    from korvane.data.integer_block import IntDataBuffer200
    return IntDataBuffer200()


def _sen_key():
    from korvane.data.keys.sensor_key import SenKey
    return SenKey()


THREE_KEYS_CLASS = CLASS_NAMES[THREE_KEYS]

OBSOPS_CASES = [
    # numbers first, in parameter order, then the classes
    (lambda o: o.IomodSetIpAll(0, 0, 0, 0, 5, "x", 0, None), TypeError, "an integer is required"),
    (lambda o: o.IomodSetIpAll(0, 0, 0, 0, 5, 0, 0, None), TypeError,
     "Argument 'satName' has incorrect type (expected str, got int)"),
    (lambda o: o.IomodSetIpAll(0, 0, 0, 0, "n", 0, 0, None), TypeError, "Argument 'extArr' must not be None"),
    (lambda o: o.IomodSetIpAll(0, 0, 0, 0, "n", 0, 0, _new(REALS256)), TypeError,
     "Argument 'extArr' has incorrect type (expected korvane.data.double_data_buffer.DoubleDataBuffer128, "
     "got korvane.data.double_data_buffer.DoubleDataBuffer256)"),
    (lambda o: o.ManyObsToPosVel(None, 2 ** 31), OverflowError, None),
    (lambda o: o.FindTrack(None, 1, "0"), TypeError, "an integer is required"),
    (lambda o: o.ATrackToPosVel(_new(THREE_KEYS), 0, 0), TypeError,
     "Argument 'obsKeys' has incorrect type (expected korvane.data.keys.observation_key_table.ObsKeyList, "
     "got %s)" % THREE_KEYS_CLASS),
    (lambda o: o.TwoObsToPosVel(_new(THREE_KEYS)), TypeError,
     "Argument 'arr2ObsKeys' has incorrect type (expected korvane.data.keys.observation_key_pair.TwoObsKeyArray, "
     "got %s)" % THREE_KEYS_CLASS),
    # one parameter: by position only
    (lambda o: o.ThreeObsToPosVel(arr3ObsKeys=_new(THREE_KEYS)), TypeError,
     "ThreeObsToPosVel() takes no keyword arguments"),
    (lambda o: o.IomodGetIpField(xf_IP=1), TypeError, "IomodGetIpField() takes no keyword arguments"),
    (lambda o: o.IomodLoadFile(5), TypeError, "Argument 'iomodInputFile' has incorrect type (expected str, got int)"),
    (lambda o: o.FindTrack(_new(KEY_LIST, 2), 2), TypeError,
     "FindTrack() takes exactly 3 positional arguments (2 given)"),
]

BATCHDC_CASES = [
    (lambda b: b.BatchDCLoadCard(card="x"), TypeError, "BatchDCLoadCard() takes no keyword arguments"),
    (lambda b: b.BatchDCSolve(satKey=None), TypeError, "BatchDCSolve() takes no keyword arguments"),
    (lambda b: b.BatchDCSaveFile("f", "x", 0), TypeError, "an integer is required"),
    (lambda b: b.BatchDCSaveFile(None, 0, saveForm=2 ** 31), OverflowError, None),
    (lambda b: b.BatchDCSolve(_sen_key()), TypeError,
     "Argument 'satKey' has incorrect type (expected korvane.data.keys.satellite_key.SatKey, "
     "got korvane.data.keys.sensor_key.SenKey)"),
    (lambda b: b.BatchDCSetParams(None, _new(REALS256), "p"), TypeError,
     "Argument 'paramInts' must not be None"),
    (lambda b: b.BatchDCSetParams(_new(INTS256), None, None), TypeError,
     "Argument 'paramReals' must not be None"),
    (lambda b: b.BatchDCSetParams(_int_buffer_200(), _new(REALS256), "p"), TypeError,
     "Argument 'paramInts' has incorrect type (expected korvane.data.integer_block.IntDataBuffer256, "
     "got korvane.data.integer_block.IntDataBuffer200)"),
    (lambda b: b.BatchDCSetParams(_new(INTS256), _new(REALS256), b"p"), TypeError,
     "Argument 'paramStr' has incorrect type (expected str, got bytes)"),
]


def _pair():
    from korvane.data.keys.sensor_satellite_key import SenSatKey
    return SenSatKey()


ONE_P_VALUES = (0, 0.0, 60.0, 1.0, 0, 0, 0, 1, 80, 0, 0.0)
SENSAT = "korvane.data.keys.sensor_satellite_key.SenSatKey"

LAMOD_CASES = [
    (lambda l: l.LamodInit(apPtr=0), TypeError, "LamodInit() takes no keyword arguments"),
    (lambda l: l.LamodGetSenSatDataAll(sensor_satellite_key=_pair()), TypeError,
     "LamodGetSenSatDataAll() takes no keyword arguments"),
    (lambda l: l.LamodSet1pAll(*ONE_P_VALUES[:10]), TypeError,
     "LamodSet1pAll() takes exactly 11 positional arguments (10 given)"),
    (lambda l: l.LamodSet1pField(1), TypeError, "LamodSet1pField() takes exactly 2 positional arguments (1 given)"),
    (lambda l: l.LamodGenObs(_pair(), 1), TypeError, "LamodGenObs() takes exactly 3 positional arguments (2 given)"),
    # numbers first, then the classes, each in parameter order
    (lambda l: l.LamodSaveFile(5, "x", 0), TypeError, "an integer is required"),
    (lambda l: l.LamodSet1pField("x", 5), TypeError, "an integer is required"),
    (lambda l: l.LamodGenObs("k", 1, "U"), TypeError, "an integer is required"),
    (lambda l: l.LamodGenObs("k", 1, 128), OverflowError, "value too large to convert to char"),
    (lambda l: l.LamodGetViewDataField("k", 2 ** 31), OverflowError, None),
    (lambda l: l.LamodComputeLookAngle("k", "t"), TypeError, None),
    (lambda l: l.LamodGenObs("k", 1, 85), TypeError,
     "Argument 'sensor_satellite_key' has incorrect type (expected %s, got str)" % SENSAT),
    (lambda l: l.LamodSenSatVisible(None, _pair()), TypeError,
     "Argument 'satellite_key' has incorrect type (expected korvane.data.keys.satellite_key.SatKey, got %s)"
     % SENSAT),
    # schedMode is an integer code, never a one-character text
    (lambda l: l.LamodSet1pAll(*ONE_P_VALUES[:8], "P", 0, 0.0), TypeError, "an integer is required"),
    (lambda l: l.LamodSet1pAll(*ONE_P_VALUES[:8], 200, 0, 0.0), OverflowError,
     "value too large to convert to char"),
    (lambda l: l.LamodCompRaDec(None), TypeError, "Argument 'xlPos' must not be None"),
    (lambda l: l.LamodSet3pAll(None), TypeError, "Argument 'joint_view_settings' must not be None"),
]


@pytest.mark.parametrize("fixture, call, error, message",
                         [("lamod_service",) + c for c in LAMOD_CASES] +
                         [("time_service",) + c for c in TIME_CASES] + [("env_service",) + c for c in ENV_CASES] +
                         [("obs_service",) + c for c in OBS_CASES] + [("obsops_service",) + c for c in OBSOPS_CASES] +
                         [("batchdc_service",) + c for c in BATCHDC_CASES])
def test_arguments_refused_at_the_entry(request, journal, fixture, call, error, message):
    service = request.getfixturevalue(fixture)
    journal.reset()
    with pytest.raises(error) as e:
        call(service)
    if message is not None:
        assert str(e.value) == message
    assert journal.lines() == []
