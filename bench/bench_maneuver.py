"""What planning a two-burn transfer costs, measured in one run.

    .venv/bin/python bench/bench_maneuver.py [plans-per-repeat]

Per transfer: plan_lambert, the same steps written in Python over the same
LambertProblem and Vector3 (solve, walk v1_list and v2_list, subtract, two
SatBurn, append to the result's list), the solver alone (what every plan pays
before its burns), and a bare builtin over six arguments; for a transfer with
one solution, and for one with many revolutions solved with plan_lambert's
default max_revs of 10.  Maneuver planning calls no library file, so the
stand-in is not involved.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _common import best_ns, table  # noqa: E402

from geomkit.vector3 import Vector3  # noqa: E402
from korvane.zured.lambert_pykep import LambertProblem  # noqa: E402
from korvane.zured.maneuver import LambertMultiRevResult, SatBurn, plan_lambert  # noqa: E402

MU = 398600.4418


def plan_in_python(r_initial, v_initial, time_sec, r_final, v_final, deltat_sec, is_prograde=True, max_revs=10):
    """plan_lambert's steps, written in Python."""
    problem = LambertProblem(r_initial, r_final, float(deltat_sec), MU, bool(is_prograde), int(max_revs))
    result = LambertMultiRevResult()
    v1_list, v2_list = problem.v1_list, problem.v2_list
    for i in range(len(v1_list)):
        v1, v2 = v1_list[i], v2_list[i]
        first = SatBurn(time_sec, v1.subtract(v_initial))
        second = SatBurn(time_sec + deltat_sec, v_final.subtract(v2))
        result.burns.append((first, second))
    return result


def cases():
    # From a 7000 km circular orbit: to a point 9800 km out in 40 minutes, one
    # solution (too short for a full revolution); and to a point 8500 km out,
    # 120 degrees ahead, in 20 hours, the 21 solutions of up to 10 revolutions.
    r1, r2 = Vector3(7000.0, 0.0, 0.0), Vector3(-3000.0, 9000.0, 2000.0)
    v1, v2 = Vector3(0.0, math.sqrt(MU / 7000.0), 0.0), Vector3(-5.0, -2.0, 0.5)
    r2_far = Vector3(-4250.0, 7361.25, 0.0)
    names = {
        "plan_lambert": plan_lambert, "plan_in_python": plan_in_python, "LambertProblem": LambertProblem,
        "r1": r1, "r2": r2, "r2_far": r2_far, "v1": v1, "v2": v2, "t": 0.0, "dt": 2400.0, "dt_far": 72000.0,
        "MU": MU, "max": max,
    }
    assert len(plan_lambert(r1, v1, 0.0, r2, v2, 2400.0).burns) == 1
    assert len(plan_lambert(r1, v1, 0.0, r2_far, v2, 72000.0).burns) == 21
    rows = {
        "one-solution transfer": [
            "plan_lambert(r1, v1, t, r2, v2, dt)",
            "plan_in_python(r1, v1, t, r2, v2, dt)",
            "LambertProblem(r1, r2, dt, MU, True, 10)",
            "max(t, dt, MU, 1.0, 2.0, 3.0)",
        ],
        "21 solutions, max_revs 10": [
            "plan_lambert(r1, v1, t, r2_far, v2, dt_far)",
            "plan_in_python(r1, v1, t, r2_far, v2, dt_far)",
            "LambertProblem(r1, r2_far, dt_far, MU, True, 10)",
            "max(t, dt_far, MU, 1.0, 2.0, 3.0)",
        ],
    }
    return rows, names


def main(argv):
    number = int(argv[1]) if len(argv) > 1 else 5000
    rows, names = cases()
    statements = [s for row in rows.values() for s in row]
    times = best_ns(statements, names, number)
    header = ["operation", "plan_lambert", "in Python", "solver", "builtin", "python/plan", "plan/builtin",
              "plan-solver"]
    formats = ["%s"] + ["%.1f"] * 4 + ["%.2f"] * 2 + ["%.1f"]
    lines = []
    for k, label in enumerate(rows):
        plan, python, solver, builtin = times[4 * k:4 * k + 4]
        lines.append((label, plan, python, solver, builtin, python / plan, plan / builtin, plan - solver))
    table("%d plans per repeat, best run; ns per plan" % number, header, lines, formats)


if __name__ == "__main__":
    main(sys.argv)
