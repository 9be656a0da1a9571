"""The pass list and the field-of-view target list: row storage that the
library fills through to_ptr, the build slot that makes one row object per
row, the row classes themselves, collection and the pickling refusal."""

import copy
import ctypes
import gc
import math
import pickle
import weakref

import pytest

from korvane.data.fov.fov_target_table import FovTarget, FovTargetList
from korvane.data.lamod.pass_event_table import RiseCulmSetList, RiseCulmSetTime
from record_support import HEADER, SIZE_ARGUMENTS, WORD, collector_clear, field, made, object_slot, slot

VIEW_SIZE = 56  # the view descriptor: data, owner, shape[2], strides[2], ndim, format
FOV_ROWS, FOV_WIDTH = 128, 9
TARGET_NAMES = ["id", "type", "elem1", "elem2", "elem3", "size"]
TARGET_COLUMNS = [0, 1, 2, 3, 4, 8]
PASS_NAMES = ["rise_tai", "culm_tai", "set_tai"]

# list class, slot of to_ptr, slot of the build, list property, row class, row property names, row columns, width
PASSES = (RiseCulmSetList, 0, 1, "rise_culm_set_times", RiseCulmSetTime, PASS_NAMES, [0, 1, 2], 3)
TARGETS = (FovTargetList, 1, 0, "fov_target", FovTarget, TARGET_NAMES, TARGET_COLUMNS, FOV_WIDTH)


def make(kind, rows=3):
    return kind[0](rows) if kind is PASSES else kind[0]()


def to_ptr(lst):
    k = PASSES if isinstance(lst, RiseCulmSetList) else TARGETS
    return slot(k[0], k[1], ctypes.c_void_p)(lst)


def build(lst):
    k = PASSES if isinstance(lst, RiseCulmSetList) else TARGETS
    return object_slot(k[0], k[2])(lst)


def rows_of(lst, rows, width):
    return (ctypes.c_double * (rows * width)).from_address(to_ptr(lst))


def values(obj, names):
    return [getattr(obj, n) for n in names]


@pytest.fixture(params=[PASSES, TARGETS], ids=["RiseCulmSetList", "FovTargetList"])
def kind(request):
    return request.param


# -- construction ---------------------------------------------------------------------

@pytest.mark.parametrize("args, kwargs, rows", SIZE_ARGUMENTS)
def test_pass_list_construction(args, kwargs, rows):
    lst = made(RiseCulmSetList, args, kwargs, rows)
    if lst is None:
        return
    assert lst.rise_culm_set_times == []
    if rows:
        build(lst)
        assert [values(t, PASS_NAMES) for t in lst.rise_culm_set_times] == [[0.0] * 3] * rows


@pytest.mark.parametrize("args, kwargs", [((), {}), ((5,), {"x": 1}), ((None, "y"), {})])
def test_target_list_ignores_its_arguments(args, kwargs):
    lst = FovTargetList(*args, **kwargs)
    assert lst.fov_target == []
    assert len(rows_of(lst, FOV_ROWS, FOV_WIDTH)) == FOV_ROWS * FOV_WIDTH
    build(lst)
    assert len(lst.fov_target) == FOV_ROWS


def test_a_subclass_init_cannot_skip_the_storage(kind):
    sub = type("Sub", (kind[0],), {"__init__": lambda self, *a, **k: None})
    lst = sub(4) if kind is PASSES else sub()
    assert getattr(lst, kind[3]) == []
    build(lst)
    assert len(getattr(lst, kind[3])) == (4 if kind is PASSES else FOV_ROWS)


def test_pass_list_without_rows():
    lst = RiseCulmSetList(0)
    assert field(lst, WORD, ctypes.py_object).value is None
    for call in (to_ptr, build):
        with pytest.raises(AttributeError) as e:
            call(lst)
        assert str(e.value) == "Memoryview is not initialized"
    assert lst.rise_culm_set_times == []


# -- storage -----------------------------------------------------------------------------

