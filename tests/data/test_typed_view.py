"""The typed array view, through korvane.data._typed_view: owned storage,
indexing and slicing, conversions, slice assignment, the buffer protocol and
the lifetime of what a view lies over."""

import array
import ctypes
import gc
import math
import pickle
import weakref

import pytest

from korvane.data._typed_view import Sample, SampleRecord, owned
from record_support import HEADER, WORD, run_fresh, slot

FORMATS = {"i": (4, ctypes.c_int32), "q": (8, ctypes.c_int64), "d": (8, ctypes.c_double)}


@pytest.mark.parametrize("fmt", FORMATS)
@pytest.mark.parametrize("shape", [5, (5,), (3, 4), (1, 1)])
def test_owned_views(fmt, shape):
    v = owned(shape, fmt)
    dims = shape if isinstance(shape, tuple) else (shape,)
    size = FORMATS[fmt][0]
    assert (v.shape, v.ndim, v.itemsize, v.format) == (dims, len(dims), size, fmt)
    assert v.strides == ((dims[1] * size, size) if len(dims) == 2 else (size,))
    assert v.nbytes == math.prod(dims) * size
    assert len(v) == dims[0]
    m = memoryview(v)
    assert (m.format, m.shape, m.strides, m.itemsize, m.readonly, m.c_contiguous) == (
        fmt, dims, v.strides, size, False, True)
    assert m.tolist() == (([[0] * dims[1]] * dims[0]) if len(dims) == 2 else [0] * dims[0])


@pytest.mark.parametrize("shape, fmt, error, message", [
    (0, "d", ValueError, "Invalid shape in axis 0: 0."),
    ((3, 0), "i", ValueError, "Invalid shape in axis 1: 0."),
    ((-2, 3), "q", ValueError, "Invalid shape in axis 0: -2."),
    (2 ** 62, "d", MemoryError, "unable to allocate array data."),
    ((2 ** 40, 2 ** 40), "i", MemoryError, "unable to allocate array data."),
    ((1, 2, 3), "d", ValueError, None),
    (3, "f", ValueError, None),
])
def test_owned_refusals(shape, fmt, error, message):
    with pytest.raises(error) as e:
        owned(shape, fmt)
    if message:
        assert str(e.value) == message


@pytest.mark.parametrize("fmt, value, stored", [
    ("i", 2 ** 31 - 1, 2 ** 31 - 1), ("i", -2 ** 31, -2 ** 31), ("i", 2 ** 31, OverflowError),
    ("i", -2 ** 31 - 1, OverflowError), ("i", 2.9, 2), ("i", -2.9, -2), ("i", "3", TypeError),
    ("i", None, TypeError),
    ("q", 2 ** 63 - 1, 2 ** 63 - 1), ("q", 2 ** 63, OverflowError), ("q", 7.5, 7), ("q", b"1", TypeError),
    ("d", 3, 3.0), ("d", -1.0, -1.0), ("d", math.inf, math.inf), ("d", 10 ** 400, OverflowError),
    ("d", "x", TypeError), ("d", None, TypeError),
])
def test_element_conversions(fmt, value, stored):
    for v, key in ((owned(3, fmt), 1), (owned((2, 3), fmt), (1, 1))):
        v[key] = 5
        if isinstance(stored, type):
            with pytest.raises(stored):
                v[key] = value
            assert v[key] == 5
        else:
            v[key] = value
            assert v[key] == stored and type(v[key]) is type(stored)
    v = owned(1, "d")
    v[0] = math.nan
    assert math.isnan(v[0])


def test_bounds_name_the_axis():
    v = owned((3, 4), "q")
    for key, axis in [((3, 0), 0), ((-4, 0), 0), ((0, 4), 1), ((2, -5), 1), (5, 0)]:
        with pytest.raises(IndexError) as e:
            v[key]
        assert str(e.value) == f"Out of bounds on buffer access (axis {axis})"
        with pytest.raises(IndexError):
            v[key] = 1
    v[-1, -1] = 9
    assert v[2, 3] == 9 and v[2][3] == 9 and v[-1][-1] == 9
    w = owned(4, "i")
    with pytest.raises(IndexError, match=r"^Out of bounds on buffer access \(axis 0\)$"):
        w[2 ** 80]
    with pytest.raises(IndexError):
        w[0, 0]
    with pytest.raises(TypeError):
        w["a"]
    get_item = ctypes.pythonapi.PySequence_GetItem  # counts a negative index from the end itself
    get_item.argtypes, get_item.restype = [ctypes.py_object, ctypes.c_ssize_t], ctypes.py_object
    w[0] = 5
    assert get_item(w, -4) == 5
    with pytest.raises(IndexError):
        get_item(w, -5)


