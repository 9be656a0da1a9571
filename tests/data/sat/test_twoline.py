"""The two-line element set records: construction from optional arguments,
conversions and their messages, read-only properties."""

import copy
import ctypes
import math
import pickle
import struct

import pytest

from korvane.data.sat.twoline_general import TleGp
from korvane.data.sat.twoline_special import TleSp
from record_support import c_fields, c_layout, grows

GP = ["number", "security_classification", "name", "time_year", "time_days", "b_star", "ephemeris_type",
      "elset_num", "inc", "raan", "ecc", "aop", "ma", "mm", "rev_num", "nDot", "nDotDot"]
SP = ["number", "security_classification", "name", "time_year", "time_days", "b_term", "og", "agom",
      "elset_num", "inc", "raan", "ecc", "aop", "ma", "mm", "rev_num"]
INTS = {"number", "time_year", "ephemeris_type", "elset_num", "rev_num"}


def distinct_values(fields):
    """One value per field, each different, of the field's kind."""
    out = []
    for i, f in enumerate(fields):
        if f == "security_classification":
            out.append(ord("C"))
        elif f == "name":
            out.append("SAT-%d" % i)
        elif f in INTS:
            out.append(100 + i)
        else:
            out.append(i + 0.125)
    return out


def expected(fields, values):
    return {f: (chr(v) if f == "security_classification" else v) for f, v in zip(fields, values)}


@pytest.mark.parametrize("cls, fields", [(TleGp, GP), (TleSp, SP)])
def test_fields_in_order_by_position_and_by_keyword(cls, fields):
    assert [n for n in vars(cls) if not n.startswith("_")] == fields
    values = distinct_values(fields)
    want = expected(fields, values)
    for record in (cls(*values), cls(**dict(zip(fields, values))),
                   cls(*values[:5], **dict(zip(fields[5:], values[5:])))):
        assert {f: getattr(record, f) for f in fields} == want


@pytest.mark.parametrize("cls, fields", [(TleGp, GP), (TleSp, SP)])
def test_defaults(cls, fields):
    r = cls()
    for f in fields:
        v = getattr(r, f)
        if f == "security_classification":
            assert v == "U"
        elif f == "name":
            assert v == ""
        elif f in INTS:
            assert v == 0 and type(v) is int
        else:
            assert v == 0.0 and type(v) is float


class Index:
    def __init__(self, v):
        self.v = v

    def __int__(self):
        return self.v


class BadInt:
    def __int__(self):
        return 1.5


S = type("S", (str,), {})

CASES = [
    # (class, args, kwargs, property, value) or (class, args, kwargs, exception, message)
    (TleGp, (), {"security_classification": 83}, "security_classification", "S"),
    (TleGp, (), {"security_classification": 127}, "security_classification", "\x7f"),
    (TleGp, (), {"security_classification": 0}, "security_classification", "\x00"),
    (TleGp, (), {"security_classification": True}, "security_classification", "\x01"),
    (TleGp, (), {"number": 3.9}, "number", 3),
    (TleGp, (), {"number": -3.9}, "number", -3),
    (TleGp, (), {"number": Index(7)}, "number", 7),
    (TleGp, (), {"number": 2**31 - 1}, "number", 2**31 - 1),
    (TleGp, (), {"number": -2**31}, "number", -2**31),
    (TleGp, (), {"time_days": 1}, "time_days", 1.0),
    (TleGp, (), {"name": None}, "name", None),
    (TleGp, (), {"name": "A VERY LONG SATELLITE NAME"}, "name", "A VERY LONG SATELLITE NAME"),
    (TleSp, (0, 85, "x", 0, 0.0, 2.5), {}, "b_term", 2.5),
    (TleGp, (0, 85, "x", 0, 0.0, 2.5), {}, "b_star", 2.5),
    (TleGp, (), {"security_classification": "S"}, TypeError, "an integer is required"),
    (TleGp, (), {"security_classification": 128}, OverflowError, "value too large to convert to char"),
    (TleGp, (), {"security_classification": -129}, OverflowError, "value too large to convert to char"),
    (TleGp, (), {"security_classification": 2**40}, OverflowError, "Python int too large to convert to C long"),
    (TleGp, (), {"security_classification": -1}, OverflowError,
     "security_classification must be a character code in 0..127, got -1"),
    (TleSp, (), {"security_classification": -128}, OverflowError,
     "security_classification must be a character code in 0..127, got -128"),
    (TleGp, (), {"number": "1"}, TypeError, "an integer is required"),
    (TleGp, (), {"number": None}, TypeError, "an integer is required"),
    (TleGp, (), {"number": BadInt()}, TypeError, "__int__ returned non-int (type float)"),
    (TleGp, (), {"number": 2**31}, OverflowError, "Python int too large to convert to C long"),
    (TleGp, (), {"inc": "x"}, TypeError, "must be real number, not str"),
    (TleGp, (), {"name": b"x"}, TypeError, "Argument 'name' has incorrect type (expected str, got bytes)"),
    (TleGp, (), {"name": S("x")}, TypeError, "Argument 'name' has incorrect type (expected str, got S)"),
    (TleGp, tuple(range(18)), {}, TypeError, "__init__() takes at most 17 positional arguments (18 given)"),
    (TleSp, tuple(range(17)), {}, TypeError, "__init__() takes at most 16 positional arguments (17 given)"),
    (TleSp, (), {"b_star": 0.0}, TypeError, "__init__() got an unexpected keyword argument 'b_star'"),
    (TleGp, (), {"agom": 0.0}, TypeError, "__init__() got an unexpected keyword argument 'agom'"),
    (TleGp, (1,), {"number": 1}, TypeError, "__init__() got multiple values for keyword argument 'number'"),
    # numbers are converted, in field order, before the name is checked
    (TleGp, (), {"name": 1, "mm": "x", "number": "y"}, TypeError, "an integer is required"),
    (TleGp, (), {"name": 1, "mm": "x"}, TypeError, "must be real number, not str"),
]