def test_storage_is_zero_filled_even_over_used_memory(kind):
    width, rows = kind[7], (64 if kind is PASSES else FOV_ROWS)
    for _ in range(50):  # freed blocks come back from the allocator: their old bytes must not show
        old = make(kind, rows)
        ctypes.memset(to_ptr(old), 0xA5, rows * width * 8)
        del old
        assert not any(rows_of(make(kind, rows), rows, width))


def test_to_ptr_is_stable_and_rows_follow_one_another(kind):
    a, b = make(kind), make(kind)
    address = to_ptr(a)
    assert address == to_ptr(a) != to_ptr(b)
    view = field(a, 2 * WORD, ctypes.c_void_p).value  # the row view's data
    assert view == address
    storage = field(a, WORD, ctypes.py_object).value
    assert type(storage).__name__ == "typed_storage"
    width = kind[7]
    rows_of(a, 2, width)[width] = 42.5  # row 1, value 0
    build(a)
    assert getattr(getattr(a, kind[3])[1], kind[5][0]) == 42.5


def test_target_list_holds_128_rows_of_9():
    lst = FovTargetList()
    rows = rows_of(lst, FOV_ROWS, FOV_WIDTH)
    rows[FOV_ROWS * FOV_WIDTH - 1] = 7.0  # the last value of the last row lies inside the storage
    build(lst)
    assert lst.fov_target[-1].size == 7.0
    storage = field(lst, WORD, ctypes.py_object).value
    assert ctypes.c_ssize_t.from_address(id(storage) + HEADER + WORD).value == FOV_ROWS * FOV_WIDTH * 8


# -- the build slot --------------------------------------------------------------------------

def test_build_makes_one_row_object_per_row_in_order(kind):
    cls, _, _, prop, row_cls, names, columns, width = kind
    nrows = 3 if kind is PASSES else FOV_ROWS
    lst = cls(3) if kind is PASSES else cls()
    rows = rows_of(lst, nrows, width)
    for i in range(nrows):
        for j in range(width):
            rows[i * width + j] = 100 * i + j + 0.5
    rows[1 * width + columns[0]] = math.nan
    listed = getattr(lst, prop)
    listed.append("caller's")
    assert build(lst) is None
    assert getattr(lst, prop) is listed and listed[0] == "caller's"
    built = listed[1:]
    assert len(built) == nrows and all(type(t) is row_cls for t in built)
    for i, t in enumerate(built):
        expected = [100 * i + c + 0.5 for c in columns]
        if i == 1:
            assert math.isnan(getattr(t, names[0]))
            expected, got = expected[1:], values(t, names)[1:]
        else:
            got = values(t, names)
        assert got == expected
    # a second build appends again, from the rows as they are now
    rows[0] = -1.0
    build(lst)
    assert len(listed) == 1 + 2 * nrows
    assert getattr(listed[1 + nrows], names[0]) == -1.0 and getattr(listed[1], names[0]) == 0.5
    assert len({id(t) for t in listed[1:]}) == 2 * nrows


def test_build_of_a_subclass_list_makes_the_row_class_itself(kind):
    sub = type("Sub", (kind[0],), {})
    lst = sub(2) if kind is PASSES else sub()
    build(lst)
    assert {type(t) for t in getattr(lst, kind[3])} == {kind[4]}


def test_target_values_5_to_7_are_not_read():
    lst = FovTargetList()
    rows = rows_of(lst, FOV_ROWS, FOV_WIDTH)
    rows[0:9] = [1, 2, 3, 4, 5, 66, 77, 88, 9]
    build(lst)
    assert values(lst.fov_target[0], TARGET_NAMES) == [1, 2, 3, 4, 5, 9]


def test_a_cleared_list_keeps_its_rows_and_refuses_to_build(kind):
    lst = make(kind)
    address = to_ptr(lst)
    rows_of(lst, 3, kind[7])[0] = 5.0
    collector_clear(lst)
    assert getattr(lst, kind[3]) is None and field(lst, WORD, ctypes.py_object).value is None
    assert to_ptr(lst) == address and rows_of(lst, 3, kind[7])[0] == 5.0  # the view still holds the storage
    with pytest.raises(TypeError, match="Expected list, got NoneType"):
        build(lst)


# -- the row classes ----------------------------------------------------------------------------

