"""Fixtures of the time and environment service tests: the services on the
stand-in library, and a way to reach an operation through the class's method
table, the path that C callers (and the services' own initialize) take."""

import ctypes
import traceback

import pytest

I, L, D, O = ctypes.c_int32, ctypes.c_int64, ctypes.c_double, ctypes.py_object
B = ctypes.c_byte  # a C char

# Method-table order with each slot's C result and arguments after the object
# (text and objects travel as object pointers).
LIFECYCLE = [("initialize", O, []), ("deinitialize", O, []), ("_load_required_services", O, [])]

TIME_TABLE = LIFECYCLE + [
    ("TimeFuncInit", I, [L]),
    ("TimeFuncGetInfo", O, []),
    ("TConLoadFile", I, [O]),
    ("TimeFuncLoadFile", I, [O]),
    ("IsTConFileLoaded", I, []),
    ("TConSaveFile", I, [O, I, I]),
    ("TConAddARec", I, [D] * 7),
    ("TConAddOne", I, [D] * 6),
    ("UTCToTConRec", O, [D]),
    ("TConRemoveAll", I, []),
    ("UTCToDTG20", O, [D]),
    ("UTCToDTG19", O, [D]),
    ("UTCToDTG17", O, [D]),
    ("UTCToDTG15", O, [D]),
    ("DTGToUTC", D, [O]),
    ("UTCToTAI", D, [D]),
    ("UTCToUT1", D, [D]),
    ("UTCToET", D, [D]),
    ("TAIToUTC", D, [D]),
    ("TAIToUT1", D, [D]),
    ("YrDaysToUTC", D, [I, D]),
    ("UTCToYrDays", O, [D]),
    ("TimeComps1ToUTC", D, [I, I, I, I, D]),
    ("UTCToTimeComps1", O, [D]),
    ("TimeComps2ToUTC", D, [I, I, I, I, I, D]),
    ("UTCToTimeComps2", O, [D]),
    ("ThetaGrnwch", D, [D, L]),
    ("ThetaGrnwchFK4", D, [D]),
    ("ThetaGrnwchFK5", D, [D]),
    ("TimeConvFrTo", D, [I, D]),
    ("Get6P", O, []),
    ("Set6P", O, [I, I, D, D, D]),
    ("Get6PCardLine", O, []),
]

ENV_TABLE = LIFECYCLE + [
    ("EnvInit", I, [L]),
    ("EnvGetInfo", O, []),
    ("EnvLoadFile", I, [O]),
    ("EnvSaveFile", I, [O, I, I]),
    ("EnvGetFkIdx", I, []),
    ("EnvSetFkIdx", O, [I]),
    ("EnvGetGeoIdx", I, []),
    ("EnvSetGeoIdx", O, [I]),
    ("EnvGetGeoStr", O, []),
    ("EnvSetGeoStr", O, [O]),
    ("EnvGetGeoConst", D, [I]),
    ("EnvGetFkConst", D, [I]),
    ("EnvGetFkPtr", L, []),
]

# Keys, records and vectors travel as object pointers; chars as bytes.
OBS_FIELDS_12 = [B, I, I] + [D] * 8 + [B]
OBS_TABLE = LIFECYCLE + [
    ("ObsInit", I, [L]),
    ("ObsGetInfo", O, []),
    ("ObsSetTTYYear", O, [I]),
    ("ObsLoadFile", I, [O]),
    ("ObsSaveFile", I, [O, I, I]),
    ("ObsRemove", O, [O]),
    ("ObsRemoveAll", I, []),
    ("ObsGetCount", I, []),
    ("ObsGetLoaded", O, [I]),
    ("ObsLoadCard", I, [O]),
    ("ObsAddFrB3Card", O, [O]),
    ("ObsAddFrFields", O, [O]),
    ("ObsGetAllFields", O, [O]),
    ("ObsUpdateFrFields", O, [O]),
    ("ObsGetField", O, [O, I]),
    ("ObsSetField", O, [O, I, O]),
    ("ObsGetB3Card", O, [O]),
    ("ObsGetTTYCard", O, [O]),
    ("ObsFieldsToB3Card", O, OBS_FIELDS_12 + [I] * 4 + [O]),
    ("ObsFieldsToTTYCard", O, OBS_FIELDS_12 + [O]),
    ("ObsFieldsToObsKey", L, [I, I, D]),
    ("ObsB3Parse", O, [O]),
    ("ObsLoadFileGID", I, [O, I]),
    ("ObsSaveFileGID", I, [O, I, I, I]),
    ("ObsRemoveGID", I, [I]),
    ("ObsGetCountGID", I, [I]),
    ("ObsGetLoadedGID", O, [I, I]),
    ("ObsTypeCToI", I, [O]),
    ("ObsTypeIToC", O, [I]),
]