def test_slices_share_the_storage():
    v = owned(6, "q")
    s = v[1:5:2]
    assert (s.shape, s.strides) == ((2,), (16,))
    s[1] = 7
    assert list(v) == [0, 0, 0, 7, 0, 0]
    r = v[::-1]
    assert r.strides == (-8,) and r[2] == 7
    r[0] = 1
    assert v[5] == 1
    assert list(v[10:20]) == [] and len(v[4:2]) == 0
    m = owned((3, 4), "d")
    col = m[:, 2]
    row = m[1]
    block = m[1:, ::3]
    assert (col.shape, col.strides, row.shape, block.shape, block.strides) == ((3,), (32,), (4,), (2, 2), (32, 24))
    col[1] = 2.5
    block[1, 1] = 4.0
    assert row[2] == 2.5 and m[2, 3] == 4.0
    assert [list(r) for r in m] == [[0.0] * 4, [0.0, 0.0, 2.5, 0.0], [0.0, 0.0, 0.0, 4.0]]


def test_slice_assignment():
    v = owned(5, "q")
    v[1:4] = array.array("q", [1, 2, 3])
    assert list(v) == [0, 1, 2, 3, 0]
    v[1:4] = v[0:3]  # overlapping copy
    assert list(v) == [0, 0, 1, 2, 0]
    v[::-1] = v[:]
    assert list(v) == [0, 2, 1, 0, 0]
    v[::2] = 9  # a single number fills the slice
    assert list(v) == [9, 2, 9, 0, 9]
    for source, message in [(array.array("q", [1, 2]), "got differing extents in dimension 0 (got 3 and 2)"),
                            (array.array("d", [1, 2, 3]), "Buffer dtype mismatch, expected 'q' but got 'd'"),
                            (array.array("i", [1, 2, 3]), "Buffer dtype mismatch, expected 'q' but got 'i'"),
                            (owned((3, 1), "q"), "Buffer has wrong number of dimensions (expected 1, got 2)")]:
        with pytest.raises(ValueError) as e:
            v[1:4] = source
        assert str(e.value) == message
    assert list(v) == [9, 2, 9, 0, 9]
    with pytest.raises(TypeError):
        v[1:3] = "x"
    m = owned((3, 3), "i")
    m[:2, 1:] = memoryview(array.array("i", [1, 2, 3, 4])).cast("B").cast("i", (2, 2))
    m[2] = m[0]
    assert [list(r) for r in m] == [[0, 1, 2], [0, 3, 4], [0, 1, 2]]
    with pytest.raises(ValueError) as e:
        m[:, :2] = owned((3, 3), "i")
    assert str(e.value) == "got differing extents in dimension 1 (got 2 and 3)"
    with pytest.raises(TypeError):
        del m[0, 0]


def test_buffer_protocol_honours_the_request():
    v = owned(4, "d")
    c = (ctypes.c_double * 4).from_buffer(v)  # writable, contiguous
    c[2] = 1.5
    assert v[2] == 1.5
    m = memoryview(v[::2])
    assert (m.shape, m.strides, m.c_contiguous) == ((2,), (16,), False)
    m[1] = 3.0
    assert v[2] == 3.0
    with pytest.raises((BufferError, TypeError, ValueError)):
        (ctypes.c_double * 2).from_buffer(v[::2])
    assert bytes(owned(2, "i")) == bytes(8)


def test_views_do_not_pickle():
    for attempt in (pickle.dumps, lambda v: v.__reduce__()):
        with pytest.raises(TypeError):
            attempt(owned(2, "i"))


# ---------------------------------------------------------------- views over a record's own arrays


def test_sample_views_lie_over_its_arrays():
    s = Sample(1, x=2)
    d_at, i_at, q_at = s.addresses()
    assert (len(s.d), len(s.i), len(s.q)) == (6, 3, 2)
    assert (s.d.format, s.i.format, s.q.format) == ("d", "i", "q")
    s.d[5] = 2.5
    s.i[-1] = -3
    s.q[0] = 2 ** 40
    assert ctypes.c_double.from_address(d_at + 40).value == 2.5
    assert ctypes.c_int32.from_address(i_at + 8).value == -3
    assert ctypes.c_int64.from_address(q_at).value == 2 ** 40
    ctypes.c_int32.from_address(i_at).value = 11
    assert s.i[0] == 11 and s.i is not s.i


