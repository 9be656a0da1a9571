"""What the records cost, measured in one run against what careful Python
code does with the host's own tools.

    python3 bench/bench_records.py [operations-per-repeat]

Measure an optimised build (an installed package, or the in-place build
configured with -DCMAKE_BUILD_TYPE=Release).

- PosVelLLH.lat read and write, against a __slots__ attribute, a double field
  of a ctypes.Structure, and the host's own C double attribute (complex.real,
  read only).  Aims: faster than the ctypes field, within 1.3x of
  complex.real.  No C attribute can match a __slots__ read on CPython 3.11
  (only interpreter-level slots are specialised): that ratio is reported as it is.
- to_ptr of PosVelLLH called through ctypes from the published method table,
  against the host's PyCallable_Check through the same ctypes prototype: the
  pointer computation should add nothing measurable (ratio about 1).  With a
  pointer result ctypes boxes a large address where PyCallable_Check gives 0
  or 1; the second row reads both results as a 32-bit int, so that only the
  calls differ.
- Card4p.to_line_4p against a careful pure-Python formatting of the same line
  (one format string, the same width checks).  Aim: no slower.
"""

import ctypes
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _common import best_ns, table  # noqa: E402

from korvane.cards.propagator_card import Card4p  # noqa: E402
from korvane.data.geodetic_state import PosVelLLH  # noqa: E402

_capsule_pointer = ctypes.PYFUNCTYPE(ctypes.c_void_p, ctypes.py_object, ctypes.c_char_p)(
    ("PyCapsule_GetPointer", ctypes.pythonapi))
PROTOTYPE = ctypes.PYFUNCTYPE(ctypes.c_void_p, ctypes.py_object)
INT_PROTOTYPE = ctypes.PYFUNCTYPE(ctypes.c_int32, ctypes.py_object)


def slot_address(cls, k):
    """Slot k of the method table `cls` publishes, as another module's C code reaches it."""
    base = _capsule_pointer(cls.__dict__["__kv_vtable__"], b"korvane.vtable")
    return ctypes.c_void_p.from_address(base + k * ctypes.sizeof(ctypes.c_void_p)).value


class Slots:
    __slots__ = ("lat",)


class Struct(ctypes.Structure):
    _fields_ = [("lat", ctypes.c_double)]


class PyCard:
    """The 4P line in careful pure Python: the fields in __slots__, one format
    string for the line, each value checked against its columns."""

    __slots__ = ("geo_model", "geo_pert", "drag_pert", "solar_rad_pert", "lunar_solar_pert", "f10", "f10_avg",
                 "ap", "geo_trunc", "step_conv", "og_pert", "tide_pert", "coord_sys", "out_coord_sys",
                 "reference_offset", "n_terms", "reeval", "integ_step_mode", "interp_mode", "input_vector",
                 "_decay_control", "step_size_method", "init_step_size", "card_type")
    WIDTHS = (2, 1, 1, 1, 1, 3, 3, 3, 2, 2, 1, 1, 1, 1, 15, 3, 1, 1, 1, 1, 1, 1, 3)
    LINE = ("{:>2}{:>1}{:>1}{:>1}{:>1}{:>3}{:>3} {:>3}     {:>2}{:>2}{:>1}{:>1}    {:>1}{:>1}{:>15}    {:>3} {:>1}"
            "    {:>1}{:>1}  {:>1}      {:>1}{:>1} {:>3.1f}{}")

    def __init__(self):
        for name in self.__slots__:
            setattr(self, name, 0)
        self.geo_model, self.n_terms, self.init_step_size = 12, 4, 1.0
        self.reference_offset, self.card_type = " " * 15, "4P"

    def to_line_4p(self):
        values = (self.geo_model, self.geo_pert, self.drag_pert, self.solar_rad_pert, self.lunar_solar_pert,
                  self.f10, self.f10_avg, self.ap, self.geo_trunc, self.step_conv, self.og_pert, self.tide_pert,
                  self.coord_sys, self.out_coord_sys, self.reference_offset, self.n_terms, self.reeval,
                  self.integ_step_mode, self.interp_mode, self.input_vector, self._decay_control,
                  self.step_size_method, self.init_step_size)
        for value, width in zip(values, self.WIDTHS):
            if len(value if type(value) is str else "%.1f" % value if type(value) is float else str(value)) > width:
                raise ValueError("value wider than its columns")
        return self.LINE.format(*values, self.card_type)


def main(argv):
    number = int(argv[1]) if len(argv) > 1 else 200_000
    record, slots, struct, cplx = PosVelLLH(), Slots(), Struct(), complex(1.5, 2.5)
    slots.lat = struct.lat = record.lat = 1.5
    to_ptr_address = slot_address(PosVelLLH, 0)
    check_address = ctypes.cast(ctypes.pythonapi.PyCallable_Check, ctypes.c_void_p).value
    to_ptr, callable_check = PROTOTYPE(to_ptr_address), PROTOTYPE(check_address)
    card, py_card = Card4p(), PyCard()
    assert card.to_line_4p() == py_card.to_line_4p()
    names = dict(r=record, s=slots, c=struct, x=cplx, to_ptr=to_ptr, check=callable_check, card=card,
                 py_card=py_card, to_ptr_i=INT_PROTOTYPE(to_ptr_address), check_i=INT_PROTOTYPE(check_address))

    reads = best_ns(["r.lat", "s.lat", "c.lat", "x.real"], names, number)
    writes = best_ns(["r.lat = 2.5", "s.lat = 2.5", "c.lat = 2.5"], names, number)
    calls = best_ns(["to_ptr(r)", "check(r)", "to_ptr_i(r)", "check_i(r)"], names, number)
    lines = best_ns(["card.to_line_4p()", "py_card.to_line_4p()"], names, number // 10)

    table("PosVelLLH.lat, ns per access",
          ["access", "record", "__slots__", "ctypes", "complex.real", "rec/slots", "rec/ctypes", "rec/real"],
          [("read", *reads, reads[0] / reads[1], reads[0] / reads[2], reads[0] / reads[3]),
           ("write", *writes, reads[3], writes[0] / writes[1], writes[0] / writes[2], writes[0] / reads[3])],
          ["%s", "%.1f", "%.1f", "%.1f", "%.1f", "%.2f", "%.2f", "%.2f"])
    print()
    table("Method-table slot through ctypes, ns per call",
          ["call", "to_ptr", "PyCallable_Check", "ratio"],
          [("pointer result", calls[0], calls[1], calls[0] / calls[1]),
           ("int result", calls[2], calls[3], calls[2] / calls[3])],
          ["%s", "%.1f", "%.1f", "%.2f"])
    print()
    table("Card4p line, ns per line",
          ["line", "to_line_4p", "pure Python", "ratio"],
          [("default card", lines[0], lines[1], lines[0] / lines[1])],
          ["%s", "%.0f", "%.0f", "%.2f"])


if __name__ == "__main__":
    main(sys.argv)
