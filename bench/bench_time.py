"""What a time or environment service call costs, measured in one run.

    .venv/bin/python bench/bench_time.py [calls-per-repeat]

Per operation: the call through the service's front (how every caller
reaches it), through a bound method kept in a variable, on an instance of the
implementation class itself, the same stand-in export through ctypes
(argument types and buffers set up once, as a careful ctypes user would), and
a bare C builtin of the same arity.  The stand-in's journal is off, so the
figures time the wrapper, not the fixture; one line with the journal on shows
what the fixture costs.
"""

import ctypes
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _common import best_ns, export, stand_in, table  # noqa: E402

from korvane import standin  # noqa: E402
from korvane.services.earth_model_front import EnvConstService  # noqa: E402
from korvane.services.timekeeping_front import TimeFuncService  # noqa: E402
from korvane.services._timekeeping_core import _TimeFuncService  # noqa: E402
from korvane.services._earth_model_core import _EnvConstService  # noqa: E402
from korvane.wrappers.earth_model_binding import EnvConstWrapper  # noqa: E402
from korvane.wrappers.timekeeping_binding import TimeFuncWrapper  # noqa: E402

DS50 = 25000.5  # 2018 Jun 12 12:00 UTC


def text_reader(fn, width, *args):
    """A text result as the service returns it: a buffer made once, the call,
    all `width` bytes decoded."""
    buf = ctypes.create_string_buffer(width + 1)

    def read():
        fn(*args, buf)
        return buf.raw[:width].decode("utf-8")

    return read


def bare(cls, binding_cls):
    """An instance of the implementation class itself over its own binding."""
    binding = binding_cls()
    cwd = os.getcwd()
    os.chdir(standin.folder())
    try:
        binding.initialize()
    finally:
        os.chdir(cwd)
    obj = cls.__new__(cls)
    obj.__setstate__((binding,))
    return obj


def cases():
    D, I, P = ctypes.c_double, ctypes.c_int32, ctypes.c_char_p
    time, env = TimeFuncService(), EnvConstService()
    names = {
        "time": time, "env": env, "raw": bare(_TimeFuncService, TimeFuncWrapper),
        "raw_env": bare(_EnvConstService, EnvConstWrapper),
        "x": DS50, "dtg": "2018/163 1200 00.000", "dtg_b": b"2018/163 1200 00.000",
        "fabs": math.fabs, "hypot": math.hypot, "getrecursionlimit": sys.getrecursionlimit,
        "tai": export("TimeFunc.UTCToTAI", D, D),
        "comps": export("TimeFunc.TimeComps2ToUTC", D, I, I, I, I, I, D),
        "dtg_to_utc": export("TimeFunc.DTGToUTC", D, P),
        "dtg20": text_reader(export("TimeFunc.UTCToDTG20", None, D, P), 20, DS50),
        "geo_str": text_reader(export("EnvConst.EnvGetGeoStr", None, P), 6),
    }
    names.update(
        m_tai=time.UTCToTAI, m_comps=time.TimeComps2ToUTC, m_dtg20=time.UTCToDTG20, m_dtg=time.DTGToUTC,
        m_geo=env.EnvGetGeoStr)
    comps = "(2018, 6, 12, 12, 0, 0.0)"
    rows = [
        # operation, front, bound method, bare class, ctypes, builtin
        ("UTCToTAI", "time.UTCToTAI(x)", "m_tai(x)", "raw.UTCToTAI(x)", "tai(x)", "fabs(x)"),
        ("TimeComps2ToUTC", "time.TimeComps2ToUTC" + comps, "m_comps" + comps, "raw.TimeComps2ToUTC" + comps,
         "comps" + comps, "hypot" + comps),
        ("UTCToDTG20", "time.UTCToDTG20(x)", "m_dtg20(x)", "raw.UTCToDTG20(x)", "dtg20()", "fabs(x)"),
        ("DTGToUTC", "time.DTGToUTC(dtg)", "m_dtg(dtg)", "raw.DTGToUTC(dtg)", "dtg_to_utc(dtg_b)", "fabs(x)"),
        ("EnvGetGeoStr", "env.EnvGetGeoStr()", "m_geo()", "raw_env.EnvGetGeoStr()", "geo_str()",
         "getrecursionlimit()"),
    ]
    return rows, names


def main(argv):
    number = int(argv[1]) if len(argv) > 1 else 20000
    with stand_in() as journal:
        rows, names = cases()
        results = [(name, *best_ns(stmts, names, number)) for name, *stmts in rows]
        journal.enabled = True
        with_journal = best_ns(["time.UTCToTAI(x)", "tai(x)"], names, number, between=journal.reset)
        journal.enabled = False

    header = ["operation", "front", "bound", "class", "ctypes", "builtin", "front/class", "front/builtin",
              "ctypes/front"]
    formats = ["%s"] + ["%.1f"] * 5 + ["%.2f"] * 3
    table("%d calls per repeat, best run; ns per call, stand-in journal off" % number, header,
          [(n, f, b, c, t, bi, f / c, f / bi, t / f) for n, f, b, c, t, bi in results], formats)
    print("with the journal on: UTCToTAI front %.1f ns, ctypes %.1f ns (the journal line costs the difference "
          "against the table above)" % tuple(with_journal))


if __name__ == "__main__":
    main(sys.argv)
