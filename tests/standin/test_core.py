"""The stand-in core: journal lines, forced results, the last error message,
and the main library file built on them."""

import ctypes
import math
import os

import pytest

from korvane import standin

c_int32, c_int64, c_double, c_char, c_char_p = ctypes.c_int32, ctypes.c_int64, ctypes.c_double, ctypes.c_char, ctypes.c_char_p


def export(library, name, argtypes, restype):
    function = ctypes.CDLL(standin.library_path(library))[name]
    function.argtypes = argtypes
    function.restype = restype
    return function


@pytest.fixture(autouse=True)
def journal():
    standin.journal().reset()
    yield standin.journal()


def dllmain(name):
    signatures = {
        "DllMainInit": ([], c_int64),
        "DllMainGetInfo": ([c_char_p], None),
        "DllMainLoadFile": ([c_char_p], c_int32),
        "OpenLogFile": ([c_char_p], c_int32),
        "CloseLogFile": ([], None),
        "GetLastErrMsg": ([c_char_p], None),
        "GetLastInfoMsg": ([c_char_p], None),
    }
    return export("DllMain", name, *signatures[name])


def test_paths_and_shared_journal():
    import korvane

    assert standin.folder() == os.path.join(os.path.dirname(os.path.abspath(korvane.__file__)), "_standin")
    assert standin.variant_folder("no_ObsGetField") == os.path.join(standin.folder(), "variants", "no_ObsGetField")
    assert os.path.isfile(standin.library_path("standin_core"))
    assert os.path.isfile(standin.library_path("Obs", "no_ObsGetField"))
    assert standin.journal() is standin.journal()


# Each argument kind's text: one export per kind, called with edge values.
@pytest.mark.parametrize(
    "library,name,argtypes,args,line",
    [
        ("Obs", "ObsFieldsToObsKey", [c_int32, c_int32, c_double], [-2**31, 2**31 - 1, 0.1], "ObsFieldsToObsKey(-2147483648, 2147483647, 0.1)"),
        ("Obs", "ObsRemove", [c_int64], [-2**63], "ObsRemove(-9223372036854775808)"),
        ("Obs", "ObsRemove", [c_int64], [2**63 - 1], "ObsRemove(9223372036854775807)"),
        ("Obs", "ObsTypeCToI", [c_char], [b"\x80"], "ObsTypeCToI(c-128)"),
        ("Obs", "ObsTypeCToI", [c_char], [b"\x7f"], "ObsTypeCToI(c127)"),
        ("Obs", "ObsTypeCToI", [c_char], [b"A"], "ObsTypeCToI(c65)"),
        ("Obs", "ObsTypeCToI", [c_char], [b"\x00"], "ObsTypeCToI(c0)"),
        ("Obs", "ObsLoadCard", [c_char_p], [b"B3 card, with comma"], 'ObsLoadCard("B3 card, with comma")'),
        ("Obs", "ObsLoadCard", [c_char_p], [b""], 'ObsLoadCard("")'),
        ("Obs", "ObsLoadCard", [c_char_p], [None], "ObsLoadCard(null)"),
        ("Obs", "ObsGetB3Card", [c_int64, c_char_p], [3, ctypes.create_string_buffer(512)], "ObsGetB3Card(3, out)"),
        ("Obs", "ObsGetB3Card", [c_int64, c_char_p], [3, None], "ObsGetB3Card(3, null)"),
        ("Obs", "ObsRemoveAll", [], [], "ObsRemoveAll()"),
        ("Lamod", "LamodSet3pAll", [c_int32, ctypes.POINTER(c_int32)], [1, (c_int32 * 3)(-1, 0, 2**31 - 1)], "LamodSet3pAll(1, [-1 0 2147483647])"),
        ("Lamod", "LamodSet3pAll", [c_int32, ctypes.POINTER(c_int32)], [1, None], "LamodSet3pAll(1, null)"),
        ("ObsOps", "FindTrack", [ctypes.POINTER(c_int64), c_int32, c_int32, ctypes.POINTER(c_int32)],
         [(c_int64 * 5)(*range(2**40, 2**40 + 5)), 5, 0, None],
         "FindTrack([1099511627776 1099511627777 1099511627778 ... 1099511627780], 5, 0, null)"),
        ("ObsOps", "FindTrack", [ctypes.POINTER(c_int64), c_int32, c_int32, ctypes.POINTER(c_int32)],
         [(c_int64 * 5)(*range(5)), 0, 0, None], "FindTrack([], 0, 0, null)"),
        ("BatchDC", "BatchDCSetParams", [ctypes.POINTER(c_int32), ctypes.POINTER(c_double), c_char_p],
         [(c_int32 * 256)(*range(256)), (c_double * 256)(*[j + 0.5 for j in range(256)]), b"p"],
         'BatchDCSetParams([0 1 2 ... 199], [0.5 1.5 2.5 ... 199.5], "p")'),
    ],
)
def test_argument_text(library, name, argtypes, args, line, journal):
    export(library, name, argtypes, None)(*args)
    assert journal.lines() == [line]