OBSOPS_TABLE = LIFECYCLE + [
    ("ObsOpsInit", I, [L]),
    ("ObsOpsGetInfo", O, []),
    ("IomodLoadFile", I, [O]),
    ("IomodSaveFile", I, [O, I, I]),
    ("IomodGetIpCard", O, []),
    ("IomodGetIpAll", O, []),
    ("IomodSetIpAll", O, [I, I, I, I, O, I, I, O]),
    ("IomodGetIpField", O, [I]),
    ("IomodSetIpField", O, [I, O]),
    ("ManyObsToPosVel", O, [O, I]),
    ("ThreeObsToPosVel", O, [O]),
    ("TwoObsToPosVel", O, [O]),
    ("FindTrack", O, [O, I, I]),
    ("ATrackToPosVel", O, [O, I, I]),
]

BATCHDC_TABLE = LIFECYCLE + [
    ("BatchDCInit", I, [L]),
    ("BatchDCGetInfo", O, []),
    ("BatchDCLoadFile", I, [O]),
    ("BatchDCLoadCard", I, [O]),
    ("BatchDCSaveFile", I, [O, I, I]),
    ("BatchDCGetParams", O, []),
    ("BatchDCSetParams", O, [O, O, O]),
    ("BatchDCSolve", O, [O]),
]

ONE_P = [I, D, D, D, I, I, I, I, B, I, D]
LAMOD_TABLE = LIFECYCLE + [
    ("LamodInit", I, [L]),
    ("LamodGetInfo", O, []),
    ("LamodLoadFile", I, [O]),
    ("LamodLoadCard", I, [O]),
    ("LamodSaveFile", I, [O, I, I]),
    ("LamodGetNumOfSensSats", O, []),
    ("LamodGetSenNums", O, []),
    ("LamodGetSatNums", O, []),
    ("LamodGet1pCard", O, []),
    ("LamodGet1pAll", O, []),
    ("LamodSet1pAll", O, ONE_P),
    ("LamodGet1pField", O, [I]),
    ("LamodSet1pField", O, [I, O]),
    ("LamodGet3pAll", O, []),
    ("LamodSet3pAll", O, [O]),
    ("LamodGetObsFileName", O, []),
    ("LamodSetObsFileName", O, [O]),
    ("LamodSenSatVisible", I, [O, O]),
    ("LamodInitSenSat", O, [O, O]),
    ("LamodGetSenSatDataAll", O, [O]),
    ("LamodGetSenSatDataField", O, [O, I]),
    ("LamodGetNumPasses", I, [O]),
    ("LamodGetRiseCulmSetTimes", O, [O]),
    ("LamodComputeLookAngle", O, [O, D]),
    ("LamodGetOrbSenViewdata", O, [O]),
    ("LamodGetViewDataField", I, [O, I]),
    ("LamodCompRaDec", O, [O]),
    ("LamodGenObs", O, [O, I, B]),
    ("LamodRemoveSenSat", O, [O]),
    ("LamodRemoveAllSenSats", I, []),
    ("LamodReset", O, []),
]

TABLES = {"_TimeFuncService": TIME_TABLE, "_EnvConstService": ENV_TABLE, "_ObsService": OBS_TABLE,
          "_ObsOpsService": OBSOPS_TABLE, "_BatchDCService": BATCHDC_TABLE, "_LamodService": LAMOD_TABLE}

