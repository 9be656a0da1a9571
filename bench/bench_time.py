"""What a time or environment service call costs, measured in one run against
the same stand-in export called through ctypes (argument types and buffers set
up once, as a careful ctypes user would) and against a bare C builtin of the
same arity.

    python3 bench/bench_time.py [calls-per-repeat]

Runs on the stand-in library, whose exports also write a journal line per
call; the service and ctypes both pay that, so service/ctypes shows what the
service adds on top of a plain foreign call, and service/builtin what a call
costs against the cheapest call Python can make.
"""

import ctypes
import math
import os
import sys
import timeit

from korvane import standin
from korvane.services.earth_model_front import EnvConstService
from korvane.services.services import Services
from korvane.services.timekeeping_front import TimeFuncService

REPEATS = 7
DS50 = 25000.5  # 2018 Jun 12 12:00 UTC


def direct(name, restype, *argtypes):
    """Export `name` of the stand-in library file through ctypes, typed once."""
    library, export = name.split(".")
    fn = getattr(ctypes.CDLL(standin.library_path(library)), export)
    fn.restype, fn.argtypes = restype, list(argtypes)
    return fn


def text_reader(fn, width, *args):
    """A text result as the service returns it: a zeroed buffer made once,
    the call, all `width` bytes decoded."""
    buf = ctypes.create_string_buffer(width + 1)

    def read():
        fn(*args, buf)
        return buf.raw[:width].decode("utf-8")

    return read


def cases(time, env):
    """(name, statement through the service, through ctypes, through a C builtin) and their names."""
    D, I, P = ctypes.c_double, ctypes.c_int32, ctypes.c_char_p
    names = {
        "time": time, "env": env, "x": DS50, "dtg": "2018/163 1200 00.000", "dtg_b": b"2018/163 1200 00.000",
        "fabs": math.fabs, "hypot": math.hypot, "getrecursionlimit": sys.getrecursionlimit,
        "tai": direct("TimeFunc.UTCToTAI", D, D),
        "comps": direct("TimeFunc.TimeComps2ToUTC", D, I, I, I, I, I, D),
        "dtg_to_utc": direct("TimeFunc.DTGToUTC", D, P),
        "dtg20": text_reader(direct("TimeFunc.UTCToDTG20", None, D, P), 20, DS50),
        "geo_str": text_reader(direct("EnvConst.EnvGetGeoStr", None, P), 6),
    }
    rows = [
        ("UTCToTAI", "time.UTCToTAI(x)", "tai(x)", "fabs(x)"),
        ("TimeComps2ToUTC", "time.TimeComps2ToUTC(2018, 6, 12, 12, 0, 0.0)",
         "comps(2018, 6, 12, 12, 0, 0.0)", "hypot(2018, 6, 12, 12, 0, 0.0)"),
        ("UTCToDTG20", "time.UTCToDTG20(x)", "dtg20()", "fabs(x)"),
        ("DTGToUTC", "time.DTGToUTC(dtg)", "dtg_to_utc(dtg_b)", "fabs(x)"),
        ("EnvGetGeoStr", "env.EnvGetGeoStr()", "geo_str()", "getrecursionlimit()"),
    ]
    return rows, names


def per_call(statement, names, number, journal):
    """Best time of one call in nanoseconds over REPEATS runs of `number` calls."""
    timer = timeit.Timer(statement, globals=names)
    best = float("inf")
    for _ in range(REPEATS):
        journal.reset()  # the stand-in's journal grows by one line per call
        best = min(best, timer.timeit(number=number) / number)
    journal.reset()
    return best * 1e9


def main(argv):
    number = int(argv[1]) if len(argv) > 1 else 20000
    cwd = os.getcwd()
    registry = Services()
    registry.initialize(standin.folder())
    journal = standin.journal()
    try:
        rows, names = cases(TimeFuncService(), EnvConstService())
        results = [(name,) + tuple(per_call(s, names, number, journal) for s in stmts)
                   for name, *stmts in rows]
    finally:
        registry.deinitialize()
        os.chdir(cwd)

    print("%d calls per repeat, best of %d; ns per call" % (number, REPEATS))
    print("%-16s %9s %9s %9s %15s %16s" % ("operation", "service", "ctypes", "builtin",
                                            "service/ctypes", "service/builtin"))
    for name, s, c, b in results:
        print("%-16s %9.1f %9.1f %9.1f %15.2f %16.2f" % (name, s, c, b, s / c, s / b))


if __name__ == "__main__":
    main(sys.argv)