# Doubles are written as the shortest text that reads back to the same value.
@pytest.mark.parametrize(
    "value,text",
    [(0.1, "0.1"), (100.0, "100"), (-0.0, "-0"), (1 / 3, "0.3333333333333333"), (1e-7, "1e-07"),
     (2.5e300, "2.5e+300"), (5e-324, "5e-324"), (math.inf, "inf"), (-math.inf, "-inf")],
)
def test_double_text(value, text, journal):
    export("Obs", "ObsFieldsToObsKey", [c_int32, c_int32, c_double], c_int64)(0, 0, value)
    assert journal.lines() == ["ObsFieldsToObsKey(0, 0, %s)" % text]
    assert float(text) == value and math.copysign(1, float(text)) == math.copysign(1, value)


def test_lines_keep_call_order_across_library_files(journal):
    export("Obs", "ObsInit", [c_int64], c_int32)(1)
    export("Lamod", "LamodInit", [c_int64], c_int32)(2)
    export("Obs", "ObsInit", [c_int64], c_int32)(3)
    assert journal.lines() == ["ObsInit(1)", "LamodInit(2)", "ObsInit(3)"]


def test_reset_empties_the_journal_and_forgets_forced_results(journal):
    init = export("Obs", "ObsInit", [c_int64], c_int32)
    init(1)
    journal.force_int("ObsInit", 5)
    journal.set_last_error("old")
    journal.reset()
    assert journal.lines() == []
    assert journal.last_error() == ""
    assert init(1) == 0


def test_forced_result_is_consumed_once_by_its_export_only(journal):
    obs_init = export("Obs", "ObsInit", [c_int64], c_int32)
    lamod_init = export("Lamod", "LamodInit", [c_int64], c_int32)
    journal.force_int("ObsInit", -3)
    journal.force_int("ObsInit", 17)  # a second force replaces the first
    assert lamod_init(1) == 0
    assert [obs_init(1), obs_init(1)] == [17, 0]


def test_last_error_reaches_GetLastErrMsg(journal):
    journal.set_last_error("Satellite key not found")
    assert journal.last_error() == "Satellite key not found"
    buffer = ctypes.create_string_buffer(b"\x7f" * 129, 129)
    dllmain("GetLastErrMsg")(buffer)
    assert buffer.raw[:24] == b"Satellite key not found\x00"
    assert buffer.raw[24:] == b"\x7f" * 105
    assert journal.lines() == ["GetLastErrMsg(out)"]


def test_long_last_error_fills_128_bytes_without_terminator(journal):
    journal.set_last_error("E" * 200)
    buffer = ctypes.create_string_buffer(b"\x7f" * 129, 129)
    dllmain("GetLastErrMsg")(buffer)
    assert buffer.raw == b"E" * 128 + b"\x7f"


def test_DllMainInit_handle_needs_64_bits(journal):
    init = dllmain("DllMainInit")
    handle = init()
    assert handle >= 2**32
    assert handle == init()
    journal.force_int("DllMainInit", -1)
    assert init() == -1
    assert journal.lines() == ["DllMainInit()"] * 3


@pytest.mark.parametrize("name,text", [("DllMainGetInfo", b"Stand-in DllMain 1.0".ljust(128)),
                                       ("GetLastInfoMsg", b"Stand-in DllMain: nothing to report\x00")])
def test_DllMain_texts(name, text, journal):
    buffer = ctypes.create_string_buffer(b"\x7f" * 129, 129)
    dllmain(name)(buffer)
    assert buffer.raw[:len(text)] == text
    assert buffer.raw[128] == 0x7f
    assert journal.lines() == ["%s(out)" % name]


@pytest.mark.parametrize("name", ["DllMainLoadFile", "OpenLogFile"])
def test_DllMain_file_exports(name, journal, tmp_path):
    function = dllmain(name)
    path = str(tmp_path / "main.log")
    assert function(path.encode()) == 0
    journal.force_int(name, 4)
    assert function(path.encode()) == 4
    dllmain("CloseLogFile")()
    assert journal.lines() == ['%s("%s")' % (name, path)] * 2 + ["CloseLogFile()"]
    assert list(tmp_path.iterdir()) == []


def test_journal_switch(journal):
    """Off, exports write no line but still compute and honour forced results."""
    utc_to_tai = export("TimeFunc", "UTCToTAI", [c_double], c_double)
    remove = export("Obs", "ObsRemove", [c_int64], c_int32)
    assert journal.enabled
    try:
        journal.enabled = False
        assert utc_to_tai(1.0) == utc_to_tai(1.0)
        journal.force_int("ObsRemove", 7)
        assert remove(5) == 7
        assert remove(5) == 1      # no observation 5 is loaded
        assert journal.lines() == []
    finally:
        journal.enabled = True
    remove(6)
    assert journal.lines() == ["ObsRemove(6)"]
