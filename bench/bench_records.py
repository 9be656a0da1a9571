"""What the records cost, measured in one run against what careful Python
code does with the host's own tools.

    .venv/bin/python bench/bench_records.py [operations-per-repeat]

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
- Rows turned into row objects by the list records' build slot: 10,000 passes
  of RiseCulmSetList(10000) and the 128 targets of each of 79 FovTargetLists
  (10,112 rows), against a careful pure-Python build over the same storage (a
  __slots__ row class made with map over a memoryview of the rows).  Aim: at
  least 5x faster.
- A view element read (LamodLook.look_array[3], AssociationMultiplierArray
  .assocation_multiplier[3]) against a memoryview read of the same format.
  Aim: within 1.5x.
- A record property read (LamodLook.az, through the record's view, and
  TopocentricComponentsArray.az) against a __slots__ attribute read.
"""

import array
import ctypes
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _common import best_ns, table  # noqa: E402

from korvane.cards.propagator_card import Card4p  # noqa: E402
from korvane.data.fov.fov_target_table import FovTargetList  # noqa: E402
from korvane.data.geodetic_state import PosVelLLH  # noqa: E402
from korvane.data.lamod.lookangle_record import LamodLook  # noqa: E402
from korvane.data.lamod.pass_event_table import RiseCulmSetList  # noqa: E402
from korvane.data.rotas.assoc_factor_table import AssociationMultiplierArray  # noqa: E402
from korvane.data.zured_func.topocentric_table import TopocentricComponentsArray  # noqa: E402

_capsule_pointer = ctypes.PYFUNCTYPE(ctypes.c_void_p, ctypes.py_object, ctypes.c_char_p)(
    ("PyCapsule_GetPointer", ctypes.pythonapi))
PROTOTYPE = ctypes.PYFUNCTYPE(ctypes.c_void_p, ctypes.py_object)
INT_PROTOTYPE = ctypes.PYFUNCTYPE(ctypes.c_int32, ctypes.py_object)
OBJECT_PROTOTYPE = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.py_object)  # takes over the new reference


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


class PyPass:
    __slots__ = ("rise_tai", "culm_tai", "set_tai")

    def __init__(self, rise_tai, culm_tai, set_tai):
        self.rise_tai = rise_tai
        self.culm_tai = culm_tai
        self.set_tai = set_tai


class PyTarget:
    __slots__ = ("id", "type", "elem1", "elem2", "elem3", "size")

    def __init__(self, id, type, elem1, elem2, elem3, size):
        self.id = id
        self.type = type
        self.elem1 = elem1
        self.elem2 = elem2
        self.elem3 = elem3
        self.size = size


def rows_memoryview(lst, slot, n):
    """The list's rows as one flat memoryview of doubles, at the address its to_ptr gives."""
    address = PROTOTYPE(slot_address(type(lst), slot))(lst)
    return memoryview((ctypes.c_double * n).from_address(address)).cast("B").cast("d")


def row_builds(number):
    """ns per build: the build slot against the careful pure-Python build, for
    10,000 passes and for 79 target lists."""
    n = 10_000
    passes = RiseCulmSetList(n)
    pass_rows = rows_memoryview(passes, 0, 3 * n)
    pass_rows[:] = array.array("d", [i * 0.5 for i in range(3 * n)])
    targets = [FovTargetList() for _ in range(79)]
    target_rows = [rows_memoryview(t, 1, 128 * 9) for t in targets]
    for rows in target_rows:
        rows[:] = array.array("d", [i * 0.25 for i in range(128 * 9)])
    build_passes = OBJECT_PROTOTYPE(slot_address(RiseCulmSetList, 1))
    build_targets = OBJECT_PROTOTYPE(slot_address(FovTargetList, 0))

    def c_passes():
        build_passes(passes)
        passes.rise_culm_set_times.clear()

    def py_passes():
        out = []
        out.extend(map(PyPass, pass_rows[0::3], pass_rows[1::3], pass_rows[2::3]))
        out.clear()

    def c_targets():
        for t in targets:
            build_targets(t)
        for t in targets:
            t.fov_target.clear()

    def py_targets():
        lists = []
        for r in target_rows:
            out = []
            out.extend(map(PyTarget, r[0::9], r[1::9], r[2::9], r[3::9], r[4::9], r[8::9]))
            lists.append(out)
        for out in lists:
            out.clear()

    build_passes(passes)
    got = passes.rise_culm_set_times
    assert len(got) == n and (got[1].rise_tai, got[1].set_tai) == (1.5, 2.5)
    got.clear()
    names = dict(c_passes=c_passes, py_passes=py_passes, c_targets=c_targets, py_targets=py_targets)
    return best_ns(["c_passes()", "py_passes()", "c_targets()", "py_targets()"], names, number, repeats=9)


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

    builds = row_builds(max(number // 20_000, 3))
    print()
    table("Rows into row objects, us per build",
          ["list, rows", "build slot", "pure Python", "speed-up"],
          [("passes, 10000", builds[0] / 1e3, builds[1] / 1e3, builds[1] / builds[0]),
           ("targets, 79x128", builds[2] / 1e3, builds[3] / 1e3, builds[3] / builds[2])],
          ["%s", "%.0f", "%.0f", "%.1fx"])

    look, topo = LamodLook(), TopocentricComponentsArray()
    look_array = look.look_array
    multipliers = AssociationMultiplierArray().assocation_multiplier
    views = dict(v=look_array, md=memoryview(array.array("d", [0.0] * 6)), a=multipliers,
                 mi=memoryview(array.array("i", [0] * 12)), look=look, topo=topo, s=slots)
    element = best_ns(["v[3]", "md[3]", "a[3]", "mi[3]"], views, number)
    prop = best_ns(["look.az", "topo.az", "s.lat"], views, number)
    print()
    table("View element read, ns per read",
          ["view element", "view", "memoryview", "ratio"],
          [("look_array[3] d", element[0], element[1], element[0] / element[1]),
           ("multipliers[3] i", element[2], element[3], element[2] / element[3])],
          ["%s", "%.1f", "%.1f", "%.2f"])
    print()
    table("Record property read, ns per read",
          ["property", "record", "__slots__", "ratio"],
          [("LamodLook.az", prop[0], prop[2], prop[0] / prop[2]),
           ("Topocentric.az", prop[1], prop[2], prop[1] / prop[2])],
          ["%s", "%.1f", "%.1f", "%.2f"])


if __name__ == "__main__":
    main(sys.argv)
