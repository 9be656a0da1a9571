"""Text arguments the library would read only in part: it stops at the
first NUL, and it reads at most 512 characters of a file name.  Such text is
refused before the library is called, naming the parameter, on every path
(Python callers and the method table); a tail of NULs only, as the
fixed-width text results carry, and a name of exactly 512 characters go
through whole."""

import pytest

from korvane.data.double_data_buffer import DoubleDataBuffer128, DoubleDataBuffer256
from korvane.data.integer_block import IntDataBuffer256
from korvane.data.keys.observation_key import ObsKey

FILE = "file"  # a file-name parameter: the width check applies too


def main_service():
    from korvane.services.library_main_front import DllMainService
    return DllMainService()


def obs_key():
    key = ObsKey()
    key.set_key_and_verify(11)
    return key


# service fixture, operation, call with the text `t`, parameter, kind
TEXTS = [
    (None, "DllMainLoadFile", lambda s, t: s.DllMainLoadFile(t), "dllMainFile", FILE),
    (None, "OpenLogFile", lambda s, t: s.OpenLogFile(t), "fileName", FILE),
    ("time_service", "TConLoadFile", lambda s, t: s.TConLoadFile(t), "tconFile", FILE),
    ("time_service", "TimeFuncLoadFile", lambda s, t: s.TimeFuncLoadFile(t), "tconFile", FILE),
    ("time_service", "TConSaveFile", lambda s, t: s.TConSaveFile(t, 0, 0), "tConFile", FILE),
    ("time_service", "DTGToUTC", lambda s, t: s.DTGToUTC(t), "dtg", None),
    ("env_service", "EnvLoadFile", lambda s, t: s.EnvLoadFile(t), "envFile", FILE),
    ("env_service", "EnvSaveFile", lambda s, t: s.EnvSaveFile(t, 0, 0), "envConstFile", FILE),
    ("env_service", "EnvSetGeoStr", lambda s, t: s.EnvSetGeoStr(t), "geoStr", None),
    ("obs_service", "ObsLoadFile", lambda s, t: s.ObsLoadFile(t), "obsFile", FILE),
    ("obs_service", "ObsSaveFile", lambda s, t: s.ObsSaveFile(t, 0, 0), "obsFile", FILE),
    ("obs_service", "ObsLoadCard", lambda s, t: s.ObsLoadCard(t), "card", None),
    ("obs_service", "ObsAddFrB3Card", lambda s, t: s.ObsAddFrB3Card(t), "card", None),
    ("obs_service", "ObsSetField", lambda s, t: s.ObsSetField(obs_key(), 4, t), "strValue", None),
    ("obs_service", "ObsB3Parse", lambda s, t: s.ObsB3Parse(t), "b3ObsCard", None),
    ("obs_service", "ObsLoadFileGID", lambda s, t: s.ObsLoadFileGID(t, 3), "obsFile", FILE),
    ("obs_service", "ObsSaveFileGID", lambda s, t: s.ObsSaveFileGID(t, 3, 0, 0), "obsFile", FILE),
    ("obsops_service", "IomodLoadFile", lambda s, t: s.IomodLoadFile(t), "iomodInputFile", FILE),
    ("obsops_service", "IomodSaveFile", lambda s, t: s.IomodSaveFile(t, 0, 0), "iomodFile", FILE),
    ("obsops_service", "IomodSetIpAll", lambda s, t: s.IomodSetIpAll(0, 0, 1, 2, t, 0, 0, DoubleDataBuffer128()),
     "satName", None),
    ("obsops_service", "IomodSetIpField", lambda s, t: s.IomodSetIpField(4, t), "valueStr", None),
    ("batchdc_service", "BatchDCLoadFile", lambda s, t: s.BatchDCLoadFile(t), "batchDCInputFile", FILE),
    ("batchdc_service", "BatchDCLoadCard", lambda s, t: s.BatchDCLoadCard(t), "card", None),
    ("batchdc_service", "BatchDCSaveFile", lambda s, t: s.BatchDCSaveFile(t, 0, 0), "batchDCFile", FILE),
    ("batchdc_service", "BatchDCSetParams",
     lambda s, t: s.BatchDCSetParams(IntDataBuffer256(), DoubleDataBuffer256(), t), "paramStr", None),
    ("lamod_service", "LamodLoadFile", lambda s, t: s.LamodLoadFile(t), "lamodInputFile", FILE),
    ("lamod_service", "LamodLoadCard", lambda s, t: s.LamodLoadCard(t), "card", None),
    ("lamod_service", "LamodSaveFile", lambda s, t: s.LamodSaveFile(t, 0, 0), "lamodFile", FILE),
    ("lamod_service", "LamodSet1pField", lambda s, t: s.LamodSet1pField(4, t), "valueStr", None),
    ("lamod_service", "LamodSetObsFileName", lambda s, t: s.LamodSetObsFileName(t), "obsFile", FILE),
]
IDS = [row[1] for row in TEXTS]