@pytest.mark.parametrize("cls, args, kwargs, expected", [
    (RiseCulmSetTime, (1, 2.5, 3), {}, [1.0, 2.5, 3.0]),
    (RiseCulmSetTime, (), {"set_tai": 3.0, "rise_tai": 1.0, "culm_tai": 2.0}, [1.0, 2.0, 3.0]),
    (RiseCulmSetTime, (1,), {"set_tai": 3, "culm_tai": 2}, [1.0, 2.0, 3.0]),
    (RiseCulmSetTime, (1.0, 2.0), {}, (TypeError, "__init__() takes exactly 3 positional arguments (2 given)")),
    (RiseCulmSetTime, (1, 2, 3, 4), {}, (TypeError, "__init__() takes exactly 3 positional arguments (4 given)")),
    (RiseCulmSetTime, (1, 2, 3), {"x": 1}, (TypeError, "__init__() got an unexpected keyword argument 'x'")),
    (RiseCulmSetTime, (1, 2, 3), {"rise_tai": 1},
     (TypeError, "__init__() got multiple values for keyword argument 'rise_tai'")),
    (RiseCulmSetTime, (1, 2, "x"), {}, (TypeError, None)),
    (RiseCulmSetTime, (1, None, 3), {}, (TypeError, None)),
    (RiseCulmSetTime, (1, 2, 10 ** 400), {}, (OverflowError, None)),
    (FovTarget, (1, 2, 30.5, 45.0, 0, 10), {}, [1.0, 2.0, 30.5, 45.0, 0.0, 10.0]),
    (FovTarget, (), {"size": 1, "elem3": 2, "elem2": 3, "elem1": 4, "type": 1, "id": 99}, [99, 1, 4, 3, 2, 1]),
    (FovTarget, (7.5, 9, 0, 0, 0, 0), {}, [7.5, 9.0, 0, 0, 0, 0]),
    (FovTarget, (1, 2, 3), {}, (TypeError, "__init__() takes exactly 6 positional arguments (3 given)")),
    (FovTarget, (1, 2, 3, 4, 5, "6"), {}, (TypeError, None)),
])
def test_row_construction(cls, args, kwargs, expected):
    row = made(cls, args, kwargs, expected)
    if row is None:
        return
    names = PASS_NAMES if cls is RiseCulmSetTime else TARGET_NAMES
    got = values(row, names)
    assert got == expected and all(type(v) is float for v in got)


@pytest.mark.parametrize("cls, names", [(RiseCulmSetTime, PASS_NAMES), (FovTarget, TARGET_NAMES)])
def test_row_values_convert_in_order_before_any_is_stored(cls, names):
    order = []

    class Number:
        def __init__(self, name):
            self.name = name

        def __float__(self):
            order.append(self.name)
            return 1.0

    # given by keyword in reverse: still converted in field order
    row = cls(**{n: Number(n) for n in reversed(names)})
    assert order == names and values(row, names) == [1.0] * len(names)
    order.clear()

    class Failing(Number):
        def __float__(self):
            order.append(self.name)
            raise ValueError("no number")

    args = [Number(n) for n in names]
    args[-1] = Failing(names[-1])
    with pytest.raises(ValueError, match="no number"):
        cls(*args)
    assert order == names


@pytest.mark.parametrize("cls, names", [(RiseCulmSetTime, PASS_NAMES), (FovTarget, TARGET_NAMES)])
def test_rows_never_change_after_construction(cls, names):
    row = cls(*range(1, len(names) + 1))
    for name in names:
        for change in (lambda: setattr(row, name, 5.0), lambda: delattr(row, name)):
            with pytest.raises(AttributeError, match="not writable"):
                change()
    row.__init__(*[9] * len(names))  # an explicit __init__ does not reach the values either
    assert values(row, names) == list(map(float, range(1, len(names) + 1)))
    with pytest.raises(AttributeError):
        row.extra = 1  # no instance dictionary
    assert cls.__basicsize__ == HEADER + 8 * len(names)
    assert "__kv_vtable__" not in cls.__dict__
    assert not gc.is_tracked(row)


