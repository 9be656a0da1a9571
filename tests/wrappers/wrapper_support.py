"""What the binding tests share: the export table of every binding, sample
arguments for each export, and ctypes access to a binding's C side (its
pointer fields and its published method table).

The export tables are those of export_tables, one folder up, read for their
types only.
"""

import contextlib
import ctypes
import os
import sys
from collections import namedtuple

from korvane import standin

# Scripts run in a fresh interpreter import this module without any conftest,
# so it finds the shared tables one folder up by itself.
_TESTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
if _TESTS not in sys.path:
    sys.path.insert(0, _TESTS)
import export_tables

Binding = namedtuple("Binding", "module cls library exports")
Export = namedtuple("Export", "name args result")
Arg = namedtuple("Arg", "kind size ref_a ref_b")

_BINDINGS = [
    # module, class, library
    ("earth_model_binding", "EnvConstWrapper", "EnvConst"),
    ("timekeeping_binding", "TimeFuncWrapper", "TimeFunc"),
    ("library_main_binding", "DllMainWrapper", "DllMain"),
    ("orbit_fit_binding", "BatchDCWrapper", "BatchDC"),
    ("observation_ops_binding", "ObsOpsWrapper", "ObsOps"),
    ("covariance_msg_binding", "VcmWrapper", "Vcm"),
    ("lookangle_binding", "LamodWrapper", "Lamod"),
    ("observation_binding", "ObsWrapper", "Obs"),
    ("sensor_binding", "SensorWrapper", "Sensor"),
    ("satellite_state_binding", "SatStateWrapper", "SatState"),
]


def _exports(library):
    # Types only: the result's type letter, no expected values or buffer names.
    return [Export(e.name, [Arg(*a[:4]) for a in e.args], e.result[0]) for e in export_tables.exports(library)]


BINDINGS = {
    cls: Binding("korvane.wrappers." + module, cls, library, _exports(library)) for module, cls, library in _BINDINGS
}


def binding_class(name):
    b = BINDINGS[name]
    module = __import__(b.module, fromlist=[b.cls])
    return getattr(module, b.cls)


# ---------------------------------------------------------------- C side

_HEADER = object.__basicsize__          # the object header: refcount and type
_WORD = ctypes.sizeof(ctypes.c_void_p)
_capsule_pointer = ctypes.PYFUNCTYPE(ctypes.c_void_p, ctypes.py_object, ctypes.c_char_p)(
    ("PyCapsule_GetPointer", ctypes.pythonapi)
)


def fp_fields(obj, count):
    """The `count` pointer fields of a binding, after the method-table pointer and `_library`."""
    base = id(obj) + _HEADER + 2 * _WORD
    return [ctypes.c_void_p.from_address(base + _WORD * k).value or 0 for k in range(count)]


def library_field(obj):
    """The object that the binding's `_library` field holds."""
    address = ctypes.c_void_p.from_address(id(obj) + _HEADER + _WORD).value
    return ctypes.cast(address, ctypes.py_object).value


def slot_address(cls, k):
    """Slot k of the method table that `cls` (or a base of it) publishes."""
    table = _capsule_pointer(cls.__kv_vtable__, b"korvane.vtable")
    return ctypes.c_void_p.from_address(table + _WORD * k).value


def slot(cls, k, restype, argtypes=()):
    """Slot k as a callable taking the binding object first.  PYFUNCTYPE keeps
    the interpreter lock held, as the forwarders expect, and raises the error
    that a slot leaves set."""
    return ctypes.PYFUNCTYPE(restype, ctypes.py_object, *argtypes)(slot_address(cls, k))


def export_addresses(path, names):
    """Entry address of each export of the library file at `path` (None if missing)."""
    lib = ctypes.CDLL(path)
    return [ctypes.cast(getattr(lib, n), ctypes.c_void_p).value if hasattr(lib, n) else None for n in names]


@contextlib.contextmanager
def working_directory(path):
    old = os.getcwd()
    os.chdir(path)
    try:
        yield
    finally:
        os.chdir(old)


def bind(cls, folder=None):
    """A new binding of `cls`, initialised in the stand-in folder."""
    obj = cls()
    with working_directory(folder or standin.folder()):
        obj.initialize()
    return obj


