"""What the observation service costs on a large set, measured in one run.

    .venv/bin/python bench/bench_obs.py [observations]

Loads the observations (B3 cards made by ObsFieldsToB3Card, written to a
file, read back with ObsLoadFile), then times, against the same stand-in
exports through careful ctypes (argument types set once):
  - ObsGetLoaded(-8): the service's ObsKeyList with its ObsKey objects, against
    a count, an int64 array filled by the library and a list of its ints;
  - ObsGetField(key, 4) for one key: the service against ctypes with one
    513-byte buffer reused, decoded and stripped, and a bare two-argument
    builtin;
  - the whole job: load the file, list the keys, read field 4 of every one.
The stand-in's journal is off, so the figures time the wrapper.
"""

import ctypes
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _common import best_ns, export, stand_in, table  # noqa: E402

from geomkit.vector3 import Vector3  # noqa: E402
from korvane.services.observation_front import ObsService  # noqa: E402

WIDTH = 512


def write_cards(service, path, n):
    pos = Vector3(7000.0, -1.5, 0.25)
    with open(path, "w") as f:
        for i in range(n):
            # a new satellite number per observation: every key differs
            f.write(service.ObsFieldsToB3Card(ord("U"), 10000 + i, 211, 25000.5 + i * 1e-4, 10.25, -45.5, 1234.5,
                                              -0.125, 0.01, -0.02, 1e-7, ord("2"), 3, 1, 99999, -7, pos) + "\n")


def ctypes_side():
    I, L, P = ctypes.c_int32, ctypes.c_int64, ctypes.c_char_p
    count = export("Obs.ObsGetCount", I)
    loaded = export("Obs.ObsGetLoaded", None, I, ctypes.POINTER(L))
    get_field = export("Obs.ObsGetField", I, L, I, P)
    load_file = export("Obs.ObsLoadFile", I, P)
    remove_all = export("Obs.ObsRemoveAll", I)
    buf = ctypes.create_string_buffer(WIDTH + 1)

    def keys(order=-8):
        n = count()
        arr = (L * n)()
        loaded(order, arr)
        return list(arr)

    def field(key, xf):
        get_field(key, xf, buf)
        return buf.raw[:WIDTH].decode("utf-8").strip()

    def job(path_b):
        remove_all()
        load_file(path_b)
        return [field(k, 4) for k in keys()]

    return keys, field, job


def service_job(service, path):
    service.ObsRemoveAll()
    service.ObsLoadFile(path)
    return [service.ObsGetField(k, 4) for k in service.ObsGetLoaded(-8).observation_keys]


def once(fn, *args):
    start = time.perf_counter()
    result = fn(*args)
    return (time.perf_counter() - start) * 1e9, result


def main(argv):
    n = int(argv[1]) if len(argv) > 1 else 100000
    with stand_in(), tempfile.TemporaryDirectory() as folder:
        service = ObsService()
        path = os.path.join(folder, "obs.txt")
        write_cards(service, path, n)
        assert service.ObsLoadFile(path) == 0 and service.ObsGetCount() == n
        keys, field, job = ctypes_side()
        listing = service.ObsGetLoaded(-8)
        key = listing.observation_keys[n // 2]
        assert [k.key for k in listing.observation_keys] == keys()
        assert service.ObsGetField(key, 4) == field(key.key, 4)
        names = {"svc": service, "keys": keys, "field": field, "key": key, "value": key.key, "divmod": divmod}

        list_ns = best_ns(["svc.ObsGetLoaded(-8)", "keys()"], names, 1, repeats=7)
        field_ns = best_ns(["svc.ObsGetField(key, 4)", "field(value, 4)", "divmod(value, 4)"], names, 20000)

        jobs = []
        for _ in range(3):
            svc_ns, svc_result = once(service_job, service, path)
            ct_ns, ct_result = once(job, path.encode())
            assert svc_result == ct_result and len(svc_result) == n
            jobs.append((svc_ns, ct_ns))
        job_ns = [min(j[0] for j in jobs), min(j[1] for j in jobs)]

    header = ["operation", "service", "ctypes", "builtin", "service/ctypes"]
    formats = ["%s", "%.0f", "%.0f", "%s", "%.2f"]
    table("%d observations; ns per call, best run, stand-in journal off" % n, header, [
        ("ObsGetLoaded(-8)", list_ns[0], list_ns[1], "-", list_ns[0] / list_ns[1]),
        ("ObsGetField(key, 4)", field_ns[0], field_ns[1], "%.0f" % field_ns[2], field_ns[0] / field_ns[1]),
        ("whole job", job_ns[0], job_ns[1], "-", job_ns[0] / job_ns[1]),
    ], formats)
    print("ObsGetLoaded per key: service %.0f ns (an ObsKey each), ctypes %.0f ns (an int each)"
          % (list_ns[0] / n, list_ns[1] / n))
    field_ok = field_ns[0] <= field_ns[1]
    job_ok = job_ns[0] <= 1.3 * job_ns[1]
    print("aims: ObsGetField no slower than ctypes: %s (%.2fx); whole job within 1.3x of ctypes: %s (%.2fx)"
          % ("met" if field_ok else "missed", field_ns[0] / field_ns[1], "met" if job_ok else "missed",
             job_ns[0] / job_ns[1]))


if __name__ == "__main__":
    main(sys.argv)