@pytest.fixture
def service_of(request, registry, journal):
    def get(fixture):
        service = request.getfixturevalue(fixture) if fixture else main_service()
        journal.reset()
        return service
    return get


@pytest.mark.parametrize("fixture, name, call, param, kind", TEXTS, ids=IDS)
def test_a_nul_with_text_after_it_is_refused(service_of, journal, fixture, name, call, param, kind):
    service = service_of(fixture)
    for text in ("/x/keep.txt\0.bak", "\0x", "AB\0\0C\0"):
        with pytest.raises(ValueError) as e:
            call(service, text)
        assert str(e.value) == "embedded null character in '%s'" % param
        assert journal.lines() == []


@pytest.mark.parametrize("fixture, name, call, param, kind", [r for r in TEXTS if r[4] == FILE],
                         ids=[r[1] for r in TEXTS if r[4] == FILE])
def test_a_file_name_past_512_characters_is_refused(service_of, journal, tmp_path, fixture, name, call, param, kind):
    service = service_of(fixture)
    for n in (513, 600, 5000):
        name_ = str(tmp_path / ("n" * n))[-n:]
        with pytest.raises(ValueError) as e:
            call(service, name_)
        assert str(e.value) == "'%s' is %d characters long; the library reads at most 512" % (param, n)
        # a NUL tail does not shorten what is counted, nor hide a long name
        with pytest.raises(ValueError) as e:
            call(service, name_ + "\0" * 10)
        assert str(e.value) == "'%s' is %d characters long; the library reads at most 512" % (param, n)
    assert journal.lines() == []


@pytest.mark.parametrize("fixture, name, call, param, kind", TEXTS, ids=IDS)
def test_what_the_library_reads_whole_goes_through(service_of, journal, tmp_path, fixture, name, call, param,
                                                  kind):
    """A tail of NULs only (a fixed-width result handed back) and a file
    name of exactly 512 characters reach the library, which reads the text
    before the tail."""
    service = service_of(fixture)
    start = str(tmp_path / "f") if kind == FILE else "abc"
    texts = [start + "\0" * (512 - len(start))]
    if kind == FILE:
        texts.append(start + "x" * (512 - len(start)))
    for text in texts:
        journal.reset()
        call(service, text)
        lines = [line for line in journal.lines() if line.startswith(name + "(")]
        assert len(lines) == 1 and '"%s"' % text.rstrip("\0") in lines[0]


@pytest.mark.parametrize("name, args, message", [
    ("ObsLoadFile", ("a\0b",), "embedded null character in 'obsFile'"),
    ("ObsSaveFile", ("f" * 513, 0, 0), "'obsFile' is 513 characters long; the library reads at most 512"),
    ("ObsLoadCard", ("card\0more",), "embedded null character in 'card'"),
])
def test_the_method_table_refuses_as_the_entry_does(obs_service, journal, through_table, name, args, message):
    with pytest.raises(ValueError) as e:
        through_table(obs_service, name, *args)
    assert str(e.value) == message
    assert journal.lines() == []


def test_a_nul_character_of_its_own_is_a_type_character(obs_service, journal):
    """ObsTypeCToI hands the library one C char, not terminated text: the
    NUL character is the char 0."""
    obs_service.ObsTypeCToI("\0")
    assert journal.lines() == ["ObsTypeCToI(c0)"]
