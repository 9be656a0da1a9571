"""The stand-in BatchDC library file, driven through ctypes: the 200 integer
and 200 double parameters with their text, the parameter file, and the solve
that echoes what it used."""

import math
from ctypes import c_double, c_int32

import pytest

from korvane import standin
from obs_support import DP, I, IP, L, S, SENTINEL, load, text_buffer, written

dc = load("BatchDC", {
    "BatchDCInit": (I, [L]),
    "BatchDCGetInfo": (None, [S]),
    "BatchDCLoadFile": (I, [S]),
    "BatchDCLoadCard": (I, [S]),
    "BatchDCSaveFile": (I, [S, I, I]),
    "BatchDCGetParams": (None, [IP, DP, S]),
    "BatchDCSetParams": (None, [IP, DP, S]),
    "BatchDCSolve": (I, [L, IP, DP, S]),
})

INTS = [(-1) ** k * (1000 * k + 7) for k in range(200)]
REALS = [k / 3 for k in range(200)]
REALS[:6] = [-0.0, 0.1, 5e-324, -1e300, math.inf, -math.inf]


@pytest.fixture(autouse=True)
def fresh():
    dc.BatchDCInit(0)
    standin.journal().reset()
    yield standin.journal()
    dc.BatchDCInit(0)


def last_error():
    return standin.journal().last_error()


def buffers():
    """256-element buffers as the service hands over, all sentinels."""
    return (c_int32 * 256)(*[SENTINEL] * 256), (c_double * 256)(*[SENTINEL] * 256), text_buffer()


def set_params(ints=INTS, reals=REALS, text=b"p card"):
    dc.BatchDCSetParams((c_int32 * 256)(*ints, *[5] * (256 - len(ints))),
                        (c_double * 256)(*reals, *[5.0] * (256 - len(reals))), text)


def get_params():
    """(ints, reals, text): exactly 200 elements of each array are written."""
    ints, reals, text = buffers()
    dc.BatchDCGetParams(ints, reals, text)
    assert list(ints[200:]) == [SENTINEL] * 56 and list(reals[200:]) == [SENTINEL] * 56
    return list(ints[:200]), [repr(x) for x in reals[:200]], written(text)


def expected(ints=INTS, reals=REALS, text=b"p card"):
    return list(ints), [repr(x) for x in reals], text.ljust(512, b"\0")


def test_init_resets_the_parameters():
    set_params()
    assert dc.BatchDCInit(3) == 0
    assert get_params() == expected([0] * 200, [0.0] * 200, b"")


def test_set_and_get_touch_exactly_200_elements(fresh):
    set_params()           # elements 200 to 255 hold 5: never read
    assert get_params() == expected()
    assert fresh.lines()[0] == 'BatchDCSetParams([7 -1007 2007 ... -199007], [-0 0.1 5e-324 ... 66.33333333333333], "p card")'


def test_text_is_read_to_512_characters():
    set_params(text=b"x" * 600)
    assert get_params()[2] == b"x" * 512


@pytest.mark.parametrize("which", [0, 1, 2])
def test_set_without_an_array_or_text_changes_nothing(which):
    set_params()
    args = [(c_int32 * 256)(), (c_double * 256)(), b"new"]
    args[which] = None
    dc.BatchDCSetParams(*args)
    assert get_params() == expected()
    assert last_error().startswith("BatchDCSetParams: ")


def test_load_card():
    set_params()
    assert dc.BatchDCLoadCard(b"  card with blanks ") == 0
    assert get_params() == expected(text=b"  card with blanks ")
    for empty in (b"", None):
        assert dc.BatchDCLoadCard(empty) == 1
    assert get_params() == expected(text=b"  card with blanks ")


def test_save_and_load_round_trip(tmp_path):
    path = str(tmp_path / "dc.txt").encode()
    set_params(text=b"first")
    assert dc.BatchDCSaveFile(path, 0, 0) == 0
    set_params(text=b"text with blanks, \t tabs and \xff")
    assert dc.BatchDCSaveFile(path, 1, 0) == 0               # appended: the last block wins
    dc.BatchDCInit(0)
    assert dc.BatchDCLoadFile(path) == 0
    assert get_params() == expected(text=b"text with blanks, \t tabs and \xff")
    set_params(ints=[1] * 200, reals=[2.0] * 200, text=b"")
    assert dc.BatchDCSaveFile(path, 0, 0) == 0               # created anew
    dc.BatchDCInit(0)
    set_params()
    assert dc.BatchDCLoadFile(path) == 0
    assert get_params() == expected([1] * 200, [2.0] * 200, b"")


