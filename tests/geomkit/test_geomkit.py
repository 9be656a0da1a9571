"""The geomkit classes: layout and published method table of each, the
constructor and component properties, and Vector3's length, difference
(from Python and through its table, with overrides), allocation and release
of subclasses."""

import ctypes
import importlib
import math
import subprocess
import sys
import textwrap
from collections import namedtuple

import pytest

from geomkit.vector3 import Vector3

HEADER = object.__basicsize__
WORD = ctypes.sizeof(ctypes.c_void_p)
_capsule_pointer = ctypes.PYFUNCTYPE(ctypes.c_void_p, ctypes.py_object, ctypes.c_char_p)(
    ("PyCapsule_GetPointer", ctypes.pythonapi)
)


def slot(cls, k, restype, *argtypes):
    """Slot k of the method table that `cls` publishes, callable with the object first."""
    table = _capsule_pointer(cls.__dict__["__kv_vtable__"], b"korvane.vtable")
    address = ctypes.c_void_p.from_address(table + WORD * k).value
    return ctypes.PYFUNCTYPE(restype, ctypes.py_object, *argtypes)(address)


Geo = namedtuple("Geo", "module cls ctype names")
XYZW = ("x", "y", "z", "w")
MATRIX = tuple(f"m{r}{c}" for r in range(4) for c in range(4))
CLASSES = [
    Geo("vector2", "Vector2", ctypes.c_double, XYZW[:2]),
    Geo("vector3", "Vector3", ctypes.c_double, XYZW[:3]),
    Geo("vector4", "Vector4", ctypes.c_double, XYZW),
    Geo("quaternion", "Quaternion", ctypes.c_double, XYZW),
    Geo("matrix4", "Matrix4", ctypes.c_double, MATRIX),
    Geo("vector3f", "Vector3f", ctypes.c_float, XYZW[:3]),
    Geo("vector4f", "Vector4f", ctypes.c_float, XYZW),
    Geo("quaternionf", "Quaternionf", ctypes.c_float, XYZW),
    Geo("matrix4f", "Matrix4f", ctypes.c_float, MATRIX),
]


def geo_class(g):
    return getattr(importlib.import_module("geomkit." + g.module), g.cls)


@pytest.fixture(params=CLASSES, ids=[g.cls for g in CLASSES])
def geo(request):
    return request.param, geo_class(request.param)


# ---------------------------------------------------------------- every class


