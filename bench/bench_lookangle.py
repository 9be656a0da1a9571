"""What a look angle costs through the look-angle service, measured in one run.

    .venv/bin/python bench/bench_lookangle.py [steps]

One sensor-satellite pair on the stand-in's geometry, its look angles at
`steps` times (10,000 by default), the elevation read from each result:
  - through LamodService().LamodComputeLookAngle, a new LamodLook per step;
  - through the same stand-in export with ctypes, argument types set once,
    the look code and the three arrays made once and reused;
  - a bare builtin per step (math.fabs), the floor of any Python call.
Then LamodGetRiseCulmSetTimes per call (a pass count, then the rows, one
RiseCulmSetTime each) against the same two exports through ctypes (a list
of row tuples).  The stand-in's journal is off, so the figures time the
wrapper; it is emptied between repeats all the same.
"""

import ctypes
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _common import best_ns, export, stand_in, table  # noqa: E402

from korvane.data.keys.satellite_key import SatKey  # noqa: E402
from korvane.data.keys.sensor_key import SenKey  # noqa: E402
from korvane.services.lookangle_front import LamodService  # noqa: E402

START, STOP = 25000.0, 25000.5  # half a day, days since 1950


def pair(service):
    assert service.LamodLoadCard("SENSOR 211 40.0 -75.0 0.1 5.0") == 0
    assert service.LamodLoadCard("SATELLITE 5 500.0 60.0 0.0 0.0 25000.0") == 0
    service.LamodSet1pAll(1, START, STOP, 1.0, 0, 0, 0, 0, 79, 0, 0.0)
    sen, sat = SenKey(), SatKey()
    sen.set_key_and_verify(211)
    sat.set_key_and_verify(5)
    key = service.LamodInitSenSat(sen, sat)
    assert key.is_loaded
    return key


def ctypes_side():
    D, I, L = ctypes.c_double, ctypes.c_int32, ctypes.c_int64
    DP, IP = ctypes.POINTER(D), ctypes.POINTER(I)
    look = export("Lamod.LamodComputeLookAngle", I, L, D, IP, DP, DP, DP)
    num_passes = export("Lamod.LamodGetNumPasses", I, L)
    rows = export("Lamod.LamodGetRiseCulmSetTimes", I, L, DP)
    code, values, sen, sat = I(-1), (D * 6)(), (D * 9)(), (D * 9)()
    code_ref = ctypes.byref(code)

    def looks(key, times):
        els = []
        for t in times:
            look(key, t, code_ref, values, sen, sat)
            els.append(values[2])
        return els

    def passes(key):
        n = num_passes(key)
        data = (D * (3 * n))()
        rows(key, data)
        return [(data[3 * i], data[3 * i + 1], data[3 * i + 2]) for i in range(n)]

    return looks, passes


def service_looks(service, key, times):
    look = service.LamodComputeLookAngle
    return [look(key, t).el for t in times]


def builtin_steps(times):
    fabs = math.fabs
    return [fabs(t) for t in times]


def main(argv):
    steps = int(argv[1]) if len(argv) > 1 else 10000
    times = [START + (STOP - START) * i / steps for i in range(steps)]
    with stand_in() as journal:
        service = LamodService()
        key = pair(service)
        looks, passes = ctypes_side()
        assert service_looks(service, key, times[:50]) == looks(key.key, times[:50])
        rcs = service.LamodGetRiseCulmSetTimes(key).rise_culm_set_times
        assert [(p.rise_tai, p.culm_tai, p.set_tai) for p in rcs] == passes(key.key) and rcs
        names = {"svc": service, "key": key, "value": key.key, "times": times, "service_looks": service_looks,
                 "looks": looks, "builtin_steps": builtin_steps, "passes": passes}

        look_ns = best_ns(["service_looks(svc, key, times)", "looks(value, times)", "builtin_steps(times)"],
                          names, 1, repeats=9, between=journal.reset)
        pass_ns = best_ns(["svc.LamodGetRiseCulmSetTimes(key)", "passes(value)"], names, 3, repeats=7,
                          between=journal.reset)

    per_look = [ns / steps for ns in look_ns]
    header = ["operation", "service", "ctypes", "builtin", "service/ctypes"]
    formats = ["%s", "%.0f", "%.0f", "%s", "%.2f"]
    table("%d look angles of one pair; ns per look (per call for the passes), best run, stand-in journal off"
          % steps, header, [
              ("LamodComputeLookAngle", per_look[0], per_look[1], "%.0f" % per_look[2], per_look[0] / per_look[1]),
              ("LamodGetRiseCulmSetTimes", pass_ns[0], pass_ns[1], "-", pass_ns[0] / pass_ns[1]),
          ], formats)
    print("per look over the bare builtin: service %.0f ns, ctypes %.0f ns; %d passes per list"
          % (per_look[0] - per_look[2], per_look[1] - per_look[2], len(rcs)))


if __name__ == "__main__":
    main(sys.argv)
