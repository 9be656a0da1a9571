"""The integer and double buffers: a fixed array inside the object, handed to
the library through slot 0 and shown to Python as a typed view."""

import copy
import ctypes
import gc
import pickle
import sys

import pytest

from fresh import run_fresh
from korvane import standin
from korvane.data import double_data_buffer, integer_block
from record_support import HEADER, WORD, grows, slot

BUFFERS = [(integer_block.IntDataBuffer200, 200, "i"), (integer_block.IntDataBuffer256, 256, "i")] + [
    (getattr(double_data_buffer, "DoubleDataBuffer%d" % n), n, "d") for n in (100, 128, 200, 256, 512, 1000)]
IDS = [cls.__name__ for cls, _, _ in BUFFERS]
CTYPE = {"i": ctypes.c_int32, "d": ctypes.c_double}


def storage(buf, n, fmt):
    return (CTYPE[fmt] * n).from_address(slot(type(buf), 0, ctypes.c_void_p)(buf))


@pytest.mark.parametrize("cls, n, fmt", BUFFERS, ids=IDS)
def test_view_shape_and_storage(cls, n, fmt):
    buf = cls(1, 2, x=3)
    view = buf.data
    m = memoryview(view)
    assert (len(view), m.format, m.shape, m.itemsize, m.ndim) == (n, fmt, (n,), 4 if fmt == "i" else 8, 1)
    assert list(view) == [0] * n
    address = slot(cls, 0, ctypes.c_void_p)(buf)
    assert address == id(buf) + HEADER + WORD
    # every read is a new view over the same numbers
    assert buf.data is not buf.data
    view[5] = 7
    assert storage(buf, n, fmt)[5] == 7 and buf.data[5] == 7
    storage(buf, n, fmt)[n - 1] = 9
    assert view[-1] == 9 == buf.data[n - 1]
    for index in (n, -n - 1):
        with pytest.raises(IndexError) as e:
            view[index]
        assert str(e.value) == "Out of bounds on buffer access (axis 0)"
    with pytest.raises(TypeError):
        view[0] = "x"
    assert view[0] == 0
    with pytest.raises(AttributeError):
        buf.data = view
    with pytest.raises(AttributeError):
        del buf.data


def test_integer_range():
    view = integer_block.IntDataBuffer256().data
    view[0] = 2147483647
    view[1] = -2147483648
    with pytest.raises(OverflowError):
        view[0] = 2147483648
    assert (view[0], view[1]) == (2147483647, -2147483648)


@pytest.mark.parametrize("cls, n, fmt", BUFFERS, ids=IDS)
def test_own_view_holds_no_reference(cls, n, fmt):
    buf = cls()
    assert sys.getrefcount(buf) == 2 and not gc.is_tracked(buf)
    view = buf.data
    assert sys.getrefcount(buf) == 3  # a handed-out view keeps its buffer
    del view
    assert sys.getrefcount(buf) == 2


def test_view_outlives_its_buffer():
    result = run_fresh(
        "import gc, json\n"
        "from korvane.data.integer_block import IntDataBuffer256\n"
        "from korvane.data.double_data_buffer import DoubleDataBuffer1000\n"
        "views = []\n"
        "for cls in (IntDataBuffer256, DoubleDataBuffer1000):\n"
        "    b = cls()\n"
        "    v = b.data\n"
        "    v[3] = 11\n"
        "    del b\n"
        "    gc.collect()\n"
        "    junk = [cls() for _ in range(100)]\n"
        "    v[4] = 12\n"
        "    views.append([v[3], v[4], len(v)])\n"
        "print(json.dumps(views))\n")
    assert result == [[11, 12, 256], [11.0, 12.0, 1000]]


@pytest.mark.parametrize("cls, n, fmt", BUFFERS, ids=IDS)
def test_pickling_and_copying_refused(cls, n, fmt):
    for action in (pickle.dumps, copy.copy, copy.deepcopy):
        with pytest.raises(TypeError, match="non-trivial"):
            action(cls())


def test_documentation():
    doc = integer_block.IntDataBuffer256.__doc__
    assert doc.startswith("IntDataBuffer256\n") and "batch differential correction" in doc
    assert "BatchDCService.BatchDCSolve" in doc
    assert integer_block.IntDataBuffer256.data.__doc__ == "The data array of 256 integers"
    assert integer_block.IntDataBuffer200.data.__doc__ == "The data array of 200 integers"
    assert double_data_buffer.DoubleDataBuffer512.data.__doc__ == "The data array of 512 doubles"


def test_the_library_fills_and_reads_the_buffers():
    batch = ctypes.CDLL(standin.library_path("BatchDC"))
    batch.BatchDCSetParams.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_char_p]
    batch.BatchDCSetParams.restype = None
    batch.BatchDCGetParams.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_char_p]
    batch.BatchDCGetParams.restype = None
    ints, reals = integer_block.IntDataBuffer256(), double_data_buffer.DoubleDataBuffer256()
    for i in range(256):
        ints.data[i] = 3 * i - 100
        reals.data[i] = i / 4
    int_ptr = slot(integer_block.IntDataBuffer256, 0, ctypes.c_void_p)
    real_ptr = slot(double_data_buffer.DoubleDataBuffer256, 0, ctypes.c_void_p)
    batch.BatchDCSetParams(int_ptr(ints), real_ptr(reals), b"params")
    got_ints, got_reals = integer_block.IntDataBuffer256(), double_data_buffer.DoubleDataBuffer256()
    text = ctypes.create_string_buffer(513)
    batch.BatchDCGetParams(int_ptr(got_ints), real_ptr(got_reals), text)
    want_ints, want_reals = (ctypes.c_int32 * 256)(), (ctypes.c_double * 256)()
    batch.BatchDCGetParams(want_ints, want_reals, text)
    assert list(got_ints.data) == list(want_ints) == [3 * i - 100 for i in range(200)] + [0] * 56
    assert list(got_reals.data) == list(want_reals) == [i / 4 for i in range(200)] + [0.0] * 56


@pytest.mark.parametrize("cls, n, fmt", BUFFERS, ids=IDS)
def test_no_memory_growth(cls, n, fmt):
    assert not grows(cls)
    buf = cls()
    assert not grows(lambda: buf.data[3], count=50_000)
