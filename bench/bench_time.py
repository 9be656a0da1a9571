"""What a time-service call costs, measured in one run against the same
export called directly through ctypes and against a trivial Python function
of the same arity.

    PYTHONPATH=src python3 bench/bench_time.py [calls-per-repeat]   (from the repository root)

Runs on the stand-in library, whose exports also write a journal line per
call; both the service and ctypes pay that, so the ratio shows what the
service adds on top of a plain foreign call.
"""

import ctypes
import os
import sys
import timeit

from korvane import standin
from korvane.services.services import Services
from korvane.services.timekeeping_front import TimeFuncService

REPEATS = 7
DS50 = 25000.5  # 2018 Jun 12 12:00 UTC


def bind_direct():
    """The stand-in TimeFunc file through ctypes, the same loaded library the service uses."""
    lib = ctypes.CDLL(standin.library_path("TimeFunc"))
    D, I = ctypes.c_double, ctypes.c_int32
    lib.UTCToTAI.argtypes, lib.UTCToTAI.restype = [D], D
    lib.UTCToDTG20.argtypes, lib.UTCToDTG20.restype = [D, ctypes.c_char_p], None
    lib.TimeComps2ToUTC.argtypes, lib.TimeComps2ToUTC.restype = [I, I, I, I, I, D], D
    return lib


def cases(service, lib):
    """(name, service call, direct call, trivial Python call), each a no-argument callable."""

    def direct_dtg20(x):
        # what the service does for a text result: a zeroed buffer, the call, all 20 bytes decoded
        buf = ctypes.create_string_buffer(21)
        lib.UTCToDTG20(x, buf)
        return buf.raw[:20].decode("utf-8")

    def one(x):
        return x

    def six(a, b, c, d, e, f):
        return a

    x = DS50
    return [
        ("UTCToTAI", lambda: service.UTCToTAI(x), lambda: lib.UTCToTAI(x), lambda: one(x)),
        ("UTCToDTG20", lambda: service.UTCToDTG20(x), lambda: direct_dtg20(x), lambda: one(x)),
        ("TimeComps2ToUTC",
         lambda: service.TimeComps2ToUTC(2018, 6, 12, 12, 0, 0.0),
         lambda: lib.TimeComps2ToUTC(2018, 6, 12, 12, 0, 0.0),
         lambda: six(2018, 6, 12, 12, 0, 0.0)),
    ]


def per_call(fn, number, journal):
    """Best time of one call in nanoseconds over REPEATS runs of `number` calls."""
    best = float("inf")
    for _ in range(REPEATS):
        journal.reset()  # the stand-in's journal grows by one line per call
        best = min(best, timeit.timeit(fn, number=number) / number)
    journal.reset()
    return best * 1e9


def main(argv):
    number = int(argv[1]) if len(argv) > 1 else 20000
    cwd = os.getcwd()
    registry = Services()
    registry.initialize(standin.folder())
    try:
        service = TimeFuncService()
        lib = bind_direct()
        journal = standin.journal()
        # one lambda level wraps every variant alike; its cost is part of each figure
        rows = []
        for name, via_service, via_ctypes, via_python in cases(service, lib):
            rows.append((name,
                         per_call(via_service, number, journal),
                         per_call(via_ctypes, number, journal),
                         per_call(via_python, number, journal)))
    finally:
        registry.deinitialize()
        os.chdir(cwd)

    print("%d calls per repeat, best of %d; times in ns per call" % (number, REPEATS))
    print("%-16s %10s %10s %10s %16s %16s" % ("operation", "service", "ctypes", "python fn",
                                               "service/ctypes", "service/python"))
    for name, s, c, p in rows:
        print("%-16s %10.1f %10.1f %10.1f %16.2f %16.2f" % (name, s, c, p, s / c, s / p))


if __name__ == "__main__":
    main(sys.argv)