def test_a_view_keeps_its_record_alive_and_a_lone_record_dies_at_once():
    class Sub(Sample):
        pass

    gc.disable()
    try:
        lone = Sample()
        gone = weakref.ref(lone)
        del lone
        assert gone() is None  # its own views hold no reference: no collector needed

        s = Sub()
        s.extra = 1
        alive = weakref.ref(s)
        view = s.d[1:]
        del s
        assert alive() is not None
        view[0] = 4.0
        assert alive().d[1] == 4.0
        del view
        assert alive() is None
    finally:
        gc.enable()


def test_cycle_through_a_view_is_collected():
    class Sub(Sample):
        pass

    s = Sub()
    s.mine = s.q
    gone = weakref.ref(s)
    del s
    gc.collect()
    assert gone() is None


# ---------------------------------------------------------------- an array record of doubles with a view


class SubRecord(SampleRecord):
    pass


@pytest.mark.parametrize("value, stored", [
    (3, 3.0), (-1.0, -1.0), (True, 1.0), (math.inf, math.inf), (2 ** 70, float(2 ** 70)),
    (10 ** 400, OverflowError), ("1.5", TypeError), (None, TypeError), ([], TypeError),
])
def test_double_elements(value, stored):
    r = SampleRecord(1, x=2)
    assert (r.x, r.y, r.z) == (0.0, 0.0, 0.0)
    r.y = 0.25
    if isinstance(stored, type):
        with pytest.raises(stored):
            r.y = value
        assert r.y == 0.25
    else:
        r.y = value
        assert r.y == stored and type(r.y) is float
    with pytest.raises(NotImplementedError, match="^__del__$"):
        del r.y


def test_record_properties_view_and_address_see_the_same_doubles():
    r = SampleRecord()
    at = slot(SampleRecord, 0, ctypes.c_void_p)(r)
    assert at == id(r) + HEADER + WORD
    ctypes.c_double.from_address(at + 16).value = 7.5
    assert r.z == 7.5 and r.data[2] == 7.5
    r.data[0] = math.nan
    assert math.isnan(r.x)
    r.y = 2.0
    assert memoryview(r.data).tolist()[1:] == [2.0, 7.5]
    assert r.data is not r.data and r.data.format == "d"
    with pytest.raises(AttributeError):
        r.data = None


def test_record_dies_by_reference_counting_and_lives_while_viewed():
    gc.disable()
    try:
        r = SubRecord()
        gone = weakref.ref(r)
        del r
        assert gone() is None
        r = SubRecord()
        alive = weakref.ref(r)
        v = r.data
        del r
        v[1] = 1.0
        assert alive().y == 1.0
        del v
        assert alive() is None
    finally:
        gc.enable()


def test_record_object_field_takes_part_in_collection():
    r = SampleRecord()
    assert r.other is None and gc.is_tracked(r)

    class Marker:
        pass

    marker = Marker()
    r.other = [r, marker]
    gone = weakref.ref(marker)
    del r, marker
    gc.collect()
    assert gone() is None


def test_double_record_pickles():
    r = SubRecord()
    r.x, r.y, r.z = math.nan, -0.0, math.inf
    r.tag = "t"
    back = pickle.loads(pickle.dumps(r))
    assert type(back) is SubRecord and back.tag == "t"
    assert math.isnan(back.x) and (back.y, back.z) == (-0.0, math.inf)
    plain = SampleRecord()
    restore, (cls, checksum, state) = plain.__reduce__()
    assert state == ([0.0, 0.0, 0.0],)
    for values, message in [([1.0] * 2, "not enough values found during array assignment, expected 3, got 2"),
                            ([1.0] * 4, "too many values found during array assignment, expected 3")]:
        with pytest.raises(IndexError) as e:
            restore(cls, checksum, (values,))
        assert str(e.value) == message
    plain.x = 5.0
    with pytest.raises(TypeError):
        plain.__setstate__(([1.0, 2.0, "z"],))
    assert (plain.x, plain.y) == (5.0, 0.0)


def test_views_outliving_their_owner_stay_valid():
    code, out, err = run_fresh("""
        import gc
        from korvane.data._typed_view import Sample, SampleRecord, owned
        views = []
        for n in range(2000):
            s = Sample()
            views.append(s.d[::2])
            views.append(owned((2, 3), "q")[1])
            views.append(SampleRecord().data)
            del s
        gc.collect()
        junk = [(Sample(), SampleRecord()) for _ in range(2000)]  # reuse what could have been freed
        for k, v in enumerate(views):
            v[0] = k
        print(sum(v[0] for v in views))
    """)
    assert code == 0, err
    assert float(out) == sum(range(6000))