def test_file_layout(tmp_path):
    path = tmp_path / "dc.txt"
    set_params(text=b"AB")
    dc.BatchDCSaveFile(str(path).encode(), 0, 0)
    lines = path.read_bytes().split(b"\n")
    assert lines[:2] == [b"BATCHDC", b"text 4142"]
    assert lines[2].split()[0] == b"ints" and len(lines[2].split()) == 201
    assert lines[3].split()[0] == b"reals" and len(lines[3].split()) == 201
    assert lines[4:] == [b""]


GOOD = b"BATCHDC\ntext 41\nints" + b" 1" * 200 + b"\nreals" + b" 2" * 200 + b"\n"


@pytest.mark.parametrize(
    "content",
    [None, b"", b"\n\n", b"BATCHDC\n", GOOD[:-30], GOOD.replace(b"ints 1", b"ints 1 1"),
     GOOD.replace(b"ints 1", b"ints x"), GOOD.replace(b"text 41", b"text 4"), GOOD.replace(b"text 41", b"text 00"),
     GOOD.replace(b"text 41", b"text 4g"), GOOD.replace(b"reals 2", b"reals  2"), GOOD + b"junk\n",
     GOOD.replace(b"BATCHDC", b"BATCH"), GOOD.replace(b"text 41", b"text " + b"41" * 5000)],
    ids=["missing", "empty", "blank", "header only", "cut", "201 ints", "not a number", "odd hex", "zero byte",
         "not hex", "two blanks", "junk after", "header", "huge line"],
)
def test_load_failures_change_nothing(tmp_path, content):
    path = tmp_path / "dc.txt"
    if content is not None:
        path.write_bytes(content)
    set_params()
    assert dc.BatchDCLoadFile(str(path).encode()) == 1
    assert get_params() == expected()
    assert last_error().startswith("BatchDCLoadFile: ")


def test_the_good_file_of_the_failure_table_loads(tmp_path):
    path = tmp_path / "dc.txt"
    path.write_bytes(b"\n" + GOOD)
    assert dc.BatchDCLoadFile(str(path).encode()) == 0
    assert get_params() == expected([1] * 200, [2.0] * 200, b"A")


@pytest.mark.parametrize("where,mode,form,code", [("file", 0, 1, 2), ("file", 2, 0, 3), ("folder", 0, 0, 1),
                                                  ("missing/x.txt", 0, 0, 1)])
def test_save_failures(tmp_path, where, mode, form, code):
    (tmp_path / "folder").mkdir()
    assert dc.BatchDCSaveFile(str(tmp_path / where).encode(), mode, form) == code
    assert dc.BatchDCSaveFile(None, 0, 0) == 3
    assert not (tmp_path / "file").exists()


def test_solve_echoes_the_parameters_in_force():
    set_params()
    ints, reals, text = buffers()
    assert dc.BatchDCSolve(42, ints, reals, text) == 0
    assert list(ints[:200]) == INTS and [repr(x) for x in reals[:200]] == [repr(x) for x in REALS]
    assert list(ints[200:]) == [SENTINEL] * 56 and list(reals[200:]) == [SENTINEL] * 56
    assert written(text) == b"BatchDC solution for satellite 42".ljust(512, b"\0")


@pytest.mark.parametrize("key", [0, -5, -(2**63)])
def test_solve_refuses_keys_of_0_and_below(key):
    ints, reals, text = buffers()
    assert dc.BatchDCSolve(key, ints, reals, text) == 1
    assert list(ints) == [SENTINEL] * 256 and list(reals) == [SENTINEL] * 256 and text.raw == b"#" * 513
    assert last_error().startswith("BatchDCSolve: ")


def test_forced_solve_code_still_writes_the_outputs(fresh):
    set_params()
    fresh.force_int("BatchDCSolve", 9)
    ints, reals, text = buffers()
    assert dc.BatchDCSolve(2**40, ints, reals, text) == 9
    assert list(ints[:200]) == INTS
    assert written(text).rstrip(b"\0") == b"BatchDC solution for satellite 1099511627776"


def test_info_is_padded_with_blanks():
    buf = text_buffer(128)
    dc.BatchDCGetInfo(buf)
    assert written(buf, 128).startswith(b"korvane stand-in BatchDC ") and written(buf, 128).endswith(b" ")