@pytest.mark.parametrize("cls, names", [(RiseCulmSetTime, PASS_NAMES), (FovTarget, TARGET_NAMES)])
def test_row_subclass(cls, names):
    sub = type("Sub", (cls,), {"extra": 5})
    row = sub(*[2] * len(names))
    assert type(row) is sub and values(row, names) == [2.0] * len(names)
    row.note = "kept"  # a subclass defined here has a dictionary
    assert row.note == "kept"


# -- documentation, layout, collection, pickling ---------------------------------------------------

@pytest.mark.parametrize("cls, doc", [
    (RiseCulmSetTime, "Rise Culmination Set Time\n\nUsed in:\n    pass_event_table.RiseCulmSetList\n"),
    (FovTarget, "Fov Target Array\n\nUsed in:\n    fov_target_table.FovTargetList\n"),
    (RiseCulmSetList, "List of rise/culmination/set times in days since 1950 TAI of the possible passes\n\n"
                      "Used in:\n    LamodService.LamodGetRiseCulmSetTimes\n"),
    (FovTargetList, "Array of target records\n\nUsed in:\n    FovService.FovGetDataFrInputFiles\n"),
])
def test_class_documentation(cls, doc):
    assert cls.__doc__ == doc


@pytest.mark.parametrize("cls, prop, doc", [
    (RiseCulmSetTime, "rise_tai", "Rise time in DS1950 TAI"),
    (RiseCulmSetTime, "culm_tai", "Culmination time in DS1950 TAI"),
    (RiseCulmSetTime, "set_tai", "Set time in DS1950 TAI"),
    (RiseCulmSetList, "rise_culm_set_times", "List of RiseCulmSetTime Objects"),
    (FovTarget, "id", "Elset# | Target ID"),
    (FovTarget, "type", "1=ELSET | 2=AZEL | 3=RADEC"),
    (FovTarget, "elem1", "az (deg) | RA (deg)"),
    (FovTarget, "elem2", "el (deg) | Dec (deg)"),
    (FovTarget, "elem3", "equinox indicator"),
    (FovTarget, "size", "size of array"),
    (FovTargetList, "fov_target", "List of Fov Targets"),
])
def test_property_documentation(cls, prop, doc):
    assert getattr(cls, prop).__doc__ == doc


def test_list_layout_and_module(kind):
    cls = kind[0]
    assert cls.__basicsize__ == HEADER + 3 * WORD + VIEW_SIZE
    lst = make(kind)
    assert field(lst, 3 * WORD + VIEW_SIZE - WORD, ctypes.py_object).value is getattr(lst, kind[3])
    assert not hasattr(cls, "to_ptr") and not any(n.startswith("_build") for n in dir(cls))
    names = {"RiseCulmSetList": "korvane.data.lamod.pass_event_table",
             "FovTargetList": "korvane.data.fov.fov_target_table"}
    assert cls.__module__ == names[cls.__name__] == kind[4].__module__


def test_list_property_is_the_list_itself_and_read_only(kind):
    lst = make(kind)
    listed = getattr(lst, kind[3])
    listed.append(1)
    assert getattr(lst, kind[3]) is listed and getattr(lst, kind[3]) == [1]
    for change in (lambda: setattr(lst, kind[3], []), lambda: delattr(lst, kind[3])):
        with pytest.raises(AttributeError, match="not writable"):
            change()


@pytest.mark.parametrize("obj", [lambda: RiseCulmSetList(2), lambda: RiseCulmSetList(0), FovTargetList,
                                 lambda: RiseCulmSetTime(1, 2, 3), lambda: FovTarget(1, 2, 3, 4, 5, 6)],
                         ids=["passes", "no passes", "targets", "pass", "target"])
def test_pickling_refused(obj):
    o = obj()
    for attempt in (pickle.dumps, copy.copy, copy.deepcopy):
        with pytest.raises(TypeError, match="non-trivial"):
            attempt(o)


def test_collection_through_the_list(kind):
    class Marker:
        pass

    for cls in (kind[0], type("Sub", (kind[0],), {})):
        lst = cls(2) if kind is PASSES else cls()
        marker = Marker()
        getattr(lst, kind[3]).extend([lst, marker])
        gone = weakref.ref(marker)
        del lst, marker
        gc.collect()
        assert gone() is None
