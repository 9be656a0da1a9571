"""The batch differential correction service end to end on the stand-in
library: parameters set and read (200 of 256 elements), saved and loaded,
cards, the recording solve, the satellite key, overrides and the mended
faults."""

import traceback

import pytest

from korvane.data.double_data_buffer import DoubleDataBuffer256
from korvane.data.integer_block import IntDataBuffer256
from korvane.data.keys.satellite_key import SatKey
from korvane.services._orbit_fit_core import _BatchDCService

QUAL = "korvane.services._orbit_fit_core._BatchDCService."
REALS = [0.1, -0.0, 1e-300, 6378.135, -2.5e10, float("inf")]


def buffers(first_int=-100):
    """A full integer and double buffer: every one of the 256 elements set."""
    ints, reals = IntDataBuffer256(), DoubleDataBuffer256()
    for k in range(256):
        ints.data[k] = first_int + k
        reals.data[k] = REALS[k % len(REALS)] * (k + 1)
    return ints, reals


def expected(buffer):
    """What the library keeps of a buffer: its first 200 elements."""
    return list(buffer.data[:200]) + [0] * 56


def sat_key(value):
    key = SatKey()
    key.set_key_and_verify(value)
    return key


def test_info_keeps_its_width(batchdc_service):
    info = batchdc_service.BatchDCGetInfo()
    assert len(info) == 128 and info.startswith("korvane stand-in BatchDC 1.0")


def test_set_and_get_params(batchdc_service, journal):
    ints, reals = buffers()
    assert batchdc_service.BatchDCSetParams(ints, reals, "P card text") is None
    # the library reads 200 elements of each
    assert journal.lines() == ['BatchDCSetParams([-100 -99 -98 ... 99], [0.1 -0 3e-300 ... -0], "P card text")']
    got_ints, got_reals, text = batchdc_service.BatchDCGetParams()
    assert type(got_ints) is IntDataBuffer256 and type(got_reals) is DoubleDataBuffer256
    assert list(got_ints.data) == expected(ints) and list(got_reals.data) == expected(reals)
    assert text == "P card text" + "\0" * (512 - 11)
    again = batchdc_service.BatchDCGetParams()
    assert again[0] is not got_ints and again[1] is not got_reals
    got_ints.data[0] = 12345  # a returned buffer is the caller's own
    assert batchdc_service.BatchDCGetParams()[0].data[0] == -100
    assert batchdc_service.BatchDCSetParams(paramInts=got_ints, paramReals=got_reals, paramStr="") is None
    assert batchdc_service.BatchDCGetParams()[0].data[0] == 12345


def test_save_and_load_file(batchdc_service, tmp_path):
    path = str(tmp_path / "batchdc.txt")
    ints, reals = buffers()
    batchdc_service.BatchDCSetParams(ints, reals, "first \x01 text")
    assert batchdc_service.BatchDCSaveFile(path, 0, 0) == 0
    saved = batchdc_service.BatchDCGetParams()
    batchdc_service.BatchDCSetParams(*buffers(7), "second")
    assert batchdc_service.BatchDCSaveFile(batchDCFile=path, saveMode=1, saveForm=0) == 0
    batchdc_service.BatchDCInit(0)
    assert batchdc_service.BatchDCLoadFile(path) == 0
    assert batchdc_service.BatchDCGetParams()[2].rstrip("\0") == "second"  # the last block wins
    assert batchdc_service.BatchDCSaveFile(path, 0, 0) == 0
    batchdc_service.BatchDCSetParams(*saved)
    assert batchdc_service.BatchDCSaveFile(path, 0, 0) == 0  # 0 creates it anew
    batchdc_service.BatchDCInit(0)
    assert batchdc_service.BatchDCLoadFile(path) == 0
    ints_back, reals_back, text = batchdc_service.BatchDCGetParams()
    assert list(ints_back.data) == list(saved[0].data) and text == saved[2]
    assert [repr(x) for x in reals_back.data] == [repr(x) for x in saved[1].data]  # exactly, -0.0 included


@pytest.mark.parametrize("call, code", [
    (lambda s, d: s.BatchDCSaveFile(str(d / "f.txt"), 0, 1), 2),
    (lambda s, d: s.BatchDCSaveFile(str(d / "missing" / "f.txt"), 0, 0), 1),
    (lambda s, d: s.BatchDCLoadFile(str(d / "missing.txt")), 1),
    (lambda s, d: (d / "garbled.txt").write_text("BATCHDC\ntext\nints 1 2\n") and s.BatchDCLoadFile(
        str(d / "garbled.txt")), 1),
    (lambda s, d: s.BatchDCLoadCard(""), 1),
])
def test_codes_are_returned_and_nothing_changes(batchdc_service, tmp_path, call, code):
    batchdc_service.BatchDCSetParams(*buffers(), "kept")
    assert call(batchdc_service, tmp_path) == code
    ints, _, text = batchdc_service.BatchDCGetParams()
    assert ints.data[0] == -100 and text.rstrip("\0") == "kept"


def test_load_card(batchdc_service, journal):
    card = "P  1  0  0 0.5 1e-3 batch card"
    assert batchdc_service.BatchDCLoadCard(card) == 0
    assert batchdc_service.BatchDCGetParams()[2] == card + "\0" * (512 - len(card))
    assert journal.lines()[0] == 'BatchDCLoadCard("%s")' % card


