"""korvane's Lambert solver against pykep 3's, measured in one process.

    .venv/bin/python bench/bench_lambert_peer.py SITE-PACKAGES [problems-per-mix]

SITE-PACKAGES is the site-packages folder of an environment of its own that
holds pykep 3.0.1, made by the Python that runs the benchmark (pykep's core
is built for one Python; the 3.0.1 wheels are for CPython 3.11 to 3.13 on
Linux): pykep is a peer to measure against, never a dependency of korvane.
From the checkout, after the set-up commands:

    .venv/bin/python -m venv build/pykep-env
    build/pykep-env/bin/python -m pip install -q pykep==3.0.1
    .venv/bin/python bench/bench_lambert_peer.py "$(build/pykep-env/bin/python -c 'import site; print(site.getsitepackages()[0])')"

The 3.0.1 wheel's package init wants data files it lacks, so its compiled
module pykep.core is imported under an empty stand-in for the package, with
the folder at the end of the search path for what that module imports.  A
folder it cannot use (none, no pykep 3 in it, a core built for another
Python, a core that does not import) ends the run with one line saying why.

Three mixes of random problems: positions in random planes between 6,600
and 42,000 km, times of flight of 0.2 to 12 periods of the circular orbit of
their mean radius, both directions; max_revs 0, 2 and 10 (plan_lambert's
default).  Each problem is solved and both velocity lists are read:
LambertProblem's v1_list and v2_list, lambert_problem's v0 and v1.  The two
take turns, best of 5 runs; the ratio is korvane over pykep.
"""

import glob
import importlib
import importlib.machinery
import math
import os
import platform
import random
import sys
import types

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _common import best_ns, table  # noqa: E402

from geomkit.vector3 import Vector3  # noqa: E402
from korvane.zured.lambert_pykep import LambertProblem  # noqa: E402

MU = 398600.4418


def has_wheels():
    """Whether pykep 3.0.1 comes as a wheel for the Python that runs this."""
    return (platform.system() == "Linux" and platform.python_implementation() == "CPython"
            and (3, 11) <= sys.version_info[:2] <= (3, 13))


def pykep_core(site):
    """(pykep.core from the site-packages folder `site`, None), or (None, why it cannot be used)."""
    if not os.path.isdir(site):
        return None, "%s is not a folder: give the site-packages folder of an environment holding pykep==3.0.1" % site
    found = sorted(glob.glob(os.path.join(site, "pykep", "core.*")))
    if not found and not has_wheels():
        return None, "no pykep 3 in %s, and pykep 3.0.1 has wheels only for CPython 3.11 to 3.13 on Linux, " \
                     "where this is %s %s on %s: run the benchmark with one of those (make .venv with it)" % (
                         site, platform.python_implementation(), platform.python_version(), platform.system())
    if not found:
        return None, "no pykep 3 in %s (no pykep/core.*): give the site-packages folder of an environment " \
                     "holding pykep==3.0.1" % site
    names = [os.path.basename(f) for f in found]
    if not any(name == "core" + suffix for name in names for suffix in importlib.machinery.EXTENSION_SUFFIXES):
        return None, "pykep in %s is built for another Python (%s; this is Python %s, which loads %s): make its " \
                     "environment with the Python that runs the benchmark" % (
                         site, ", ".join(names), platform.python_version(),
                         "core" + importlib.machinery.EXTENSION_SUFFIXES[0])
    sys.path.append(site)
    # the package stands in as an empty module, so that its init never runs
    package = types.ModuleType("pykep")
    package.__path__ = [os.path.dirname(found[0])]
    sys.modules["pykep"] = package
    try:
        return importlib.import_module("pykep.core"), None
    except ImportError as e:
        return None, "pykep's core in %s does not import: %s" % (site, (str(e).strip().splitlines() or [""])[0])


def problems(seed, count, max_revs):
    """(r1, r2, tof, prograde, max_revs) in random planes, as lists of three floats."""
    rng = random.Random(seed)

    def direction():
        while True:
            v = [rng.uniform(-1, 1) for _ in range(3)]
            n = math.sqrt(sum(c * c for c in v))
            if 0.1 < n <= 1:
                return [c / n for c in v]

    out = []
    for _ in range(count):
        a, b = rng.uniform(6600, 42000), rng.uniform(6600, 42000)
        period = 2 * math.pi * math.sqrt(((a + b) / 2) ** 3 / MU)
        out.append(([a * c for c in direction()], [b * c for c in direction()], rng.uniform(0.2, 12) * period,
                    rng.random() < 0.5, max_revs))
    return out


def solve_korvane(cases):
    for r1, r2, tof, prograde, revs in cases:
        p = LambertProblem(r1, r2, tof, MU, prograde, revs)
        p.v1_list
        p.v2_list


def solve_pykep(cases, lambert_problem):
    for r1, r2, tof, clockwise, revs in cases:
        p = lambert_problem(r1, r2, tof, MU, clockwise, revs)
        p.v0
        p.v1


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    core, why = pykep_core(argv[1])
    if core is None:
        return why
    try:
        count = int(argv[2]) if len(argv) > 2 else 5000
    except ValueError:
        count = 0
    if count < 1:
        return "problems-per-mix is a whole number above 0, not %s" % argv[2]
    rows = []
    for max_revs in (0, 2, 10):
        cases = problems("bench %d" % max_revs, count, max_revs)
        korvane = [(Vector3(*r1), Vector3(*r2), tof, prograde, revs) for r1, r2, tof, prograde, revs in cases]
        pykep = [(r1, r2, tof, not prograde, revs) for r1, r2, tof, prograde, revs in cases]
        ours = sum(len(LambertProblem(r1, r2, tof, MU, p, m).v1_list) for r1, r2, tof, p, m in korvane)
        theirs = sum(len(core.lambert_problem(r1, r2, tof, MU, cw, m).v0) for r1, r2, tof, cw, m in pykep)
        names = {"solve_korvane": solve_korvane, "solve_pykep": solve_pykep, "korvane": korvane, "pykep": pykep,
                 "lambert_problem": core.lambert_problem}
        k, p = best_ns(["solve_korvane(korvane)", "solve_pykep(pykep, lambert_problem)"], names, 1, repeats=5)
        rows.append(("max_revs %d" % max_revs, ours / count, theirs / count, k / count, p / count, k / p))
    table("%d problems per mix; ns per problem, both velocity lists read, best of 5 interleaved runs" % count,
          ["mix", "korvane solutions", "pykep solutions", "korvane", "pykep", "korvane/pykep"], rows,
          ["%s", "%.2f", "%.2f", "%.1f", "%.1f", "%.3f"])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
