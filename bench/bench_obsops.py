"""What an initial orbit from three observations costs through the service,
measured in one run.

    .venv/bin/python bench/bench_obsops.py

Loads three observations through the observation service, then times
ThreeObsToPosVel on their key array:
  - through the service (front instance), which makes a new time, two new
    Vector3 and a tuple on every call;
  - the same stand-in export through careful ctypes: argument types set once,
    its three outputs (a double and two arrays of three doubles) made per
    call as the service makes new ones, and the same tuple returned;
  - a bare builtin of one argument, the floor of any call from Python.
The stand-in's journal is off and reset between repeats, so the figures time
the wrapper.  Aim: the service at least twice as fast as the ctypes call.
"""

import ctypes
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _common import best_ns, export, stand_in, table  # noqa: E402

from korvane.data.keys.observation_key_pair import ThreeObsKeyArray  # noqa: E402
from korvane.services.observation_front import ObsService  # noqa: E402
from korvane.services.observation_ops_front import ObsOpsService  # noqa: E402

MINUTE = 1.0 / 1440.0


def load_three(obs):
    keys = []
    for i, pos in enumerate([(7000.0, -1.5, 0.25), (6990.0, 300.0, 10.0), (6950.0, 600.0, 20.5)]):
        card = "B3 U 25544 211 %r 10.0 0 0 0 0 0 0 2 3 0 0 0 %r %r %r" % (25000.5 + 5 * i * MINUTE, *pos)
        key = obs.ObsAddFrB3Card(card)
        assert key.is_loaded, card
        keys.append(key.key)
    return keys


def ctypes_side():
    D3 = ctypes.c_double * 3
    three = export("ObsOps.ThreeObsToPosVel", ctypes.c_int32, ctypes.POINTER(ctypes.c_int64),
                   ctypes.POINTER(ctypes.c_double), D3, D3)
    byref, c_double = ctypes.byref, ctypes.c_double

    def three_obs(keys):
        time, pos, vel = c_double(), D3(), D3()
        code = three(keys, byref(time), pos, vel)
        return code, time.value, pos, vel

    return three_obs


def main():
    with stand_in() as journal:
        ops = ObsOpsService()
        keys = load_three(ObsService())
        arr = ThreeObsKeyArray()
        arr.observation1, arr.observation2, arr.observation3 = keys
        c_keys = (ctypes.c_int64 * 3)(*keys)
        three_obs = ctypes_side()

        code, time, pos, vel = ops.ThreeObsToPosVel(arr)
        c_code, c_time, c_pos, c_vel = three_obs(c_keys)
        assert code == c_code == 0 and time == c_time
        assert (pos.x, pos.y, pos.z) == tuple(c_pos) and (vel.x, vel.y, vel.z) == tuple(c_vel)

        names = {"ops": ops, "arr": arr, "three_obs": three_obs, "c_keys": c_keys, "abs": abs, "x": -1}
        service_ns, ctypes_ns, builtin_ns = best_ns(
            ["ops.ThreeObsToPosVel(arr)", "three_obs(c_keys)", "abs(x)"], names, 20000, between=journal.reset)

    table("ns per call, best run, stand-in journal off",
          ["operation", "service", "ctypes", "builtin", "ctypes/service"],
          [("ThreeObsToPosVel(arr)", service_ns, ctypes_ns, builtin_ns, ctypes_ns / service_ns)],
          ["%s", "%.0f", "%.0f", "%.0f", "%.2f"])
    ratio = ctypes_ns / service_ns
    print("aim: the service at least 2x faster than the ctypes call: %s (%.2fx)" % ("met" if ratio >= 2 else "missed",
                                                                                   ratio))


if __name__ == "__main__":
    main()