# ---------------------------------------------------------------- sample calls

CTYPE = {"i": ctypes.c_int32, "l": ctypes.c_int64, "w": ctypes.c_int64, "p": ctypes.c_int64,
         "d": ctypes.c_double, "c": ctypes.c_char}
RESTYPE = {"v": None, "i": ctypes.c_int32, "l": ctypes.c_int64, "d": ctypes.c_double, "c": ctypes.c_char}
CHAR_CODES = [-128, 127, 79, -2, 80, 65]
# What ThetaGrnwch-like exports read through a `p` argument: zeros, never FK data.
_ZERO_BLOCK = ctypes.create_string_buffer(64)
_SPARE = 4                                   # extra elements behind every output


def _dtext(v):
    text = repr(float(v))
    return text[:-2] if text.endswith(".0") else text


def _shown(values, fmt):
    shown = values if len(values) <= 4 else values[:3] + [None] + values[-1:]
    return "[" + " ".join("..." if v is None else fmt(v) for v in shown) + "]"


def sample_call(export):
    """(argtypes, values, journal line, output buffers) for one call of `export`.

    Numbers are distinct per place: int32 values need 17 bits, int64 values more
    than 32, doubles carry fractions, chars include -128 and 127, texts have blanks.
    """
    args = export.args
    counts = {a.ref_a for a in args if a.ref_a is not None and a.ref_b is None} | {
        a.ref_b for a in args if a.ref_b is not None}
    starts = {a.ref_a for a in args if a.ref_b is not None}
    argtypes, values, shown, outputs = [], [], [], []
    chars = iter(CHAR_CODES * 4)
    for p, a in enumerate(args):
        if a.kind in "ild" and (a.size or a.ref_a is not None):
            ctype = CTYPE[a.kind]
            n = a.size or 8
            data = [[(p + 1) * 100000 + j, 2**34 + p * 1000 + j, p * 1000 + j + 0.5]["ild".index(a.kind)]
                    for j in range(n)]
            if a.ref_b is not None:
                read = data[2:6]        # start 2, count 4: see the values below
            elif a.ref_a is not None:
                read = data[:4]
            else:
                read = data
            argtypes.append(ctypes.POINTER(ctype))
            values.append((ctype * n)(*data))
            shown.append(_shown(read, _dtext if a.kind == "d" else str))
        elif a.kind in "ilw":
            if p in starts:
                v = 2
            elif p in counts:
                v = 4
            elif a.kind == "i":
                v = (-1) ** (p + 1) * (70000 + 1001 * p)
            else:
                v = (-1) ** p * (2**40 + 1000003 * p + 7)
            argtypes.append(CTYPE[a.kind])
            values.append(v)
            shown.append(str(v))
        elif a.kind == "p":
            v = ctypes.addressof(_ZERO_BLOCK)
            argtypes.append(CTYPE["p"])
            values.append(v)
            shown.append(str(v))
        elif a.kind == "d":
            v = (-1) ** p * (1000.0 * (p + 1) + 0.375)
            argtypes.append(CTYPE["d"])
            values.append(v)
            shown.append(_dtext(v))
        elif a.kind == "c":
            code = next(chars)
            argtypes.append(CTYPE["c"])
            values.append(bytes([code & 0xFF]))
            shown.append("c%d" % code)
        elif a.kind == "s":
            text = "kv file %d.txt" % p
            argtypes.append(ctypes.c_char_p)
            values.append(text.encode("ascii"))
            shown.append('"%s"' % text)
        else:
            # Outputs start out as a sentinel, with spare room behind them.
            n = (a.size or 1) + _SPARE
            if a.kind in "BC":
                buf = ctypes.create_string_buffer(b"\x7f" * n, n)
                argtypes.append(ctypes.c_char_p if a.kind == "B" else ctypes.POINTER(ctypes.c_char))
            else:
                ctype = CTYPE[a.kind.lower()]
                buf = (ctype * n)(*[-99] * n)
                argtypes.append(ctypes.POINTER(ctype))
            values.append(buf)
            outputs.append(buf)
            shown.append("out")
    return argtypes, values, "%s(%s)" % (export.name, ", ".join(shown)), outputs
