"""The environment service end to end on the stand-in library: the GEO and FK
settings, their constants and file, argument handling and overrides.  The
lifecycle shared with the time service is tested in test_timekeeping."""

import pickle

import pytest

from korvane.services._earth_model_core import _EnvConstService
from korvane.services.earth_model_front import EnvConstService

QUAL = "korvane.services._earth_model_core._EnvConstService."

# model index, name, equatorial radius (km), gravitational parameter (km^3/s^2)
GEO_MODELS = [
    (72, "WGS-72", 6378.135, 398600.8),
    (84, "WGS-84", 6378.137, 398600.5),
    (96, "EGM-96", 6378.1363, 398600.4415),
]
RADIUS, MU = 6, 10  # the stand-in's constant indices

# index, FK4 value, FK5 value
FK_CONSTANTS = [
    (1, 1.72027916940703639e-2, 1.72027916940703639e-2),  # C1
    (2, 0.0, 5.07551419432269442e-15),                     # C1DOT
    (3, 1.7321343856509374, 1.7321343856509374),           # THGR70
]


def test_defaults_and_version(env_service, journal):
    assert env_service.EnvGetGeoStr() == "WGS-72"  # six bytes, no terminator, nothing added
    assert env_service.EnvGetGeoIdx() == 72
    assert env_service.EnvGetFkIdx() == 5
    info = env_service.EnvGetInfo()
    assert len(info) == 128 and info.rstrip("\0") == "korvane stand-in EnvConst 1.0 (test fixture)"
    assert journal.lines() == ["EnvGetGeoStr(out)", "EnvGetGeoIdx()", "EnvGetFkIdx()", "EnvGetInfo(out)"]


@pytest.mark.parametrize("index, name, radius, mu", GEO_MODELS)
def test_geo_model_by_index_and_by_name(env_service, index, name, radius, mu):
    assert env_service.EnvSetGeoIdx(index) is None
    assert (env_service.EnvGetGeoStr(), env_service.EnvGetGeoIdx()) == (name, index)
    assert env_service.EnvGetGeoConst(RADIUS) == radius
    assert env_service.EnvGetGeoConst(MU) == mu
    env_service.EnvSetGeoIdx(72 if index != 72 else 84)
    assert env_service.EnvSetGeoStr(name.lower()) is None  # the library matches the name
    assert (env_service.EnvGetGeoStr(), env_service.EnvGetGeoIdx()) == (name, index)


def test_setters_report_nothing(env_service, journal):
    # the library keeps its setting for values it does not know; the setter says nothing
    assert env_service.EnvSetGeoIdx(85) is None
    assert env_service.EnvSetGeoStr("WGS-8") is None
    assert env_service.EnvSetFkIdx(6) is None
    assert (env_service.EnvGetGeoIdx(), env_service.EnvGetFkIdx()) == (72, 5)
    assert journal.lines()[:3] == ["EnvSetGeoIdx(85)", 'EnvSetGeoStr("WGS-8")', "EnvSetFkIdx(6)"]


@pytest.mark.parametrize("fk", [4, 5])
def test_fk_model_and_its_constants(env_service, fk):
    env_service.EnvSetFkIdx(fk)
    assert env_service.EnvGetFkIdx() == fk
    for index, fk4, fk5 in FK_CONSTANTS:
        value = env_service.EnvGetFkConst(index)
        assert type(value) is float and value == (fk4 if fk == 4 else fk5)


def test_fk_handle_is_the_full_64_bit_value(env_service, journal):
    handle = env_service.EnvGetFkPtr()
    assert type(handle) is int and handle > 2 ** 32 and handle == env_service.EnvGetFkPtr()
    journal.force_int("EnvGetFkPtr", -2 ** 63 + 5)
    assert env_service.EnvGetFkPtr() == -2 ** 63 + 5