@pytest.mark.parametrize("cls, args, kwargs, what, value", CASES)
def test_construction(cls, args, kwargs, what, value):
    if isinstance(what, str):
        assert getattr(cls(*args, **kwargs), what) == value
    else:
        with pytest.raises(what) as e:
            cls(*args, **kwargs)
        assert str(e.value) == value


def test_keywords_must_be_strings():
    # Python refuses such a call itself; C callers can make it.  The class is
    # called by vectorcall, so the host refuses it before the constructor
    # runs, in its own words for any class called that way (range is one).
    call = ctypes.pythonapi.PyObject_Call
    call.restype, call.argtypes = ctypes.py_object, [ctypes.py_object] * 3
    with pytest.raises(TypeError) as host:
        call(range, (1,), {1: 2})
    with pytest.raises(TypeError) as e:
        call(TleGp, (), {1: 2})
    assert str(e.value) == str(host.value)
    # Through __init__ (a subclass's super().__init__) the record's own parse speaks.
    with pytest.raises(TypeError) as e:
        call(TleGp.__init__, (TleGp(),), {1: 2})
    assert str(e.value) == "__init__() keywords must be strings"


def test_doubles_kept_bit_for_bit():
    for v in (math.pi, -0.0, 5e-324, float("inf"), 1e308):
        assert struct.pack("<d", TleGp(mm=v).mm) == struct.pack("<d", v)
    assert math.isnan(TleSp(ecc=float("nan")).ecc)


def test_name_is_the_object_given():
    name = "".join(["IS", "S"])
    assert TleGp(name=name).name is name


@pytest.mark.parametrize("cls", [TleGp, TleSp])
def test_read_only_without_dictionary(cls):
    r = cls(number=5)
    for attr, exc in [("number", AttributeError), ("name", AttributeError), ("other", AttributeError)]:
        with pytest.raises(exc):
            setattr(r, attr, 1)
    with pytest.raises(AttributeError):
        del r.number
    assert r.number == 5


@pytest.mark.parametrize("cls", [TleGp, TleSp])
def test_pickling_and_copying_refused(cls):
    for action in (pickle.dumps, copy.copy, copy.deepcopy):
        with pytest.raises(TypeError, match="non-trivial"):
            action(cls())


def test_subclass():
    class Mine(TleGp):
        pass

    r = Mine(7, name="X")
    assert (r.number, r.name, r.security_classification) == (7, "X", "U")
    r.extra = 1
    assert r.extra == 1


@pytest.mark.parametrize("cls, fields", [(TleGp, GP), (TleSp, SP)])
def test_no_memory_growth(cls, fields):
    values = distinct_values(fields)
    assert not grows(lambda: cls(*values))


@pytest.mark.parametrize("cls, fields", [(TleGp, GP), (TleSp, SP)])
def test_c_layout(cls, fields):
    """The header's struct: field order and widths, as the element-set front reads them."""
    kinds = [(f, "c" if f == "security_classification" else "s" if f == "name" else "i" if f in INTS else "d")
             for f in fields]
    assert ctypes.sizeof(c_layout(kinds)) == cls.__basicsize__
    values = distinct_values(fields)
    want = {f: (id(v) if f == "name" else v) for f, v in zip(fields, values)}
    assert c_fields(cls(*values), kinds) == want