def test_layout_table_and_to_ptr(geo):
    g, cls = geo
    n = len(g.names)
    data = n * ctypes.sizeof(g.ctype)
    assert cls.__basicsize__ == HEADER + WORD + -(-data // WORD) * WORD
    assert cls.__module__ == "geomkit." + g.module and cls.__name__ == g.cls

    values = [0.5 * (i + 1) for i in range(n)]  # exact in float and double
    obj = cls(*values)
    to_ptr = slot(cls, 0, ctypes.c_void_p)
    address = to_ptr(obj)
    assert address == id(obj) + HEADER + WORD
    assert list((g.ctype * n).from_address(address)) == values

    # what native code writes through the address shows in the properties
    (g.ctype * n).from_address(address)[n - 1] = -8.25
    assert getattr(obj, g.names[-1]) == -8.25


def test_construction(geo):
    g, cls = geo
    n = len(g.names)
    zero = cls()
    assert [getattr(zero, name) for name in g.names] == [0.0] * n
    assert cls() is not cls()
    full = cls(*range(1, n + 1))
    assert [getattr(full, name) for name in g.names] == [float(i) for i in range(1, n + 1)]
    named = cls(**{g.names[-1]: 2.5})
    assert getattr(named, g.names[-1]) == 2.5 and getattr(named, g.names[0]) == 0.0
    with pytest.raises(TypeError):
        cls(*range(n + 1))
    with pytest.raises(TypeError):
        cls(bogus=1.0)
    with pytest.raises(TypeError):
        cls("1")


def test_component_properties(geo):
    g, cls = geo
    obj = cls()
    first = g.names[0]
    setattr(obj, first, 3)
    assert getattr(obj, first) == 3.0 and type(getattr(obj, first)) is float

    class Number:
        def __float__(self):
            return 1.5

    setattr(obj, first, Number())
    assert getattr(obj, first) == 1.5
    with pytest.raises(TypeError):
        setattr(obj, first, "2")
    assert getattr(obj, first) == 1.5
    with pytest.raises(NotImplementedError, match="__del__"):
        delattr(obj, first)


def test_float_classes_round_to_float():
    from geomkit.vector3f import Vector3f

    v = Vector3f(0.1, 1e300, -1e-50)
    assert v.x == ctypes.c_float(0.1).value != 0.1
    assert v.y == math.inf and v.z == -0.0


def test_reinitialising_keeps_values_on_a_refused_argument():
    v = Vector3(1, 2, 3)
    with pytest.raises(TypeError):
        v.__init__(4, "5", 6)
    assert (v.x, v.y, v.z) == (1.0, 2.0, 3.0)
    v.__init__()
    assert (v.x, v.y, v.z) == (0.0, 0.0, 0.0)


# ---------------------------------------------------------------- Vector3


def test_magnitude_and_subtract():
    a, b = Vector3(4.0, 6.0, 12.0), Vector3(1.0, 2.0, 0.0)
    assert Vector3(3.0, 4.0, 12.0).magnitude() == 13.0
    d = a.subtract(b)
    assert type(d) is Vector3 and d is not a and d is not b
    assert (d.x, d.y, d.z) == (3.0, 4.0, 12.0)
    assert (a.x, a.y, a.z) == (4.0, 6.0, 12.0)
    repr(d)


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda v: v.subtract(None), "Argument 'other' must not be None"),
        (lambda v: v.subtract((1, 2, 3)),
         r"Argument 'other' has incorrect type \(expected geomkit.vector3.Vector3, got tuple\)"),
        (lambda v: v.subtract(), r"subtract\(\) takes exactly one argument \(0 given\)"),
        (lambda v: v.subtract(other=v), r"subtract\(\) takes no keyword arguments"),
        (lambda v: v.magnitude(1), r"magnitude\(\) takes no arguments \(1 given\)"),
    ],
)
def test_method_argument_errors(call, message):
    with pytest.raises(TypeError, match=message):
        call(Vector3())


C_SUBTRACT = (ctypes.py_object, ctypes.py_object, ctypes.c_int)


def test_c_level_subtract():
    sub = slot(Vector3, 1, *C_SUBTRACT)
    d = sub(Vector3(1, 2, 3), Vector3(0.5, 0.5, 0.5), 0)
    assert type(d) is Vector3 and (d.x, d.y, d.z) == (0.5, 1.5, 2.5)
    with pytest.raises(TypeError, match="Argument 'other' must not be None"):
        sub(Vector3(), None, 0)


class Recorder(Vector3):
    """Overrides subtract with whatever result its class attribute says."""

    result = None

    def subtract(self, other):
        Recorder.seen = other
        return self.result


@pytest.mark.parametrize("flag", [0, 1])
def test_c_level_subtract_runs_an_override_unless_skipped(flag):
    sub = slot(Vector3, 1, *C_SUBTRACT)
    marker = Vector3(9, 9, 9)
    Recorder.result = marker
    r, other = Recorder(3, 3, 3), Vector3(1, 1, 1)
    got = sub(r, other, flag)
    if flag:
        assert (got.x, got.y, got.z) == (2.0, 2.0, 2.0)
    else:
        assert got is marker and Recorder.seen is other