_capsule_pointer = ctypes.pythonapi.PyCapsule_GetPointer
_capsule_pointer.restype = ctypes.c_void_p
_capsule_pointer.argtypes = [ctypes.py_object, ctypes.c_char_p]


def call_through_table(obj, name, *args):
    """Calls operation `name` of `obj` through the method table that its
    implementation class publishes, as another module's C code would."""
    cls = next(c for c in type(obj).__mro__ if "__kv_vtable__" in c.__dict__)
    table = TABLES[cls.__name__]
    index = [entry[0] for entry in table].index(name)
    _, restype, argtypes = table[index]
    base = _capsule_pointer(cls.__dict__["__kv_vtable__"], b"korvane.vtable")
    address = ctypes.c_void_p.from_address(base + index * ctypes.sizeof(ctypes.c_void_p)).value
    # PYFUNCTYPE: the slot runs with the interpreter lock and its exception is raised here.
    slot = ctypes.PYFUNCTYPE(restype, ctypes.py_object, *argtypes)(address)
    return slot(obj, *args)


call_through_table.tables = TABLES


@pytest.fixture
def through_table():
    """call(obj, name, *args): the operation reached through the method table;
    `.tables` gives each implementation class's slots in order."""
    return call_through_table


@pytest.fixture
def override_result(journal, through_table):
    """check(service, name, args, answer, expected): `service` overrides
    operation `name` to answer `answer`. Python callers get the answer as
    it is; through the method table the slot takes it by its kind, giving
    `expected` (of the same type), or raising it (an exception: its type and
    message; an exception class: its type). The library is not called."""
    def check(service, name, args, answer, expected):
        journal.reset()
        assert getattr(service, name)(*args) is answer
        if isinstance(expected, BaseException) or isinstance(expected, type) and issubclass(expected, BaseException):
            with pytest.raises(type(expected) if isinstance(expected, BaseException) else expected) as e:
                through_table(service, name, *args)
            if isinstance(expected, BaseException):
                assert str(e.value) == str(expected)
        else:
            result = through_table(service, name, *args)
            assert result == expected and type(result) is type(expected)
        assert journal.lines() == []
    return check


@pytest.fixture
def raised_inside(journal):
    """check(error, where, operation, *args): the operation raises `error`
    without calling the library, and the traceback names `where`."""
    def check(error, where, operation, *args):
        with pytest.raises(error) as e:
            operation(*args)
        assert journal.lines() == []
        assert where in "".join(traceback.format_exception(e.type, e.value, e.tb))
    return check


@pytest.fixture
def time_service(registry, journal):
    """The time service, with an empty timing-constants table and zero 6P
    settings (the stand-in keeps them while its file stays loaded)."""
    from korvane.services.timekeeping_front import TimeFuncService

    service = TimeFuncService()
    service.TConRemoveAll()
    service.Set6P(0, 0, 0.0, 0.0, 0.0)
    journal.reset()
    return service


@pytest.fixture
def obs_service(registry, journal):
    """The observation service, with an empty observation set (its
    initialisation empties the stand-in's set)."""
    from korvane.services.observation_front import ObsService

    service = ObsService()
    journal.reset()
    return service


@pytest.fixture
def env_service(registry, journal):
    """The environment service, at the library's defaults (WGS-72, FK5)."""
    from korvane.services.earth_model_front import EnvConstService

    service = EnvConstService()
    journal.reset()
    return service


@pytest.fixture
def obsops_service(registry, journal):
    """The observation-operations service, its IOMOD parameters at zero and
    the observation set empty (their initialisations reset both)."""
    from korvane.services.observation_ops_front import ObsOpsService

    service = ObsOpsService()
    journal.reset()
    return service


@pytest.fixture
def batchdc_service(registry, journal):
    """The batch differential correction service, its parameters at zero."""
    from korvane.services.orbit_fit_front import BatchDCService

    service = BatchDCService()
    journal.reset()
    return service


@pytest.fixture
def lamod_service(registry, journal):
    """The look-angle service, with no input, default settings and no pairs
    (its initialisation empties the stand-in)."""
    from korvane.services.lookangle_front import LamodService

    service = LamodService()
    journal.reset()
    return service