def test_solve_echoes_the_parameters_in_force(batchdc_service, journal):
    ints, reals = buffers()
    batchdc_service.BatchDCSetParams(ints, reals, "used")
    journal.reset()
    code, dc_ints, dc_reals, text = batchdc_service.BatchDCSolve(sat_key(42))
    assert journal.lines() == ["BatchDCSolve(42, out, out, out)"]
    assert code == 0 and type(dc_ints) is IntDataBuffer256 and type(dc_reals) is DoubleDataBuffer256
    assert list(dc_ints.data) == expected(ints) and list(dc_reals.data) == expected(reals)
    assert text == "BatchDC solution for satellite 42" + "\0" * (512 - 33)
    assert batchdc_service.BatchDCSolve(sat_key(42))[1] is not dc_ints  # new buffers each call


@pytest.mark.parametrize("value", [0, -1])
def test_solve_of_no_satellite_returns_its_code_and_empty_outputs(batchdc_service, journal, value):
    batchdc_service.BatchDCSetParams(*buffers(), "used")
    key = SatKey()
    if value == 0:
        key.set_key_and_verify(0)  # recorded as an error on the key, the key now 0
    code, dc_ints, dc_reals, text = batchdc_service.BatchDCSolve(key)
    assert (code, list(dc_ints.data), list(dc_reals.data), text) == (1, [0] * 256, [0.0] * 256, "\0" * 512)
    assert journal.last_error().startswith("BatchDCSolve: ")


def test_a_forced_code_still_gives_every_output(batchdc_service, journal):
    journal.force_int("BatchDCSolve", 9)
    code, dc_ints, _, text = batchdc_service.BatchDCSolve(sat_key(7))
    assert code == 9 and text.startswith("BatchDC solution for satellite 7\0")


class KeyOf(SatKey):
    """A satellite key whose `key` the service reads by attribute."""
    value = None

    @property
    def key(self):
        return self.value


@pytest.mark.parametrize("value, sent, error", [(77, 77, None), (7.9, 7, None), ("7", None, TypeError),
                                                (None, None, TypeError), (2 ** 63, None, OverflowError)])
def test_the_key_is_read_by_attribute(batchdc_service, journal, value, sent, error):
    key = KeyOf()
    key.value = value
    if error is None:
        assert batchdc_service.BatchDCSolve(key)[3].startswith("BatchDC solution for satellite %d\0" % sent)
        assert journal.lines() == ["BatchDCSolve(%d, out, out, out)" % sent]
    else:
        with pytest.raises(error):
            batchdc_service.BatchDCSolve(key)
        assert journal.lines() == []


def test_solve_of_none_raises_attribute_error(batchdc_service, journal):
    with pytest.raises(AttributeError) as e:
        batchdc_service.BatchDCSolve(None)
    assert "'NoneType' object has no attribute 'key'" in str(e.value)
    assert QUAL + "BatchDCSolve" in "".join(traceback.format_exception(e.type, e.value, e.tb))
    assert journal.lines() == []


# -- overrides and the mended faults ---------------------------------------------------------------

class Overrides(_BatchDCService):
    result = None

    def BatchDCGetInfo(self): return self.result
    def BatchDCLoadCard(self, card): return self.result
    def BatchDCSolve(self, satKey): return self.result


@pytest.mark.parametrize("name, args, answer, expected", [
    ("BatchDCGetInfo", (), 5, TypeError("Expected str, got int")),
    ("BatchDCGetInfo", (), "text", "text"),
    ("BatchDCLoadCard", ("c",), "x", TypeError("an integer is required")),
    ("BatchDCLoadCard", ("c",), 3.7, 3),
    ("BatchDCSolve", (None,), [1], [1]),
])
def test_override_results_are_taken_by_kind(registry, override_result, name, args, answer, expected):
    service = Overrides()
    service.result = answer
    override_result(service, name, args, answer, expected)


RAISING = [
    ("BatchDCLoadFile", (None,), TypeError), ("BatchDCLoadFile", ("caf\u00e9",), UnicodeEncodeError),
    ("BatchDCLoadCard", (None,), TypeError), ("BatchDCLoadCard", ("\u00e9",), UnicodeEncodeError),
    ("BatchDCSaveFile", (None, 0, 0), TypeError), ("BatchDCSaveFile", ("\u00e9", 0, 0), UnicodeEncodeError),
    ("BatchDCSetParams", (IntDataBuffer256(), DoubleDataBuffer256(), None), TypeError),
    ("BatchDCSetParams", (IntDataBuffer256(), DoubleDataBuffer256(), "\u00e9"), UnicodeEncodeError),
]


@pytest.mark.parametrize("name, args, error", RAISING)
def test_failures_inside_an_operation_are_raised(batchdc_service, raised_inside, name, args, error):
    raised_inside(error, QUAL + name, getattr(batchdc_service, name), *args)


@pytest.mark.parametrize("width", [511, 512, 5000])
def test_long_texts_reach_the_library_whole(batchdc_service, journal, width):
    """A card of any length goes whole; a file name up to the 512 characters
    the library reads (a longer one is refused, see test_text_arguments.py)."""
    text = "x" * width
    assert batchdc_service.BatchDCLoadCard(text) == 0
    if width <= 512:
        assert batchdc_service.BatchDCLoadFile(text) == 1
    assert journal.lines() == ['BatchDCLoadCard("%s")' % text] + ['BatchDCLoadFile("%s")' % text] * (width <= 512)


@pytest.mark.parametrize("name", ["BatchDCGetParams", "BatchDCSetParams", "BatchDCSolve"])
def test_the_note_on_200_of_256_elements_is_a_paragraph_of_its_own(name):
    from korvane.services._orbit_fit_core import _BatchDCService
    doc = getattr(_BatchDCService, name).__doc__
    assert ("\n\nThe library's arrays hold 200 elements; the buffers hold 256, of which the\n"
            "library uses the first 200.\n\nParameters") in doc
    assert max(len(line) for line in doc.split("\n\nParameters")[0].splitlines()) <= 80