@pytest.mark.parametrize("result", [None, "text", 5, Recorder()])
def test_override_result_must_be_a_vector_or_none(result):
    sub = slot(Vector3, 1, *C_SUBTRACT)
    Recorder.result = result
    if result is None or isinstance(result, Vector3):
        assert sub(Recorder(), Vector3(), 0) is result
    else:
        message = f"Cannot convert {type(result).__name__} to geomkit.vector3.Vector3"
        with pytest.raises(TypeError, match=message):
            sub(Recorder(), Vector3(), 0)


def test_override_on_the_instance_and_errors_from_it():
    sub = slot(Vector3, 1, *C_SUBTRACT)

    class Plain(Vector3):
        pass

    p = Plain(1, 1, 1)
    assert sub(p, Vector3(), 0).x == 1.0
    p.subtract = lambda other: None
    assert sub(p, Vector3(), 0) is None

    def boom(other):
        raise KeyError("from override")

    p.subtract = boom
    with pytest.raises(KeyError, match="from override"):
        sub(p, Vector3(), 0)


class GeodeticLike(Vector3):
    """Takes the constructor arguments of a geodetic point, as the record
    package's subclass does, and sets the components itself."""

    def __init__(self, latitude=0.0, longitude=0.0, height=0.0):
        super().__init__(latitude, longitude, height)


@pytest.mark.parametrize(
    "args, kwargs",
    [((), {}), ((1.0,), {}), ((1.0, 2.0, 3.0), {}), ((), {"latitude": 1.0, "longitude": 2.0, "height": 3.0}),
     ((1.0,), {"height": 3.0}), (("not", "numbers", None, 4), {"anything": object()})],
)
def test_allocation_accepts_and_ignores_any_arguments(args, kwargs):
    v = Vector3.__new__(GeodeticLike, *args, **kwargs)
    assert type(v) is GeodeticLike
    assert (v.x, v.y, v.z) == (0.0, 0.0, 0.0)
    assert slot(Vector3, 0, ctypes.c_void_p)(v) == id(v) + HEADER + WORD


def test_python_subclass_with_its_own_new_is_still_initialised():
    class Made(Vector3):
        def __new__(cls, *args, **kwargs):
            return super().__new__(cls)

    m = Made(1, 2, z=3)
    assert (m.x, m.y, m.z) == (1.0, 2.0, 3.0)


def test_subclass_with_geodetic_keywords():
    p = GeodeticLike(latitude=10.0, height=0.5)
    assert (p.x, p.y, p.z) == (10.0, 0.0, 0.5)
    assert isinstance(p.subtract(Vector3(1, 1, 1)), Vector3)
    assert Vector3(5, 5, 5).subtract(p).x == -5.0


def test_subclasses_are_released():
    """Subclass instances of every shape, made and dropped in a loop, leave
    no memory and no class reference behind."""
    script = textwrap.dedent(
        """
        import gc, sys, weakref
        from geomkit.vector3 import Vector3
        from korvane.data.elements.keplarian_elements import KeplarianElements

        class WithDict(Vector3):
            pass

        class WithSlots(Vector3):
            __slots__ = ("extra",)

        class WithDel(Vector3):
            def __del__(self):
                self.__class__.deleted += 1
            deleted = 0

        class Elements(KeplarianElements):
            pass

        kinds = [Vector3, WithDict, WithSlots, WithDel, Elements]

        def churn():
            for i in range(20000):
                for k in kinds:
                    o = k()
                    if k is WithDict:
                        o.me = o        # a cycle through the dictionary
                        o.payload = [i]
                    elif k is WithSlots:
                        o.extra = [i]
            gc.collect()

        churn()
        refs = [sys.getrefcount(k) for k in kinds]
        blocks = sys.getallocatedblocks()
        churn()
        assert [sys.getrefcount(k) for k in kinds] == refs
        assert sys.getallocatedblocks() - blocks < 200, sys.getallocatedblocks() - blocks
        assert WithDel.deleted == 40000
        w = WithDict(1, 2, 3)
        r = weakref.ref(w)
        del w
        assert r() is None
        print("ok")
        """
    )
    run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == "ok"