def test_settings_file_save_and_load(env_service, journal, tmp_path):
    path = str(tmp_path / "env.txt")
    env_service.EnvSetGeoIdx(84)
    env_service.EnvSetFkIdx(4)
    journal.reset()
    assert env_service.EnvSaveFile(path, 0, 0) == 0
    assert env_service.EnvSaveFile(envConstFile=path, saveMode=0, saveForm=0) == 0
    assert journal.lines() == ['EnvSaveFile("%s", 0, 0)' % path] * 2
    assert (tmp_path / "env.txt").read_text() == "FK=4\nGEO=84\n"

    env_service.EnvSetGeoIdx(72)
    env_service.EnvSetFkIdx(5)
    assert env_service.EnvLoadFile(path) == 0
    assert (env_service.EnvGetGeoStr(), env_service.EnvGetFkIdx()) == ("WGS-84", 4)

    # the library's codes come back as they are
    assert env_service.EnvLoadFile(str(tmp_path / "missing.txt")) == 1
    assert env_service.EnvSaveFile(path, 1, 1) == 3
    journal.force_int("EnvLoadFile", -7)
    assert env_service.EnvLoadFile(path) == -7


def test_numbers_are_converted(env_service, journal):
    env_service.EnvSetGeoIdx(84.9)
    env_service.EnvGetGeoConst(True)
    env_service.EnvInit(-1)
    assert journal.lines() == ["EnvSetGeoIdx(84)", "EnvGetGeoConst(1)", "EnvInit(-1)"]


@pytest.mark.parametrize("name, args, error", [
    ("EnvLoadFile", (None,), TypeError),
    ("EnvLoadFile", ("r\u00e9glages.txt",), UnicodeEncodeError),
    ("EnvSaveFile", (None, 0, 0), TypeError),
    ("EnvSetGeoStr", (None,), TypeError),
    ("EnvSetGeoStr", ("WGS-\u2167",), UnicodeEncodeError),
])
def test_failures_inside_an_operation_are_raised(env_service, raised_inside, name, args, error):
    raised_inside(error, QUAL + name, getattr(env_service, name), *args)


class Overrides(_EnvConstService):
    answers = {}

    def EnvGetGeoStr(self): return self.answers["EnvGetGeoStr"]
    def EnvGetGeoIdx(self): return self.answers["EnvGetGeoIdx"]
    def EnvGetFkPtr(self): return self.answers["EnvGetFkPtr"]
    def EnvSetGeoStr(self, geoStr): return self.answers["EnvSetGeoStr"]


@pytest.mark.parametrize("name, args, answer, expected", [
    ("EnvGetGeoStr", (), "EGM-96", "EGM-96"),
    ("EnvGetGeoStr", (), 7, TypeError("Expected str, got int")),
    ("EnvGetGeoIdx", (), "x", TypeError("an integer is required")),
    ("EnvGetGeoIdx", (), 84.5, 84),
    ("EnvGetFkPtr", (), 2 ** 40, 2 ** 40),
    ("EnvSetGeoStr", ("WGS-84",), "kept", "kept"),
])
def test_overrides(registry, override_result, monkeypatch, name, args, answer, expected):
    monkeypatch.setattr(Overrides, "answers", {name: answer})
    override_result(Overrides(), name, args, answer, expected)


def test_pickling_refused_with_the_bindings_message(registry):
    with pytest.raises(TypeError) as e:
        pickle.dumps(EnvConstService())
    assert str(e.value) == (
        "self.fp_EnvGetFkConst,self.fp_EnvGetFkIdx,self.fp_EnvGetFkPtr,self.fp_EnvGetGeoConst,"
        "self.fp_EnvGetGeoIdx,self.fp_EnvGetGeoStr,self.fp_EnvGetInfo,self.fp_EnvInit,self.fp_EnvLoadFile,"
        "self.fp_EnvSaveFile,self.fp_EnvSetFkIdx,self.fp_EnvSetGeoIdx,self.fp_EnvSetGeoStr"
        " cannot be converted to a Python object for pickling")
