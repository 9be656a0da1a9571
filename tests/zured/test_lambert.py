"""The Lambert solvers: LambertProblem's solutions checked against Kepler
propagation, its argument handling and failures; the three published C
functions called through their capsules; the recording and forcing hooks."""

import ctypes
import gc
import json
import math
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import sysconfig
import threading
import time
import weakref
from decimal import Decimal, localcontext
from fractions import Fraction

import pytest

from geomkit.vector3 import Vector3
from korvane.zured import lambert, lambert_pykep
from korvane.zured.lambert_pykep import LambertProblem
from fresh import run_fresh
from twobody import propagate

MU = 398600.4418
R = 7000.0
PERIOD = 2 * math.pi * math.sqrt(R**3 / MU)
V_CIRCULAR = math.sqrt(MU / R)
X, Y = Vector3(R, 0, 0), Vector3(0, R, 0)


# ---------------------------------------------------------------- Kepler propagation


def xyz(v):
    return [v.x, v.y, v.z]


def assert_carries(r1, r2, tof, v1, v2, mu=MU, rel=1e-8):
    r, v = propagate(xyz(r1), xyz(v1), tof, mu)
    assert max(abs(p - q) for p, q in zip(r, xyz(r2))) <= rel * r2.magnitude()
    assert max(abs(p - q) for p, q in zip(v, xyz(v2))) <= rel * v2.magnitude()


def angular_momentum_z(r, v):
    return r.x * v.y - r.y * v.x


# ---------------------------------------------------------------- physics


def test_quarter_circular_orbit_gives_circular_velocities():
    p = LambertProblem(X, Y, PERIOD / 4, MU, True, 0)
    assert len(p.v1_list) == len(p.v2_list) == 1
    v1, v2 = p.v1_list[0], p.v2_list[0]
    assert type(v1) is Vector3 and type(v2) is Vector3
    assert xyz(v1) == pytest.approx([0, V_CIRCULAR, 0], abs=1e-9)
    assert xyz(v2) == pytest.approx([-V_CIRCULAR, 0, 0], abs=1e-9)


TRANSFERS = [
    # r1, r2, time of flight, mu, prograde, max_revs
    ((R, 0, 0), (0, R, 0), PERIOD / 4, MU, True, 0),
    ((R, 0, 0), (0, R, 0), PERIOD / 4, MU, False, 0),
    ((R, 0, 0), (-3000, -9000, 2000), 3600.0, MU, True, 0),
    ((R, 0, 0), (-3000, -9000, 2000), 3600.0, MU, False, 0),
    ((6678, 0, 0), (-42164 * 0.9, 42164 * 0.3, 500), 5 * 3600.0, MU, True, 0),
    ((R, 100, -50), (0, R, 0), 400.0, MU, True, 0),  # hyperbolic
    ((R, 0, 0), (R * math.cos(0.3), R * math.sin(0.3), 0), 3 * PERIOD + 600, MU, True, 4),
    ((R, 0, 0), (0, -8000, 1000), 5 * PERIOD, MU, False, 10),
    ((8000, 2000, 1000), (-500, 7500, -3000), 2 * PERIOD, MU, True, 2),
    ((1.0, 0, 0), (0, 1.5, 0), 30.0, 1.0, True, 3),  # canonical units
]


@pytest.mark.parametrize("r1, r2, tof, mu, prograde, max_revs", TRANSFERS)
def test_every_solution_carries_r1_to_r2_in_the_time_of_flight(r1, r2, tof, mu, prograde, max_revs):
    r1, r2 = Vector3(*r1), Vector3(*r2)
    p = LambertProblem(r1, r2, tof, mu, prograde, max_revs)
    assert len(p.v1_list) == len(p.v2_list) >= 1
    assert len(p.v1_list) % 2 == 1 and len(p.v1_list) <= 2 * max_revs + 1
    for v1, v2 in zip(p.v1_list, p.v2_list):
        assert_carries(r1, r2, tof, v1, v2, mu)
        # the direction of motion that was asked for
        assert (angular_momentum_z(r1, v1) > 0) == prograde
    # distinct solutions
    firsts = {tuple(round(c, 6) for c in xyz(v)) for v in p.v1_list}
    assert len(firsts) == len(p.v1_list)


@pytest.mark.parametrize("r2", [(0, R, 0), (0, -R, 0), (-R, 0.5, 0), (-R, -0.5, 0)])
@pytest.mark.parametrize("prograde", [True, False])
def test_direction_of_motion_on_either_side_of_r1(r2, prograde):
    r2 = Vector3(*r2)
    p = LambertProblem(X, r2, PERIOD / 3, MU, prograde, 0)
    assert (angular_momentum_z(X, p.v1_list[0]) > 0) == prograde
    assert_carries(X, r2, PERIOD / 3, p.v1_list[0], p.v2_list[0])


@pytest.mark.parametrize("prograde", [True, False])
def test_quarter_transfer_goes_the_asked_way(prograde):
    p = LambertProblem(X, Y, PERIOD / 4, MU, prograde, 0)
    halfway, _ = propagate(xyz(X), xyz(p.v1_list[0]), PERIOD / 8, MU)
    if prograde:  # a quarter turn, through the first quadrant
        assert halfway[0] > 0 and halfway[1] > 0
    else:  # three quarters of a turn, clockwise: first below the x axis
        assert halfway[1] < 0


@pytest.mark.parametrize("turns", [1, 2, 3])
def test_multi_revolution_counts(turns):
    tof = PERIOD / 4 + turns * PERIOD
    counts = [len(LambertProblem(X, Y, tof, MU, True, n).v1_list) for n in range(turns + 3)]
    # two more per revolution allowed, up to what the time allows
    assert counts[: turns + 1] == [1 + 2 * n for n in range(turns + 1)]
    assert counts[turns + 1 :] == [counts[turns]] * 2
    # the circular orbit itself is one of the solutions with `turns` revolutions
    p = LambertProblem(X, Y, tof, MU, True, turns)
    assert min(math.dist(xyz(v), [0, V_CIRCULAR, 0]) for v in p.v1_list[-2:]) < 1e-7


def test_short_time_of_flight_has_no_multi_revolution_solutions():
    assert len(LambertProblem(X, Y, PERIOD / 4, MU, True, 50).v1_list) == 1


# ---------------------------------------------------------------- every region
#
# Each solution is flown from r1 with its departure velocity by the
# independent propagator: it must arrive within 1 m of r2 (1 m per day of
# flight beyond a day) with its arrival velocity.  Its revolution count is
# read off its own period, so the order and number of solutions are checked
# as well: the zero-revolution arc, then two arcs of each count 1, 2, ...

DAY = 86400.0


def miss_bound(tof):
    return 1e-3 * max(1.0, tof / DAY)


def energy(r, v, mu=MU):
    return sum(c * c for c in v) / 2 - mu / math.sqrt(sum(c * c for c in r))


def semi_major_axis(r, v, mu=MU):
    return -mu / (2 * energy(r, v, mu))


def periods(r, v, tof, mu=MU):
    """The time of flight in periods of the orbit through (r, v); 0 unbound."""
    a = semi_major_axis(r, v, mu) if energy(r, v, mu) < 0 else 0.0
    return tof / (2 * math.pi * math.sqrt(a**3 / mu)) if a > 0 else 0.0


def revolutions(r, v, tof, mu=MU):
    """Full turns before arrival: the body is back at r after every period."""
    return int(periods(r, v, tof, mu))


def possible_revolutions(r, v, tof, mu=MU):
    """revolutions(), and the count below it where the arrival lies within
    the rounding of the period of a whole number of periods.  The period of a
    velocity rounded to doubles is uncertain by some eps v^2 / |2 energy|
    of itself; two points close together on a long ellipse can be a whisker
    of a period apart, and the rounded solution a whisker short of a turn."""
    turns = periods(r, v, tof, mu)
    if turns == 0:
        return {0}
    whole = round(turns)
    rounding = 1e-12 * turns * (1 + sum(c * c for c in v) / abs(2 * energy(r, v, mu)))
    return {whole - 1, whole} if abs(turns - whole) <= rounding else {int(turns)}


def flown(r1, r2, tof, prograde, max_revs, mu=MU):
    """Every solution, each checked on arrival: [(v1, v2, position miss)]."""
    p = LambertProblem(Vector3(*r1), Vector3(*r2), tof, mu, prograde, max_revs)
    solutions = [(xyz(a), xyz(b)) for a, b in zip(p.v1_list, p.v2_list)]
    assert len(p.v1_list) == len(p.v2_list) and len(solutions) % 2 == 1 and len(solutions) <= 2 * max_revs + 1
    for k, (v1, _) in enumerate(solutions):
        assert (k + 1) // 2 in possible_revolutions(r1, v1, tof, mu), k
    checked = []
    for v1, v2 in solutions:
        r, v = propagate(r1, v1, tof, mu)
        miss = math.dist(r, r2)
        assert miss <= miss_bound(tof), (v1, miss)
        assert math.dist(v, v2) <= 1e-3 * miss_bound(tof), (v1, v)
        checked.append((v1, v2, miss))
    return checked


# Hohmann's transfer from 7000 km to 12000 km, with r2 just short of or past
# 180 degrees: the solutions tend to its ellipse, whose speeds they keep to
# second order in the offset, and whose transfer plane r1 and r2 still fix.
HOHMANN = (7000.0, 12000.0)
HOHMANN_TOF = math.pi * math.sqrt((sum(HOHMANN) / 2) ** 3 / MU)
HOHMANN_SPEED = math.sqrt(MU / HOHMANN[0] * 2 * HOHMANN[1] / sum(HOHMANN))


def tilted(v):
    """v turned 0.7 rad about the axis (1, 2, 3): a transfer plane of no special orientation."""
    k = [c / math.sqrt(14) for c in (1, 2, 3)]
    cos, sin = math.cos(0.7), math.sin(0.7)
    kv = sum(a * b for a, b in zip(k, v))
    kxv = [k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]]
    return [a * cos + b * sin + c * kv * (1 - cos) for a, b, c in zip(v, kxv, k)]


NEAR_180 = {
    "short of 180": lambda a, d: [a * math.cos(math.pi - d), a * math.sin(math.pi - d), 0.0],
    "past 180": lambda a, d: [a * math.cos(math.pi + d), a * math.sin(math.pi + d), 0.0],
    "out of the equator": lambda a, d: [-a * math.cos(d), 0.0, a * math.sin(d)],
    "tilted": lambda a, d: tilted([a * math.cos(math.pi - d), a * math.sin(math.pi - d), 0.0]),
}


@pytest.mark.parametrize("offset", [1e-3, 1e-4, 1e-5, 1e-6, 1e-7])
@pytest.mark.parametrize("where", sorted(NEAR_180))
@pytest.mark.parametrize("prograde", [True, False])
def test_transfers_near_180_degrees(offset, where, prograde):
    r1 = tilted([HOHMANN[0], 0.0, 0.0]) if where == "tilted" else [HOHMANN[0], 0.0, 0.0]
    r2 = NEAR_180[where](HOHMANN[1], offset)
    [(v1, _, _)] = flown(r1, r2, HOHMANN_TOF, prograde, 0)
    assert math.hypot(*v1) == pytest.approx(HOHMANN_SPEED, abs=1e-6)


def at(degrees, radius=R):
    return [radius * math.cos(math.radians(degrees)), radius * math.sin(math.radians(degrees)), 0.0]


@pytest.mark.parametrize(
    "angle, periods, max_revs, count",
    [
        # small angles with revolutions
        (1.0, 2.5, 3, 7),
        (0.1, 1.5, 1, 3),
        (1e-4, 2.5, 2, 5),
        # near 360 degrees
        (359.9, 0.5, 0, 1),
        (359.9, 0.6, 0, 1),
        (359.9, 0.7, 0, 1),
        (359.9, 0.8, 0, 1),
        (359.9, 0.9, 0, 1),
        (359.9, 0.95, 0, 1),
        (359.0, 0.99, 0, 1),
        (360 - 1e-4, 1.7, 2, 5),
        # 1 degree ahead in 3 periods, up to the planners' 10 revolutions:
        # 8 fit (a = 3640 km, above the least s/2 = 3530 km; 9 need 3365 km)
        (1.0, 3.0, 10, 17),
    ],
)
@pytest.mark.parametrize("prograde", [True, False])
def test_small_angles_with_revolutions_and_near_360_degrees(angle, periods, max_revs, count, prograde):
    r2 = at(angle if prograde else -angle)
    assert len(flown([R, 0.0, 0.0], r2, periods * PERIOD, prograde, max_revs)) == count


def test_phasing_one_degree_ahead_in_three_periods():
    """On a 7000 km circle, 1 degree ahead after 3 periods: one of the
    solutions is the slightly faster near-circular orbit of 3 turns."""
    v_circular = [0.0, V_CIRCULAR, 0.0]
    solutions = flown([R, 0.0, 0.0], at(1.0), 3 * PERIOD, True, 10)
    costs = [math.dist(v1, v_circular) for v1, _, _ in solutions]
    k = costs.index(min(costs))
    assert revolutions([R, 0, 0], solutions[k][0], 3 * PERIOD) == 3
    assert costs[k] < 0.005  # km/s: a few metres per second


def _unit(rng):
    while True:
        v = [rng.uniform(-1, 1) for _ in range(3)]
        n = math.sqrt(sum(c * c for c in v))
        if 0.1 < n <= 1:
            return [c / n for c in v]


def sweep_case(rng, kind):
    """A departure state on an orbit of LEO to GEO size and the state it
    reaches: (r1, v1, r2, tof, prograde, revolutions made)."""
    while True:
        rn = rng.uniform(6600.0, 42164.0)
        r1 = [rn * c for c in _unit(rng)]
        escape = math.sqrt(2 * MU / rn)
        if kind == "elliptic":
            speed = rng.uniform(0.75, 0.99) * escape
        elif kind == "near-parabolic":
            speed = escape * (1 + rng.choice([-1, 1]) * 10 ** rng.uniform(-9, -3))
        else:
            speed = math.sqrt(escape**2 + rng.uniform(1.0, 6.0) ** 2)
        v1 = [speed * c for c in _unit(rng)]
        h = [r1[1] * v1[2] - r1[2] * v1[1], r1[2] * v1[0] - r1[0] * v1[2], r1[0] * v1[1] - r1[1] * v1[0]]
        energy = speed**2 / 2 - MU / rn
        p = sum(c * c for c in h) / MU
        e = math.sqrt(max(0.0, 1 + 2 * energy * p / MU))
        if p / (1 + e) < 6378.0:  # through the Earth
            continue
        if kind == "elliptic":
            a = -MU / (2 * energy)
            if a * (1 + e) > 60000.0:
                continue
            period = 2 * math.pi * math.sqrt(a**3 / MU)
            tof = rng.uniform(0.05, 4.0) * period
            turns = int(tof // period)
        else:
            tof, turns = rng.uniform(300.0, 1.5 * DAY), 0
        r2, _ = propagate(r1, v1, tof, MU)
        return r1, v1, r2, tof, h[2] >= 0, turns


@pytest.mark.parametrize("kind", ["elliptic", "near-parabolic", "hyperbolic"])
def test_seeded_sweep_every_solution_arrives_and_none_is_lost(kind):
    """Random transfers, short and long way, prograde and retrograde, with
    revolutions: every solution arrives, and the orbit the case was made
    from is among them."""
    rng = random.Random("lambert " + kind)
    for _ in range(150 if kind == "elliptic" else 60):
        r1, v1, r2, tof, prograde, turns = sweep_case(rng, kind)
        solutions = flown(r1, r2, tof, prograde, turns + rng.randint(0, 2))
        assert min(math.dist(v1, s[0]) for s in solutions) < 1e-6


def lambda_and_time_unit(r1, r2, prograde, mu=MU):
    """Lancaster and Blanchard's lambda of a transfer, and the time that
    makes its time of flight T = 1 (sqrt(s^3 / (2 mu)))."""
    c, n1, n2 = math.dist(r1, r2), math.hypot(*r1), math.hypot(*r2)
    s = (n1 + n2 + c) / 2
    hz = r1[0] * r2[1] - r1[1] * r2[0]
    short_way = (hz >= 0) == prograde
    return (1 if short_way else -1) * math.sqrt(1 - c / s), math.sqrt(s**3 / (2 * mu))


def least_time(lam, m):
    """The least T of m >= 1 revolutions, by golden-section search of T(x) on (-1, 1)."""
    def time_of(x):
        u = 1 - x * x
        y = math.sqrt(1 - lam * lam * u)
        psi = math.atan2(math.sqrt(u) * (y - lam * x), x * y + lam * u)
        return ((psi + m * math.pi) / math.sqrt(u) + lam * y - x) / u

    lo, hi, g = -1 + 1e-12, 1 - 1e-12, (math.sqrt(5) - 1) / 2
    while hi - lo > 1e-10:
        a, b = hi - g * (hi - lo), lo + g * (hi - lo)
        lo, hi = (lo, b) if time_of(a) < time_of(b) else (a, hi)
    return time_of((lo + hi) / 2), (m * math.pi + math.atan2(math.sqrt(1 - lam * lam), lam)
                                    + lam * math.sqrt(1 - lam * lam))


@pytest.mark.parametrize("relative", [1e-6, 1e-9, -1e-9, -1e-6])
def test_counts_beside_each_revolution_count_least_time(relative):
    """A time of flight just above the least time of m revolutions has both
    of its arcs, just below it neither, in random planes, both directions and
    orientations; so does one just beside T(0) = T00 + m pi, where the two
    arcs stop lying on either side of x = 0.  The arcs of a pair lie close
    together there, on either side of the minimum."""
    rng = random.Random("least time %g" % relative)
    for _ in range(30):
        u, w = _unit(rng), _unit(rng)
        rn = rng.uniform(6600.0, 42000.0)
        r1 = [rn * c for c in u]
        r2 = [rn * rng.choice([1.0, rng.uniform(0.3, 3.0)]) * c for c in w]
        prograde, m = rng.random() < 0.5, rng.choice([1, 2, 3, 10])
        lam, unit = lambda_and_time_unit(r1, r2, prograde)
        least, at_zero = least_time(lam, m)
        for t in (least, at_zero):
            tof = t * (1 + relative) * unit
            if t == at_zero and abs(at_zero * (1 + relative) / least - 1) < 1e-12:
                continue  # the minimum itself at x = 0
            expected = 2 * m + 1 if t * (1 + relative) > least else 2 * m - 1
            for revs in (m, m + 1):
                solutions = flown(r1, r2, tof, prograde, revs)
                assert len(solutions) == expected, (r1, r2, tof, prograde, revs)
                assert_pairs_in_order(r1, solutions)


def test_a_list_is_whole_or_refused():
    """Long times of flight in random planes, at any scale, with up to 30
    revolutions: a solve is refused, naming a reach below its time of flight,
    or holds every arc asked for, the direct one first and bitwise as the
    solve without revolutions finds it.  Where the direct arc is out of
    reach, so is the whole list."""
    rng = random.Random("whole or refused")
    outcomes = set()
    for _ in range(60):
        length = 10 ** rng.uniform(-80, 80)
        r1 = [length * c for c in _unit(rng)]
        r2 = [length * rng.choice([1.0, 1 + 1e-9, rng.uniform(0.3, 3.0)]) * c for c in _unit(rng)]
        mu = length**3 * 10 ** rng.uniform(-30, 30)
        prograde, max_revs = rng.random() < 0.5, rng.choice([1, 2, 5, 30])
        _, unit = lambda_and_time_unit(r1, r2, prograde, mu)
        tof = unit * 10 ** rng.uniform(6, 11)  # T from 1e6: every count up to 30 has its two arcs
        problem = (Vector3(*r1), Vector3(*r2), tof, mu, prograde)
        try:
            direct = LambertProblem(*problem, 0)
        except ValueError as e:
            direct = e
        try:
            p = LambertProblem(*problem, max_revs)
        except ValueError as e:
            end, bound, message = refusal(r1, r2, tof, mu, prograde, max_revs)
            assert end == "long" and float(bound) < tof, message
            if isinstance(direct, ValueError):
                assert float(refusal(r1, r2, tof, mu, prograde, 0)[1]) >= float(bound)
            outcomes.add("refused with the direct arc" if isinstance(direct, LambertProblem) else "refused")
            continue
        assert isinstance(direct, LambertProblem), direct
        assert len(p.v1_list) == len(p.v2_list) == 2 * max_revs + 1
        assert xyz(p.v1_list[0]) == xyz(direct.v1_list[0]) and xyz(p.v2_list[0]) == xyz(direct.v2_list[0])
        outcomes.add("whole")
    assert outcomes >= {"whole", "refused"}


@pytest.mark.parametrize("tof", [1e9, 3e9, 5e9])
def test_no_arc_is_left_out_of_a_list(tof):
    """Once 9 arcs without the direct one, 5, then the left 5-revolution arc
    alone were returned as the whole list."""
    with pytest.raises(ValueError, match=r"^time of flight %s is too long for these positions and mu with "
                                         r"max_revs 5: the solver reaches every time of flight up to 9\.45e\+08$"
                                         % re.escape("%.6g" % tof)):
        LambertProblem(Vector3(*OFF[0]), Vector3(*OFF[1]), tof, 1.0, True, 5)
    p = LambertProblem(Vector3(*OFF[0]), Vector3(*OFF[1]), 9.45e8, 1.0, True, 5)
    q = LambertProblem(Vector3(*OFF[0]), Vector3(*OFF[1]), 9.45e8, 1.0, True, 0)
    assert len(p.v1_list) == 11 and xyz(p.v1_list[0]) == xyz(q.v1_list[0])


# ---------------------------------------------------------------- close together, in any plane
#
# Two points a small angle apart (or the long way round, near 360 degrees)
# on orbits of equal or nearly equal radius: phasing and rendezvous.  Off the
# axes the rounding of r1 x r2 and of |r1| - |r2| is a large part of each, so
# these cases are drawn in random planes.


def assert_pairs_in_order(r1, solutions):
    """Of each revolution count's two solutions, the left branch (the one of
    the smaller semi-major axis) comes first."""
    for k in range(1, len(solutions), 2):
        assert semi_major_axis(r1, solutions[k][0]) < semi_major_axis(r1, solutions[k + 1][0])


def close_together_case(rng, where, radii):
    """(r1, r2, prograde) with r2 a small angle ahead of r1 in a random plane,
    reached the short way near 0 degrees or the long way near 360."""
    u, w = _unit(rng), _unit(rng)
    n = [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]]
    n = [c / math.sqrt(sum(c * c for c in n)) for c in n]
    t = [n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]]
    angle = 10 ** rng.uniform(-9, -3)
    ratio = {"equal": 1.0,
             "close": 1 + rng.choice([-1, 1]) * 10 ** rng.uniform(-12, -3),
             "unrelated": rng.choice([rng.uniform(0.5, 0.9), rng.uniform(1.1, 2.0)])}[radii]
    rn = rng.uniform(6600.0, 42164.0)
    r1 = [rn * c for c in u]
    r2 = [ratio * rn * (math.cos(angle) * a + math.sin(angle) * b) for a, b in zip(u, t)]
    short_way = where == "near 0"
    return r1, r2, (n[2] >= 0) == short_way


@pytest.mark.parametrize("radii", ["equal", "close", "unrelated"])
@pytest.mark.parametrize("where", ["near 0", "near 360"])
def test_close_together_in_random_planes(where, radii):
    rng = random.Random("close together %s %s" % (where, radii))
    for _ in range(40):
        r1, r2, prograde = close_together_case(rng, where, radii)
        period = 2 * math.pi * math.sqrt(math.dist(r1, [0, 0, 0]) ** 3 / MU)
        tof = rng.uniform(0.1, 3.5) * period
        assert_pairs_in_order(r1, flown(r1, r2, tof, prograde, rng.randint(0, 3)))


# Problems once solved a metre to tens of thousands of kilometres off, where
# the exact solution rounded to doubles misses by micrometres to centimetres.
CLOSE_TOGETHER = {
    "A": ((6795.990665306717, 60204.61739182517, -815.8287874686713),
          (6795.990583608259, 60204.6174013261, -815.8287669041407), 388007.8098884658),
    "B": ((-12831.576565382164, 8414.242019171319, 6003.544696211065),
          (-12831.576552955237, 8414.242068440035, 6003.544653719199), 29535691.397883393),
    "C": ((-2244.46215445896, 9300.297990045043, -3414.273868493985),
          (-2244.4621648439697, 9300.297992916261, -3414.2738813526375), 75981077.45751987),
}


@pytest.mark.parametrize("name", sorted(CLOSE_TOGETHER))
@pytest.mark.parametrize("max_revs", [0, 3])
def test_close_together_problems_arrive(name, max_revs):
    r1, r2, tof = CLOSE_TOGETHER[name]
    solutions = flown(r1, r2, tof, True, max_revs)
    assert len(solutions) == 2 * max_revs + 1
    assert_pairs_in_order(r1, solutions)


def test_left_branch_first_in_every_region():
    """The order of each pair, in the regions the tests above do not cover."""
    rng = random.Random("left branch first")
    for _ in range(100):
        r1, v1, r2, tof, prograde, turns = sweep_case(rng, "elliptic")
        if turns:
            assert_pairs_in_order(r1, flown(r1, r2, tof, prograde, turns + 1))
    assert_pairs_in_order([R, 0, 0], flown([R, 0.0, 0.0], at(1.0), 3 * PERIOD, True, 10))


@pytest.mark.parametrize("quarters", [-160, -110, -2, 0, 2, 110, 160])
def test_solutions_scale_exactly_with_the_problem(quarters):
    """Positions times 4^j with mu times 64^j: the same arcs, each velocity
    exactly 4^j times over, for radii from 1e-92 to 1e100."""
    r1, r2 = [8000.0, 2000.0, 1000.0], [-500.0, 7500.0, -3000.0]
    scale = 4.0**quarters
    base = LambertProblem(Vector3(*r1), Vector3(*r2), 3 * PERIOD, MU, True, 2)
    scaled = LambertProblem(Vector3(*[c * scale for c in r1]), Vector3(*[c * scale for c in r2]), 3 * PERIOD,
                            MU * scale**3, True, 2)
    assert len(base.v1_list) == 5
    for a, b in zip(base.v1_list + base.v2_list, scaled.v1_list + scaled.v2_list):
        assert xyz(b) == [c * scale for c in xyz(a)]


# Problems at unit scale (mu 1): r1, r2, time of flight, prograde, max_revs.
UNIT_PROBLEMS = {
    "quarter": ((1.0, 0.0, 0.0), (0.0, 1.0, 0.0), 1.0, True, 0),
    "long way, revolutions": ((0.8, 0.3, -0.2), (-0.4, 1.3, 0.5), 25.0, False, 3),
    "hyperbolic": ((1.0, 0.1, 0.0), (-0.3, 0.9, 0.4), 0.2, True, 0),
    "near 180 degrees": ((1.0, 0.0, 0.0), (-1.5, 1e-4, 2e-5), 40.0, True, 1),
}


@pytest.mark.parametrize("name", sorted(UNIT_PROBLEMS))
def test_solutions_at_any_scale_of_length_and_mu(name):
    """Lengths times L = 1e(a), times times T with mu = 1e(b) = L^3 / T^2:
    velocities times L / T, as exact as at unit scale, wherever the time of
    flight and the velocities are ordinary doubles."""
    r1, r2, tof, prograde, max_revs = UNIT_PROBLEMS[name]
    unit = LambertProblem(Vector3(*r1), Vector3(*r2), tof, 1.0, prograde, max_revs)
    expected = [xyz(v) for v in unit.v1_list + unit.v2_list]
    assert len(expected) == 2 * (2 * max_revs + 1)
    scales = 0
    for a in (-140, -70, -20, 0, 20, 70, 140):
        for b in (-300, -150, -30, 0, 30, 150, 300):
            if abs(3 * a - b) / 2 > 290 or abs(b - a) / 2 > 290:
                continue  # the time of flight or the velocities beyond the doubles
            length, time, speed = 10.0**a, 10.0 ** ((3 * a - b) / 2), 10.0 ** ((b - a) / 2)
            p = LambertProblem(Vector3(*[c * length for c in r1]), Vector3(*[c * length for c in r2]), tof * time,
                               10.0**b, prograde, max_revs)
            got = [xyz(v) for v in p.v1_list + p.v2_list]
            assert len(got) == len(expected), (a, b)
            for g, e in zip(got, expected):
                size = math.hypot(*e)
                assert max(abs(x / speed - y) for x, y in zip(g, e)) <= 1e-12 * size, (a, b, g, e)
            scales += 1
    assert scales >= 30


@pytest.mark.parametrize(
    "r1, r2, message",
    [
        (Vector3(1e-170, 0, 0), Y, "too small for the solver: each must be at least 1e-150 long; "
                                   "their lengths are 1e-170 and 7000"),
        (Vector3(3e-151, 4e-151, 0), Y, "too small.*lengths are 5e-151 and 7000"),
        (X, Vector3(0, 0, -1e-300), "too small.*lengths are 7000 and 1e-300"),
        (X, Vector3(1e155, 1e155, 0), "too large for the solver: each must be at most 1e\\+150 long; "
                                      "their lengths are 7000 and 1.41421e\\+155"),
        (Vector3(1.5e308, -1.5e308, 0), Y, "too large.*lengths are inf and 7000"),
    ],
)
def test_lengths_beyond_the_solvers_range_are_named(r1, r2, message):
    with pytest.raises(ValueError, match="^position vectors " + message + "$"):
        LambertProblem(r1, r2, 1000.0, MU, True, 0)
    with pytest.raises(ValueError, match=message):
        call("lambert_omfes", r1, r2, 1000.0, 1)


# ---------------------------------------------------------------- the reach in time of flight
#
# T = sqrt(2 mu / s^3) tof is the same in any units, so no scaling brings a
# time of flight within reach: too short, x outgrows the doubles on the
# hyperbolic side (or the velocities do); too long, every root of the
# revolution counts allowed lies closer to x = -1 or 1 than neighbouring
# doubles resolve.  The refusal names the time of flight and the reach.

REACH = re.compile(r"^time of flight (\S+) is too (short|long) for these positions and mu"
                   r"(?: with max_revs (\d+))?: (?:the solver reaches every time of flight (from|up to) (\S+)"
                   r"(?:, below the least double)?|below (\S+) the velocities exceed the largest double)$")


def refusal(r1, r2, tof, mu, prograde, max_revs):
    """The reach a LambertProblem's refusal names: (which end, bound as written, message)."""
    with pytest.raises(ValueError) as refused:
        LambertProblem(Vector3(*r1), Vector3(*r2), tof, mu, prograde, max_revs)
    message = str(refused.value)
    m = REACH.match(message)
    assert m, message
    given, end, revs, word, bound, speeds = m.groups()
    assert float(given) == float("%.6g" % tof)
    assert (revs is not None) == (end == "long") and (revs is None or int(revs) == max_revs)
    assert word in (None, {"short": "from", "long": "up to"}[end])
    return end, bound or speeds, message


OFF = ((1.0, 0.0, 0.0), (0.0, 1.2, 0.1))
QUARTER_OFF = ((1.0, 0.0, 0.0), (0.7648421872844884, 0.6442176872376911, 0.0))

OUT_OF_REACH = {
    # r1 and r2, time of flight, mu, max_revs: which end, the bound named
    "1e-160 s (an answer of 1.2e160)": (OFF, 1e-160, 1.0, 0, "short", "2.27e-154"),
    "1e-300 s": (OFF, 1e-300, 1.0, 0, "short", "2.27e-154"),
    "subnormal mu": (OFF, 1.0, 5e-324, 0, "short", "1.02e+08"),
    "mu 1e-310": (OFF, 1.0, 1e-310, 0, "short", "22.7"),
    "1e10 s, 1.6e9 periods": (OFF, 1e10, 1.0, 0, "long", "9.45e+08"),
    "1e10 s with max_revs 5": (OFF, 1e10, 1.0, 5, "long", "9.45e+08"),
    "1e9 s with max_revs 30 (9 arcs once, without the direct one)": (OFF, 1e9, 1.0, 30, "long", "9.45e+08"),
    "mu 1.7e308": (OFF, 1.0, 1.7e308, 0, "long", "7.25e-146"),
    "velocities beyond the doubles": (((1e-3, 0, 0), (0, 1.2e-3, 1e-4)), 1e-315, 1.7e308, 0, "short", "6.7e-312"),
    "every double too long": (((1e-150, 0, 0), (0, 1.2e-150, 1e-151)), 5e-324, 1.7e308, 0, "long", "7.25e-371"),
    "1.4e-154 s (once 17% off)": (OFF, 1.4e-154, 1.0, 0, "short", "2.27e-154"),
    "1e-309 s (once a speed of 1.3e154)": (QUARTER_OFF, 1e-309, 1.0, 0, "short", "8.39e-155"),
    "1e-320 s (once a speed of 1.3e154)": (QUARTER_OFF, 1e-320, 1.0, 0, "short", "8.39e-155"),
}


@pytest.mark.parametrize("name", sorted(OUT_OF_REACH))
def test_times_of_flight_out_of_reach_are_refused_by_name(name):
    """The refusal names the time of flight and the reach; a time of flight
    at the bound it names is solved (exactly, at the short end), one a
    little beyond it refused."""
    (r1, r2), tof, mu, max_revs, end, expected = OUT_OF_REACH[name]
    got, bound, message = refusal(r1, r2, tof, mu, True, max_revs)
    assert (got, bound) == (end, expected)
    if "velocities" in name:
        assert message.endswith("the velocities exceed the largest double")
    if float(bound) < 5e-324:  # no double within reach
        assert message.endswith(", below the least double")
        return
    bound = float(bound)
    beyond = bound * 1.01 if end == "long" else bound / 1.01
    assert float(refusal(r1, r2, beyond, mu, True, max_revs)[1]) == bound
    p = LambertProblem(Vector3(*r1), Vector3(*r2), bound, mu, True, max_revs)
    assert len(p.v1_list) == 2 * max_revs + 1
    if "velocities" in name:
        assert 1e307 < max(abs(c) for c in xyz(p.v1_list[0])) < math.inf
    if end == "short":
        assert_exact(p, r1, r2, bound, mu, True)


@pytest.mark.parametrize("tof", [1e-160, 1e13])
def test_c_functions_refuse_as_lambert_problem_does(tof):
    with pytest.raises(ValueError) as refused:
        LambertProblem(X, Y, tof, MU, True, 0)
    assert REACH.match(str(refused.value))
    for name in SIGNATURES:
        with pytest.raises(ValueError, match="^" + re.escape(str(refused.value)) + "$"):
            call(name, X, Y, tof, 1)


@pytest.mark.parametrize("end", ["short", "long"])
def test_the_reach_a_refusal_names_is_reached(end):
    """In random planes, at any scale and with any revolutions allowed: a time
    of flight far beyond one end of the reach is refused naming the bound;
    the bound itself is solved, every arc asked for (exactly, at the short
    end), and 1% beyond it refused naming the same bound."""
    rng = random.Random("reach " + end)
    for _ in range(25):
        u, w = _unit(rng), _unit(rng)
        length = 10 ** rng.uniform(-80, 80)
        r1 = [length * c for c in u]
        r2 = [length * rng.choice([1.0, 1 + 1e-9, rng.uniform(0.3, 3.0)]) * c for c in w]
        mu = length**3 * 10 ** rng.uniform(-30, 30)
        prograde, max_revs = rng.random() < 0.5, rng.choice([0, 1, 3, 10])
        s = (math.hypot(*r1) + math.hypot(*r2) + math.dist(r1, r2)) / 2
        unit = s * math.sqrt(s / (2 * mu))  # the time of flight of T = 1
        tof = unit * (1e-170 if end == "short" else 1e12 * (max_revs + 1))
        got, bound, message = refusal(r1, r2, tof, mu, prograde, max_revs)
        assert got == end, message
        bound = float(bound)
        solved = LambertProblem(Vector3(*r1), Vector3(*r2), bound, mu, prograde, max_revs)
        if end == "short":
            assert_exact(solved, r1, r2, bound, mu, prograde)
        else:
            assert len(solved.v1_list) == 2 * max_revs + 1, message
        beyond = bound / 1.01 if end == "short" else bound * 1.01
        assert refusal(r1, r2, beyond, mu, prograde, max_revs)[:2] == (end, "%.3g" % bound)


# At the short reach T(x) is resolved to its rounding, a few units in its last
# place, and the refusal must still be one bound: every time of flight below
# it refused as too short, naming it, every one from it on answered, and the
# answers there the arc itself.


def ordinal(x):
    """The place of a positive double among the doubles: neighbours differ by 1."""
    return struct.unpack("<q", struct.pack("<d", x))[0]


def from_ordinal(n):
    return struct.unpack("<d", struct.pack("<q", n))[0]


def refused_as(end, r1, r2, tof, mu, prograde, max_revs):
    """Whether the time of flight is refused as too short or too long (`end`)."""
    try:
        LambertProblem(Vector3(*r1), Vector3(*r2), tof, mu, prograde, max_revs)
    except ValueError as e:
        return "too %s" % end in str(e)
    return False


def first_double(lo, hi, before):
    """The least double in (lo, hi], bisecting their ordinals, where before()
    no longer holds: it holds at lo and not at hi."""
    lo, hi = ordinal(lo), ordinal(hi)
    assert before(from_ordinal(lo)) and not before(from_ordinal(hi)), (from_ordinal(lo), from_ordinal(hi))
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if before(from_ordinal(mid)):
            lo = mid
        else:
            hi = mid
    return from_ordinal(hi)


def least_answered(r1, r2, mu, prograde, max_revs):
    """The least time of flight not refused as too short, between the bound a
    refusal names, divided by 1.01, and the bound itself; and that refusal's
    message."""
    far_below = scaled_time(r1, r2, mu, 1e-170) or 5e-324  # T of 1e-170 at most
    end, bound, message = refusal(r1, r2, far_below, mu, prograde, max_revs)
    assert end == "short", message
    short = lambda t: refused_as("short", r1, r2, t, mu, prograde, max_revs)
    return first_double(float(bound) / 1.01, float(bound), short), message


def stepped(end, r1, r2, mu, prograde, max_revs, tofs):
    """Each time of flight solved: (tof, solution) of those answered, (tof,
    message) of those refused, each as beyond `end` of the reach and naming
    one reach, and that reach."""
    refused, answered = [], []
    for t in tofs:
        try:
            answered.append((t, LambertProblem(Vector3(*r1), Vector3(*r2), t, mu, prograde, max_revs)))
        except ValueError as e:
            assert REACH.match(str(e)) and REACH.match(str(e)).group(2) == end, (t, str(e))
            refused.append((t, str(e)))
    assert refused and answered, (refused[:1], answered[:1])
    bounds = {REACH.match(message).group(5) or REACH.match(message).group(6) for _, message in refused}
    assert len(bounds) == 1, bounds
    return answered, refused, float(bounds.pop())


def assert_near_the_arc(p, r1, r2, tof, mu, prograde):
    """assert_exact, both sides scaled down by 16 first: beside the reach of
    the doubles the speed itself may lie beyond them."""
    assert len(p.v1_list) == len(p.v2_list) == 1
    for got, exact in zip((p.v1_list[0], p.v2_list[0]), hyperbolic_arc(r1, r2, tof, mu, prograde)):
        off = ulps_off([c / 16 for c in xyz(got)], [c / 16 for c in exact])
        assert off <= ULPS, (r1, r2, tof, mu, prograde, xyz(got), exact)


def assert_one_short_bound(r1, r2, mu, prograde, max_revs, tof):
    """Stepping 40 doubles either way of tof, beside the short reach: refusals
    as too short, then answers, nothing else; every refusal names one reach,
    at or above every time of flight refused, and it and the doubles after it
    are answered; the answers at either end of the steps and at the reach are
    the arc computed in 100 digits."""
    n = ordinal(tof)
    answered, refused, reach = stepped("short", r1, r2, mu, prograde, max_revs,
                                       [from_ordinal(n + k) for k in range(-40, 40)])
    assert refused[-1][0] < answered[0][0], [t for t, _ in refused if t > answered[0][0]]
    assert reach >= refused[-1][0]
    n = ordinal(reach)
    for t in [from_ordinal(n + k) for k in range(3)]:
        answered.append((t, LambertProblem(Vector3(*r1), Vector3(*r2), t, mu, prograde, max_revs)))
    for t, p in answered[:1] + answered[-4:]:
        assert_near_the_arc(p, r1, r2, t, mu, prograde)


# r1, r2, mu, max_revs (prograde) and a time of flight within a double or two
# of the short reach, where a solve once did not converge and the outcome
# went back and forth.
FOUND_AT_THE_SHORT_REACH = {
    "max_revs 1": ((-1.079021411668149e+33, -5.276713857164484e+32, 1.7755782186202624e+32),
                   (-3.9943793857575417e+34, -1.9533665002291873e+34, 6.572976632795683e+33),
                   2.69269284811631e+72, 1, 5.9597557583938844e-139),
    "max_revs 5": ((-1.8982240504370368e+17, -2.7590369832131626e+17, 5.53243026495133e+17),
                   (-1.4763934761336534e+17, -2.145913282201617e+17, 4.3029718966347674e+17),
                   1.3997419532358908e+122, 5, 8.242777151308203e-189),
}


@pytest.mark.parametrize("name", sorted(FOUND_AT_THE_SHORT_REACH))
def test_the_short_reach_is_one_bound_where_it_once_was_not(name):
    r1, r2, mu, max_revs, tof = FOUND_AT_THE_SHORT_REACH[name]
    assert_one_short_bound(r1, r2, mu, True, max_revs, tof)


# Lengths, |r2| / |r1|, mu, max_revs, and whether the reach is where the
# velocities stop being doubles (else where x does): four planes and ways
# round at random for each.
SHORT_REACHES = {
    "equal radii, the Earth's mu": (7000.0, 1.0, 398600.4418, 0, False),
    "radii 1e-9 apart, a tiny scale, max_revs 10": (1e-40, 1 + 1e-9, 1e-130, 10, False),
    "radii 3 times apart, a large mu, max_revs 1": (1e80, 3.0, 1e250, 1, False),
    "radii 1e5 times apart, a small mu": (1e-60, 1e5, 1e-250, 0, False),
    "r2 1e-5 of r1, max_revs 3": (1e20, 1e-5, 1e70, 3, False),
    "a tiny mu against long lengths (gamma lifted), max_revs 2": (1e100, 1.5, 1e-300, 2, False),
    "velocities, equal radii": (1e-3, 1.0, 1.7e308, 0, True),
    "velocities, radii 1e3 times apart, max_revs 5": (1e-9, 1e3, 1e305, 5, True),
    "velocities, r2 1e-2 of r1": (1e-2, 1e-2, 1e308, 0, True),
}


@pytest.mark.parametrize("name", sorted(SHORT_REACHES))
def test_the_short_reach_is_one_bound_a_double_at_a_time(name):
    """The least time of flight answered, by bisection: 40 doubles either
    way of it as assert_one_short_bound() checks."""
    length, ratio, mu, max_revs, speeds = SHORT_REACHES[name]
    rng = random.Random("short reach " + name)
    for _ in range(4):
        r1 = [length * c for c in _unit(rng)]
        r2 = [length * ratio * c for c in _unit(rng)]
        prograde = rng.random() < 0.5
        tof, message = least_answered(r1, r2, mu, prograde, max_revs)
        assert message.endswith("the velocities exceed the largest double") == speeds, message
        assert_one_short_bound(r1, r2, mu, prograde, max_revs, tof)


# At the long reach neighbouring doubles of x step T by 1e-10 of it, and a
# million times of flight in a row share one root: stepping doubles alone
# would never see a search find roots again above a refusal, so the steps go
# on by 1e-8 of the time of flight.  The refusal must be one bound: every
# time of flight above it refused as too long, naming it, every one up to it
# answered, and the answers there the arcs themselves, each within a double
# of x of its root.

PI = Decimal("3.14159265358979323846264338327950288419716939937510582097494459230781640628620899862803482534211706798"
             "2148086513282306647093844609550582231725359408128481117450284102701938521105559644622948954930381964")


def atan(z):
    """arctan z to 110 digits: halved by atan z = 2 atan(z / (1 + sqrt(1 + z^2)))
    to below 1e-3, then its series."""
    if z < 0:
        return -atan(-z)
    halvings = 0
    while z > Decimal("1e-3"):
        z = z / (1 + (1 + z * z).sqrt())
        halvings += 1
    total, term, z2, k = z, z, z * z, 1
    while term > total * Decimal(10) ** -110:
        term *= z2
        total += (-1) ** k * term / (2 * k + 1)
        k += 1
    return total * 2**halvings


def regula_falsi(g, lo, hi, g_lo, g_hi, close):
    """A root of g between lo and hi, where g_lo and g_hi differ in sign, by
    the Illinois method: once close(lo, hi), the middle of the bracket."""
    side = None
    while not close(lo, hi):
        t = (lo * g_hi - hi * g_lo) / (g_hi - g_lo)
        g_t = g(t)
        if g_t == 0:
            return t
        if (g_t > 0) == (g_lo > 0):
            lo, g_lo, g_hi = t, g_t, g_hi / 2 if side == "lo" else g_hi
            side = "lo"
        else:
            hi, g_hi, g_lo = t, g_t, g_lo / 2 if side == "hi" else g_lo
            side = "hi"
    return (lo + hi) / 2


def elliptic_time(lam, oml2, x, m):
    """T(x) of m revolutions, -1 < x < 1."""
    u = (1 - x) * (1 + x)
    y = (oml2 + lam * lam * x * x).sqrt()
    su = u.sqrt()
    sine, cosine = su * (y - lam * x), x * y + lam * u  # of psi, in [0, pi]
    psi = PI / 2 if cosine == 0 else atan(sine / cosine) + (PI if cosine < 0 else 0)
    return ((psi + m * PI) / su + lam * y - x) / u


def beside_end(lam, oml2, target, m, end):
    """The x = end (1 - z) of m revolutions where T(x) = target, z between
    1e-40 and 1e-3: regula falsi in ln z on ln T, which falls nearly as
    -3/2 ln z there."""
    x_of = lambda t: end * (1 - t.exp())
    g_of = lambda t: elliptic_time(lam, oml2, x_of(t), m).ln() - target.ln()
    lo, hi = -40 * Decimal(10).ln(), -3 * Decimal(10).ln()
    g_lo, g_hi = g_of(lo), g_of(hi)
    assert g_lo > 0 > g_hi, "no root beside %s" % end
    return x_of(regula_falsi(g_of, lo, hi, g_lo, g_hi, lambda lo, hi: hi - lo <= Decimal(10) ** -80))


def long_arcs(r1, r2, tof, mu, prograde, max_revs):
    """[v1, v2] of every arc of a time of flight so long that each root lies
    within 1e-3 of x = -1 or 1, in the solver's order, in 100 digits."""
    def roots(lam, oml2, target):
        xs = [beside_end(lam, oml2, target, 0, -1)]
        for m in range(1, max_revs + 1):
            xs += [beside_end(lam, oml2, target, m, -1), beside_end(lam, oml2, target, m, 1)]
        return xs

    return exact_arcs(r1, r2, tof, mu, prograde, roots)


def assert_the_arcs(p, r1, r2, tof, mu, prograde, max_revs):
    """Every solution of p is its arc computed in 100 digits, to within ULPS
    of its speed."""
    exact = long_arcs(r1, r2, tof, mu, prograde, max_revs)
    assert len(p.v1_list) == len(p.v2_list) == len(exact)
    for got1, got2, (v1, v2) in zip(p.v1_list, p.v2_list, exact):
        for got, v in ((got1, v1), (got2, v2)):
            assert ulps_off(xyz(got), v) <= ULPS, (r1, r2, tof, mu, prograde, max_revs, xyz(got), v)


def first_too_long(r1, r2, mu, prograde, max_revs):
    """The least time of flight refused as too long, between the bound a
    refusal names and 1.01 times it."""
    far_above = scaled_time(r1, r2, mu, 1e12 * (max_revs + 1))
    end, bound, message = refusal(r1, r2, far_above, mu, prograde, max_revs)
    assert end == "long", message
    answered = lambda t: not refused_as("long", r1, r2, t, mu, prograde, max_revs)
    return first_double(float(bound), float(bound) * 1.01, answered)


def assert_one_long_bound(r1, r2, mu, prograde, max_revs, tof):
    """Stepping 40 doubles either way of tof, beside the long reach, and on
    above it by 1e-8 of it for 2e-5 of it: answers, then refusals as too
    long, nothing else; every refusal names one reach, at or below every
    time of flight refused, and it and the doubles before it are answered;
    the answers at the first step, the last before the refusals and at the
    reach are the arcs computed in 100 digits."""
    n = ordinal(tof)
    answered, refused, reach = stepped("long", r1, r2, mu, prograde, max_revs,
                                       [from_ordinal(n + k) for k in range(-40, 40)]
                                       + [tof * (1 + k * 1e-8) for k in range(1, 2000)])
    assert answered[-1][0] < refused[0][0], [t for t, _ in answered if t > refused[0][0]]
    assert reach <= refused[0][0]
    n = ordinal(reach)
    for t in [from_ordinal(n - k) for k in range(3)]:
        answered.append((t, LambertProblem(Vector3(*r1), Vector3(*r2), t, mu, prograde, max_revs)))
    for t, p in answered[:1] + answered[-4:]:
        assert_the_arcs(p, r1, r2, t, mu, prograde, max_revs)


# r1, r2, mu, max_revs (prograde), and times of flight with what each once
# met and now meets: roots found again above the first refusal as too long,
# and a subnormal reach whose three digits read back as a double below it.
FOUND_AT_THE_REACH = {
    "roots beyond the long reach, max_revs 1": (
        (5.823135033981709e+125, -3.7130355916209e+125, 3.737457907600739e+126),
        (6.5805731307982265e+125, -3.3302751836360616e+126, 1.7093199540877203e+126),
        2.0525858758200953e+117, 1,
        {1.0674875759314742e+140: "long", 1.0674875759314744e+140: "long", 1.067487918879424e+140: "long",
         1.06e+140: "answered"}),
    "a subnormal short reach, max_revs 10": (
        (-2.9859571937448366e-06, 9.123854836815778e-07, -1.9417943725879856e-05),
        (-2.9859571978707443e-06, 9.123854806393439e-07, -1.9417943745308322e-05),
        7.12451361600692e+307, 10,
        {1.1e-322: "short", 1.12e-322: "answered"}),
}


@pytest.mark.parametrize("name", sorted(FOUND_AT_THE_REACH))
def test_the_reach_is_one_bound_where_it_once_was_not(name):
    """Each time of flight answered, the arcs themselves, or refused as it
    now should be, and the bound each refusal names, typed back, answered."""
    r1, r2, mu, max_revs, outcomes = FOUND_AT_THE_REACH[name]

    def assert_answered(tof):
        p = LambertProblem(Vector3(*r1), Vector3(*r2), tof, mu, True, max_revs)
        if "long" in outcomes.values():
            assert_the_arcs(p, r1, r2, tof, mu, True, max_revs)
        else:
            assert_near_the_arc(p, r1, r2, tof, mu, True)

    for tof, expected in outcomes.items():
        if expected == "answered":
            assert_answered(tof)
            continue
        end, bound, message = refusal(r1, r2, tof, mu, True, max_revs)
        assert end == expected and (float(bound) < tof if end == "long" else float(bound) > tof), message
        assert_answered(float(bound))
    if "long" in outcomes.values():
        assert_one_long_bound(r1, r2, mu, True, max_revs, first_too_long(r1, r2, mu, True, max_revs))


# Lengths, |r2| / |r1|, mu and max_revs: four planes and ways round at
# random for each.
LONG_REACHES = {
    "equal radii, the Earth's mu": (7000.0, 1.0, 398600.4418, 0),
    "radii 1e-9 apart, a tiny scale, max_revs 10": (1e-40, 1 + 1e-9, 1e-130, 10),
    "radii four units in the last place apart, max_revs 1": (1e125, 1 + 2.0**-50, 2e117, 1),
    "radii 3 times apart, a large mu, max_revs 1": (1e80, 3.0, 1e250, 1),
    "radii 1e5 times apart, a small mu, max_revs 1": (1e-60, 1e5, 1e-250, 1),
    "r2 1e-3 of r1, max_revs 10": (1e20, 1e-3, 1e70, 10),
    "a tiny mu against long lengths (gamma lifted)": (1e-60, 1.5, 1e-200, 0),
    "times of flight of 1e268, max_revs 10": (1e140, 2.0, 1e-100, 10),
    "times of flight of 1e-151": (1e-140, 0.5, 1e-100, 0),
}


@pytest.mark.parametrize("name", sorted(LONG_REACHES))
def test_the_long_reach_is_one_bound_a_double_at_a_time(name):
    """The least time of flight refused as too long, by bisection: the steps
    about it as assert_one_long_bound() checks."""
    length, ratio, mu, max_revs = LONG_REACHES[name]
    rng = random.Random("long reach " + name)
    for _ in range(4):
        r1 = [length * c for c in _unit(rng)]
        r2 = [length * ratio * c for c in _unit(rng)]
        prograde = rng.random() < 0.5
        assert_one_long_bound(r1, r2, mu, prograde, max_revs, first_too_long(r1, r2, mu, prograde, max_revs))


# ---------------------------------------------------------------- tiny times of flight
#
# Below T of about 1e-30 the short way is the straight line, v1 = v2 =
# (r2 - r1) / tof, to far within the rounding: gravity turns the velocity by
# at most pi mu tof / (p c) over the chord c, p being its distance from the
# centre (T^2 s^3 / (|r1 x r2| c) relative to the speed).  Elsewhere (the long
# way, which swings round the centre, or a chord passing within a whisker
# of it) the arc is computed again here in 100 digits.

ULPS = 8 * 2.0**-52  # how far an answer may lie from the exact one, relative to its speed


def straight_line(r1, r2, tof):
    """(r2 - r1) / tof, each component rounded once."""
    return [float((Fraction(b) - Fraction(a)) / Fraction(tof)) for a, b in zip(r1, r2)]


def exact_arcs(r1, r2, tof, mu, prograde, roots):
    """v1 and v2 of arcs in 100-digit decimal arithmetic from the exact
    inputs: roots(lambda, 1 - lambda^2, T) gives the x of each, which
    Lancaster and Blanchard's variables turn into velocities, each
    difference that cancels formed as a quotient."""
    with localcontext() as ctx:
        ctx.prec, ctx.Emax, ctx.Emin = 100, 10**6, -(10**6)
        r1, r2, tof, mu = [Decimal(c) for c in r1], [Decimal(c) for c in r2], Decimal(tof), Decimal(mu)
        dot = lambda a, b: sum(p * q for p, q in zip(a, b))
        cross = lambda a, b: [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]
        n1, n2 = dot(r1, r1).sqrt(), dot(r2, r2).sqrt()
        d = [q - p for p, q in zip(r1, r2)]
        c = dot(d, d).sqrt()
        s = (n1 + n2 + c) / 2
        h = cross(r1, r2)
        hh, cos = dot(h, h), dot(r1, r2)
        opc = n1 * n2 + cos if cos >= 0 else hh / (n1 * n2 - cos)  # n1 n2 (1 + cos)
        omc = n1 * n2 - cos if cos <= 0 else hh / (n1 * n2 + cos)  # n1 n2 (1 - cos)
        short_way = (h[2] >= 0) == prograde
        lam = (opc / (n1 + n2 + c) / s).sqrt() * (1 if short_way else -1)
        oml2, target = c / s, (2 * mu / s**3).sqrt() * tof
        gamma = (mu * s / 2).sqrt()
        dr = n1 - n2  # 1 -+ rho, rho = dr / c, from c^2 - dr^2 = 2 n1 n2 (1 - cos)
        omr = (c - dr) / c if dr <= 0 else 2 * omc / (c * (c + dr))
        opr = (c + dr) / c if dr >= 0 else 2 * omc / (c * (c - dr))
        normal = [q / hh.sqrt() * (1 if short_way else -1) for q in h]
        arcs = []
        for x in roots(lam, oml2, target):
            y = (oml2 + lam * lam * x * x).sqrt()
            zeta = y + lam * x if lam >= 0 else oml2 / (y - lam * x)  # y + lambda x
            vr1, vr2 = gamma * (lam * y * omr - x * opr) / n1, -gamma * (lam * y * opr - x * omr) / n2
            vt = gamma * (omr * opr).sqrt() * zeta
            arrivals = []
            for r, n, vr in ((r1, n1, vr1), (r2, n2, vr2)):
                radial = [q / n for q in r]
                arrivals.append([float(vr * a + vt / n * b) for a, b in zip(radial, cross(normal, radial))])
            arcs.append(arrivals)
        return arcs


def hyperbolic_root(lam, oml2, target):
    """The x of the zero-revolution hyperbolic arc: T(x) solved by regula
    falsi in 1/x."""
    def time(x):
        u, y = x * x - 1, (oml2 + lam * lam * x * x).sqrt()
        e = oml2 / (y + lam * x) if lam > 0 else y - lam * x  # y - lambda x
        z = u.sqrt() * e
        a = (z + (z * z + 1).sqrt()).ln() / u.sqrt()
        xly = oml2 * ((1 + lam * lam) * x * x - lam * lam) / (x + lam * y) if lam > 0 else x - lam * y
        return (xly - a) / u

    # T falls from T(1) toward 0 as x grows: T(1 / w) - target changes sign on (0, 1)
    lo, hi = Decimal(0), 1 / (1 + Decimal(10) ** -40)
    g_lo, g_hi = -target, time(1 / hi) - target
    assert g_hi > 0, "not a hyperbolic arc"
    return [1 / regula_falsi(lambda w: time(1 / w) - target, lo, hi, g_lo, g_hi,
                             lambda lo, hi: hi - lo <= hi * Decimal(10) ** -90)]


def hyperbolic_arc(r1, r2, tof, mu, prograde):
    """v1 and v2 of the zero-revolution hyperbolic arc, in 100 digits."""
    return exact_arcs(r1, r2, tof, mu, prograde, hyperbolic_root)[0]


def scaled_time(r1, r2, mu, T):
    """The time of flight of dimensionless time T, sqrt(s^3 / (2 mu)) T, or
    None beyond the normal doubles; any lengths and mu."""
    s = (math.hypot(*r1) + math.hypot(*r2) + math.dist(r1, r2)) / 2
    exponent = 1.5 * math.log10(s) - 0.5 * math.log10(2 * mu) + math.log10(T)
    return 10**exponent if -300 < exponent < 300 else None


def ulps_off(got, exact):
    """The largest difference of components, relative to the speed."""
    return max(abs(a - b) for a, b in zip(got, exact)) / math.hypot(*exact)


def assert_exact(p, r1, r2, tof, mu, prograde):
    """p's one solution is the arc computed in 100 digits, to within ULPS of its speed."""
    assert len(p.v1_list) == len(p.v2_list) == 1
    for got, exact in zip((p.v1_list[0], p.v2_list[0]), hyperbolic_arc(r1, r2, tof, mu, prograde)):
        assert ulps_off(xyz(got), exact) <= ULPS, (r1, r2, tof, mu, prograde, xyz(got), exact)


# Once up to 3.8e-5 off, where T's higher derivatives underflowed and a last
# step went unchecked: r1, r2, time of flight (mu 1).
ONCE_OFF = {
    "a quarter turn in 1e-82": (((1.0, 0, 0), (0, 1.0, 0)), 1e-82),
    "a quarter turn in 1e-108": (((1.0, 0, 0), (0, 1.0, 0)), 1e-108),
    "half a degree": (((1.0, 0, 0), (0.9999658490319145, 0.008264548982389347, 0)), 8.295414308482937e-83),
    "at the short reach": (OFF, 2.27e-154),
}


@pytest.mark.parametrize("name", sorted(ONCE_OFF))
def test_once_off_tiny_times_of_flight_fly_the_straight_line(name):
    (r1, r2), tof = ONCE_OFF[name]
    p = LambertProblem(Vector3(*r1), Vector3(*r2), tof, 1.0, True, 0)
    line = straight_line(r1, r2, tof)
    assert ulps_off(xyz(p.v1_list[0]), line) <= ULPS and ulps_off(xyz(p.v2_list[0]), line) <= ULPS


@pytest.mark.parametrize("degrees", [1e-6, 0.5, 90.0, 179.0, 180 - 1e-7])
@pytest.mark.parametrize("ratio", [1.0, 1 + 1e-9, 2.5])
def test_tiny_times_of_flight_fly_the_straight_line(degrees, ratio):
    """The short way in random planes, lengths from 1e-140 to 1e140 and mu
    from 1e-200 to 1e200, T from 1e-30 to the reach: the straight line to
    within ULPS."""
    rng = random.Random("straight %g %g" % (degrees, ratio))
    for _ in range(12):
        u = _unit(rng)
        t = _unit(rng)
        k = sum(a * b for a, b in zip(u, t))
        t = [b - k * a for a, b in zip(u, t)]
        t = [c / math.hypot(*t) for c in t]
        angle = math.radians(degrees)
        length = 10 ** rng.uniform(-140, 140)
        r1 = [length * c for c in u]
        r2 = [length * ratio * (math.cos(angle) * a + math.sin(angle) * b) for a, b in zip(u, t)]
        prograde = (r1[0] * r2[1] - r1[1] * r2[0] >= 0)  # the short way
        mu = 10 ** rng.uniform(-200, 200)
        tof = scaled_time(r1, r2, mu, 10 ** rng.uniform(-150, -30))
        if tof is None:
            continue
        try:
            p = LambertProblem(Vector3(*r1), Vector3(*r2), tof, mu, prograde, 0)
        except ValueError as e:
            end, bound, message = refusal(r1, r2, tof, mu, prograde, 0)
            assert end == "short" and float(bound) > tof, message
            continue
        line = straight_line(r1, r2, tof)
        assert ulps_off(xyz(p.v1_list[0]), line) <= ULPS and ulps_off(xyz(p.v2_list[0]), line) <= ULPS


@pytest.mark.parametrize("kind", ["any", "radii 1e280 apart", "near 180 degrees"])
def test_short_times_of_flight_are_right_or_refused(kind):
    """Either way round, at any scale, T from 1e-160 to 1e-20: the arc
    computed in 100 digits to within ULPS, or a refusal naming a reach above
    the time of flight."""
    rng = random.Random("short " + kind)
    solved = 0
    for _ in range(40):
        u, w = _unit(rng), _unit(rng)
        if kind == "radii 1e280 apart":
            r1, r2 = [10 ** rng.uniform(-150, -130) * c for c in u], [10 ** rng.uniform(130, 150) * c for c in w]
            if rng.random() < 0.5:
                r1, r2 = r2, r1
        elif kind == "near 180 degrees":
            length = 10 ** rng.uniform(-100, 100)
            r1 = [length * c for c in u]
            r2 = [-length * rng.uniform(0.5, 2.0) * (a + 10 ** rng.uniform(-11, -3) * b) for a, b in zip(u, w)]
        else:
            length = 10 ** rng.uniform(-100, 100)
            r1 = [length * c for c in u]
            r2 = [length * rng.choice([1.0, 1 + 1e-9, rng.uniform(0.3, 3.0)]) * c for c in w]
        mu = 10 ** max(-300.0, min(300.0, 3 * math.log10(math.hypot(*r1)) + rng.uniform(-60, 60)))
        prograde = rng.random() < 0.5
        tof = scaled_time(r1, r2, mu, 10 ** rng.uniform(-160, -20))
        if tof is None:
            continue
        try:
            p = LambertProblem(Vector3(*r1), Vector3(*r2), tof, mu, prograde, 0)
        except ValueError:
            end, bound, message = refusal(r1, r2, tof, mu, prograde, 0)
            assert end == "short" and float(bound) > tof, message
            continue
        assert_exact(p, r1, r2, tof, mu, prograde)
        solved += 1
    assert solved >= 20


def test_velocities_scale_exactly_where_the_largest_would_overflow_on_the_way():
    """A time of flight of T = 1e-150 has x about 1e150 on the hyperbolic side.
    With lengths times 2^100 and times times 2^-330 (or 2^180 and 2^-240),
    sqrt(mu s) x overflows before it is divided by the lengths, while the
    velocities, 2^430 (2^420) times those at unit scale, are doubles: they are
    still exactly those, as they are at a scale below 1."""
    r1, r2 = [0.8, -0.3, 0.5], [-0.2, 1.1, 0.7]
    s = (math.hypot(*r1) + math.hypot(*r2) + math.dist(r1, r2)) / 2
    tof = 1e-150 * s * math.sqrt(s / 2)
    base = LambertProblem(Vector3(*r1), Vector3(*r2), tof, 1.0, True, 0)
    [v1], [v2] = base.v1_list, base.v2_list
    for lengths, times in [(100, -330), (180, -240), (-100, 50)]:
        p = LambertProblem(Vector3(*[math.ldexp(c, lengths) for c in r1]),
                           Vector3(*[math.ldexp(c, lengths) for c in r2]), math.ldexp(tof, times),
                           math.ldexp(1.0, 3 * lengths - 2 * times), True, 0)
        [w1], [w2] = p.v1_list, p.v2_list
        assert xyz(w1) + xyz(w2) == [math.ldexp(c, lengths - times) for c in xyz(v1) + xyz(v2)]


# Lengths 1e250 apart and a tiny mu: sqrt(mu s) times the small terms of
# the velocity at r1 (lambda and sqrt(1 - rho^2) some 1e-125) falls below the
# normal doubles before the division by |r1| brings it back; that velocity
# once came out 0 or short of digits.
TINY_GAMMA = ((-1.9342502067356125e-150, 9.4095336150657241e-151, -3.5892434580203387e-150),
              (-2.6938331285257206e+99, -3.1352657218978654e+98, -1.7718103053300309e+99),
              5.5081510412889445e+305, 1.0079914696108891e-303)


@pytest.mark.parametrize("max_revs", [0, 30])
def test_velocities_keep_their_digits_where_the_scale_is_tiny(max_revs):
    """The same problem with times times 2^-300 and mu times 2^600, whose
    scale is no longer tiny: every velocity exactly 2^300 times over."""
    r1, r2, tof, mu = TINY_GAMMA
    tiny = LambertProblem(Vector3(*r1), Vector3(*r2), tof, mu, True, max_revs)
    lifted = LambertProblem(Vector3(*r1), Vector3(*r2), math.ldexp(tof, -300), math.ldexp(mu, 600), True, max_revs)
    assert len(tiny.v1_list) == 2 * max_revs + 1
    assert min(math.hypot(*xyz(v)) for v in tiny.v1_list) > 1e-80
    for a, b in zip(tiny.v1_list + tiny.v2_list, lifted.v1_list + lifted.v2_list):
        assert [math.ldexp(c, 300) for c in xyz(a)] == xyz(b)


@pytest.mark.parametrize(
    "r1, r2, tof, mu, max_revs, message",
    [
        (X, Y, 0.0, MU, 0, "time of flight"),
        (X, Y, -100.0, MU, 0, "time of flight"),
        (X, Y, math.nan, MU, 0, "time of flight"),
        (X, Y, 1000.0, 0.0, 0, "gravitational parameter"),
        (X, Y, 1000.0, -MU, 0, "gravitational parameter"),
        (X, Y, 1000.0, math.nan, 0, "gravitational parameter"),
        (X, Y, 1000.0, math.inf, 0, "gravitational parameter"),
        (X, Y, 1000.0, MU, -1, "max_revs"),
        (Vector3(), Y, 1000.0, MU, 0, "zero"),
        (X, Vector3(), 1000.0, MU, 0, "zero"),
        (X, Vector3(2 * R, 0, 0), 1000.0, MU, 0, "180 degrees"),
        (X, Vector3(-R, 0, 0), 1000.0, MU, 0, "180 degrees"),
        (X, X, 1000.0, MU, 0, "180 degrees"),
    ],
)
def test_value_errors(r1, r2, tof, mu, max_revs, message):
    with pytest.raises(ValueError, match=message):
        LambertProblem(r1, r2, tof, mu, True, max_revs)


NOT_FINITE = "^positions and the time of flight must be finite$"


@pytest.mark.parametrize(
    "r1, r2, tof",
    [
        (X, Vector3(math.nan, R, 0), 1000.0),  # once taken for a zero vector
        (X, Vector3(0, math.inf, 0), 1000.0),  # once taken for an undefined plane
        (Vector3(R, 0, -math.inf), Y, 1000.0),
        (X, Y, math.inf),  # once "did not converge"
        (X, Y, -math.inf),
        (X, Y, math.nan),
        (Vector3(math.nan, 0, 0), Vector3(), -1.0),  # before every other check
    ],
)
def test_non_finite_input_is_refused_before_solving(r1, r2, tof):
    with pytest.raises(ValueError, match=NOT_FINITE):
        LambertProblem(r1, r2, tof, MU, True, 0)
    for name in SIGNATURES:
        with pytest.raises(ValueError, match=NOT_FINITE):
            call(name, r1, r2, tof, 1)


# ---------------------------------------------------------------- the plane near 0 and 180 degrees, at any radii
#
# Positions a hair from one line: the last place of each turns their plane by
# some eps / sin of the transfer angle, and the rounding of a normal formed
# from them can turn it much further where one radius is much the shorter.
# The answer's plane is measured against the exact normal h = r1 x r2 of the
# doubles as given (rational arithmetic), by each velocity's component along
# it: an exact answer rounded to doubles has eps / 2 of the speed there at
# most, and a plane turned by an angle adds that angle times the velocity's
# transverse part.  Near 180 degrees the arcs cross the line between the
# points at transverse speeds like their speeds, and the plane must be the
# given doubles' own; near 0 they run along it, and the plane may turn by a
# few units over the sine, as the positions' last place turns it.  Every
# solution goes the way round that the exact sign of h's z component picks,
# and arrives.

PLANE_EPS = 2.0**-52


def exact_cross(a, b):
    a, b = [Fraction(c) for c in a], [Fraction(c) for c in b]
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def near_line_case(rng, ratio, offset, near_180, polar=False):
    """r1 of LEO to GEO radius and r2 = ratio |r1| long, `offset` radians from
    0 or 180 degrees apart, in a random plane or (polar) one whose normal lies
    within 1e-6 of the equator, where the way round hangs on the last digits
    of h's z component."""
    if polar:
        phi = rng.uniform(0, 2 * math.pi)
        n = [math.cos(phi), math.sin(phi), rng.choice([-1, 1]) * 10 ** rng.uniform(-9, -6)]
    else:
        n = _unit(rng)
    n = [c / math.sqrt(sum(c * c for c in n)) for c in n]
    w = _unit(rng)
    u = [a - sum(p * q for p, q in zip(w, n)) * b for a, b in zip(w, n)]
    u = [c / math.sqrt(sum(c * c for c in u)) for c in u]
    t = [n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]]
    angle = math.pi + rng.choice([-1, 1]) * offset if near_180 else offset
    rn = rng.uniform(6600.0, 42164.0)
    return [rn * c for c in u], [ratio * rn * (math.cos(angle) * a + math.sin(angle) * b) for a, b in zip(u, t)]


def assert_plane_way_and_arrival(r1, r2, tof, prograde, max_revs, near_180, mu=MU, units=16):
    """The plane within 4 units of each speed (and, unless near 180 degrees,
    `units` over the sine of the transverse speed), the way round, and the
    arrival of every solution."""
    h = exact_cross(r1, r2)
    hn = math.hypot(*(float(c) for c in h))
    sin = hn / math.hypot(*r1) / math.hypot(*r2)
    short_way = (h[2] >= 0) == prograde
    p = LambertProblem(Vector3(*r1), Vector3(*r2), tof, mu, prograde, max_revs)
    assert len(p.v1_list) == len(p.v2_list) >= 1
    for v1, v2 in zip(p.v1_list, p.v2_list):
        for r, v in ((r1, xyz(v1)), (r2, xyz(v2))):
            speed, rn = math.hypot(*v), math.hypot(*r)
            rv = exact_cross(r, v)
            transverse = math.hypot(*(float(c) for c in rv)) / rn
            normal = abs(float(sum(Fraction(a) * b for a, b in zip(v, h)) / Fraction(hn)))
            allowed = 4 * PLANE_EPS * speed + (0.0 if near_180 else units * PLANE_EPS * transverse / sin)
            assert normal <= allowed, (r, v, normal / allowed)
            # the signed transverse speed, along h on the short way round
            along = float(sum(a * b for a, b in zip(rv, h)) / Fraction(hn)) / rn
            if abs(along) > 4 * PLANE_EPS * speed:
                assert (along > 0) == short_way, (r, v)
        # flown from the farther position (backwards in time from r2), where
        # the propagator's first bracket of the anomaly stays within the doubles
        if math.hypot(*r2) > math.hypot(*r1):
            r, v = propagate(r2, [-c for c in xyz(v2)], tof, mu)
            r, v, end, arrival = r, [-c for c in v], r1, xyz(v1)
        else:
            (r, v), end, arrival = propagate(r1, xyz(v1), tof, mu), r2, xyz(v2)
        reach = max(math.hypot(*r1), math.hypot(*r2))
        assert math.dist(r, end) <= 1e-6 * reach, (xyz(v1), math.dist(r, end) / reach)
        assert math.dist(v, arrival) <= 1e-6 * math.hypot(*arrival), (xyz(v1), v, arrival)


@pytest.mark.parametrize("ratio", [1e-4, 1e-2, 0.3, 1.0, 3.0, 1e2, 1e4])
@pytest.mark.parametrize("where", ["near 0", "near 180", "near 180, polar", "near 0, polar"])
def test_the_plane_near_0_and_180_degrees_is_the_positions_own(ratio, where):
    """1e-11 to 1e-6 rad from 0 or 180 degrees, radius ratios 1e-4 to 1e4,
    random planes, either way round, with and without revolutions."""
    rng = random.Random("plane %s %g" % (where, ratio))
    for _ in range(12):
        r1, r2 = near_line_case(rng, ratio, 10 ** rng.uniform(-11, -6), "180" in where, "polar" in where)
        s = (math.hypot(*r1) + math.hypot(*r2) + math.dist(r1, r2)) / 2
        tof = 10 ** rng.uniform(-2, 1.5) * s * math.sqrt(s / (2 * MU))  # T from 0.01 to 30
        assert_plane_way_and_arrival(r1, r2, tof, rng.random() < 0.5, rng.choice([0, 3]), "180" in where)


@pytest.mark.parametrize("ratio", [1e-4, 0.1, 1.0, 10.0, 1e4])
@pytest.mark.parametrize("near_180", [False, True])
def test_the_plane_further_from_0_and_180_degrees_turns_as_the_positions_do(ratio, near_180):
    """From 1e-5 to 1e-2 rad, across the angle where the normal stops coming
    from r1 and r2 directly: within a few units over the sine everywhere."""
    rng = random.Random("plane further %s %g" % (near_180, ratio))
    for _ in range(12):
        r1, r2 = near_line_case(rng, ratio, 10 ** rng.uniform(-5, -2), near_180)
        s = (math.hypot(*r1) + math.hypot(*r2) + math.dist(r1, r2)) / 2
        tof = 10 ** rng.uniform(-2, 1.5) * s * math.sqrt(s / (2 * MU))
        assert_plane_way_and_arrival(r1, r2, tof, rng.random() < 0.5, rng.choice([0, 3]), False, units=32)


FLAT = "^positions 0 or 180 degrees apart leave the transfer plane undefined$"


@pytest.mark.parametrize("ratio", [1e-4, 1.0, 1e4])
@pytest.mark.parametrize("near_180", [False, True])
def test_positions_within_a_sine_of_1e_12_of_one_line_are_refused(ratio, near_180):
    """A sine of the exact angle between the given doubles just above 1e-12
    is solved, plane and way round right; at or below it refused.  The
    positions' rounding moves the sine by some 1e-4 of itself, so which side
    a case falls on is read off the doubles as given."""
    rng = random.Random("flat %s %g" % (near_180, ratio))
    sides = set()
    for _ in range(40):
        r1, r2 = near_line_case(rng, ratio, 1e-12 * (1 + rng.choice([-1, 1]) * 10 ** rng.uniform(-3.5, -1)), near_180)
        h = exact_cross(r1, r2)
        sin2 = sum(c * c for c in h) / (sum(Fraction(c) ** 2 for c in r1) * sum(Fraction(c) ** 2 for c in r2))
        if abs(sin2 / Fraction(1, 10**24) - 1) < Fraction(1, 10**9):
            continue  # within the rounding of the lengths of the positions
        s = (math.hypot(*r1) + math.hypot(*r2) + math.dist(r1, r2)) / 2
        tof = s * math.sqrt(s / (2 * MU))
        if sin2 > Fraction(1, 10**24):
            assert_plane_way_and_arrival(r1, r2, tof, True, 1, near_180)
        else:
            with pytest.raises(ValueError, match=FLAT):
                LambertProblem(Vector3(*r1), Vector3(*r2), tof, MU, True, 1)
        sides.add(sin2 > Fraction(1, 10**24))
    assert sides == {False, True}


# ---------------------------------------------------------------- huge solution counts
#
# A 7000 km quarter transfer over 1e8 periods (the longest times here, within
# the reach of every arc of 10**9 revolutions) or 1e7 periods has a pair of
# solutions for nearly every revolution count asked for: 10**8 of them would
# take minutes and more memory than there is.  Each case runs in a fresh
# interpreter.

HUGE = r"""
import gc, json, os, signal, sys, threading, time
from geomkit.vector3 import Vector3
from korvane.zured.lambert_pykep import LambertProblem
from korvane.zured.maneuver import plan_lambert
r1, r2, mu = Vector3(7000., 0, 0), Vector3(0, 7000., 0), 398600.4418
solver, tof = sys.argv[1], float(sys.argv[2])
def solve(revs):
    if solver == "LambertProblem":
        return LambertProblem(r1, r2, tof, mu, True, revs).v1_list
    return plan_lambert(r1, Vector3(0, 7.5, 0), 0.0, r2, Vector3(-7.5, 0, 0), tof, True, revs).burns
def blocks():
    gc.collect()
    return sys.getallocatedblocks()
def outcome(revs):
    try:
        return "%d solutions" % len(solve(revs))
    except BaseException as e:
        return type(e).__name__
def rate():
    # the seconds that 10**4 revolutions take: the huge solves here ask for 10**9
    start = time.monotonic()
    solve(10**4)
    return time.monotonic() - start
"""

LONGEST, LONG = 5.8285e11, 5.8285e10

# A timer signal `delay` seconds into `work()`, whose handler raises
# KeyboardInterrupt: when it was due, and how late the work stopped after
# it, or None where it ran to its end.  The timer is armed within the try that catches it.  The handler
# is one written in Python, or with "c handler" Ctrl-C's own.
INTERRUPTING = r"""
def raising(signum, frame):
    raise KeyboardInterrupt
signal.signal(signal.SIGALRM, signal.default_int_handler if "c handler" in sys.argv else raising)
def interrupted(work, delay):
    try:
        due = time.monotonic() + delay
        signal.setitimer(signal.ITIMER_REAL, delay)
        work()
        return due, None
    except KeyboardInterrupt:
        return due, time.monotonic() - due
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
"""

# What these tests read of memory (the objects alive, the address space
# given back) is the interpreter's own allocator's.
OWN_ALLOCATOR = pytest.mark.skipif(os.environ.get("PYTHONMALLOC", "").startswith("malloc"),
                                   reason="counts objects and returned memory as the interpreter's allocator does")

# Ctrl-C's own handler, whatever this interpreter inherited (a job started
# in the background with & inherits SIGINT ignored).
CTRL_C_HANDLED = r"""
signal.signal(signal.SIGINT, signal.default_int_handler)
"""

CTRL_C = HUGE + CTRL_C_HANDLED + r"""
misnamed = threading.main_thread().ident != threading.get_ident()
if "first" not in sys.argv[3:]:
    outcome(10**4)
before = blocks()
print("ready", flush=True)
result = outcome(10**9)
print(json.dumps({"outcome": result, "blocks": blocks() - before, "misnamed": misnamed, "rate": rate()}), flush=True)
"""


# The threading module, imported first by a thread other than the main one:
# before 3.13 its main_thread() then names that other thread.
THREADING_ELSEWHERE = r"""
import _thread, time
imported = []
_thread.start_new_thread(lambda: imported.append(__import__("threading")), ())
while not imported:
    time.sleep(0.001)
"""


def interrupted(script, *args, forked=False):
    """Ctrl-C 0.2 to 0.5 s after `script` says it is ready (with "ready", or with the
    process id of the child it forked, which gets the signal): what it printed
    last, once it has been checked that the solve stopped with
    KeyboardInterrupt within a hundredth of its whole length and left nothing
    it made."""
    child = subprocess.Popen([sys.executable, "-W", "ignore::DeprecationWarning", "-c", script, *args],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        ready = child.stdout.readline()
        assert ready.strip().isdigit() if forked else ready == "ready\n", child.stderr.read()
        time.sleep(random.uniform(0.2, 0.5))
        os.kill(int(ready) if forked else child.pid, signal.SIGINT)
        sent = time.monotonic()
        out, err = child.communicate(timeout=60)
        seconds = time.monotonic() - sent
    finally:
        child.kill()
        child.communicate()
    got = json.loads(out)
    assert got["outcome"] == "KeyboardInterrupt", err
    assert seconds < 1000 * got["rate"], got  # a hundredth of the whole solve
    assert abs(got["blocks"]) < 100
    return got


@pytest.mark.skipif(sys.platform == "win32", reason="Ctrl-C is a console event there, not a signal")
@pytest.mark.parametrize("threading_from, solves", [("main thread", "after another"), ("another thread", "after another"),
                                                    ("main thread", "first")])
@pytest.mark.parametrize("solver", ["LambertProblem", "plan_lambert"])
def test_ctrl_c_stops_a_huge_solve(solver, threading_from, solves):
    """Ctrl-C 0.3 s into a solve that would take minutes: KeyboardInterrupt
    soon after, and nothing it made is left; also where the threading module
    was first imported by another thread, so that it misnames the main one,
    and where the solve is the first long work of the process."""
    script = (THREADING_ELSEWHERE if threading_from == "another thread" else "") + CTRL_C
    got = interrupted(script, solver, str(LONGEST), solves)
    if threading_from == "another thread" and sys.version_info < (3, 13):
        assert got["misnamed"]


# A program that starts the interpreter in a thread other than the process's
# first, and runs a script there: that thread is the interpreter's main one.
EMBEDDING = r"""
#include <Python.h>
#include <pthread.h>
static void *run(void *script) {
    Py_Initialize();
    long failed = PyRun_SimpleString((const char *)script) != 0;
    if (Py_FinalizeEx() < 0) failed = 1;
    return (void *)failed;
}
int main(int argc, char **argv) {
    pthread_t thread;
    void *failed = (void *)1;
    if (argc < 2 || pthread_create(&thread, NULL, run, argv[1]) != 0) return 2;
    pthread_join(thread, &failed);
    return failed ? 1 : 0;
}
"""

# Two solves of seconds in a row, each with a timer signal at a random moment
# 0.1 to 0.5 s into it: how late each stopped, and how long the same solve
# takes when nothing stops it.
SOLVES_INTERRUPTED = r"""
import json, random, signal, sys, time
from geomkit.vector3 import Vector3
from korvane.zured.lambert_pykep import LambertProblem
""" + INTERRUPTING + r"""
def solve():
    LambertProblem(Vector3(7000., 0, 0), Vector3(0, 7000., 0), 5.8285e11, 398600.4418, True, 4 * 10**6)
late = [interrupted(solve, random.uniform(0.1, 0.5))[1] for _ in range(2)]
start = time.monotonic()
solve()
print(json.dumps({"late": late, "whole": time.monotonic() - start}))
"""


def embedding_program(folder):
    """The program above built against this interpreter's library, or None
    where that cannot be done here."""
    compiler = shutil.which("cc") or shutil.which("gcc")
    include, libdir = sysconfig.get_paths()["include"], sysconfig.get_config_var("LIBDIR")
    if not (compiler and sysconfig.get_config_var("Py_ENABLE_SHARED") and libdir
            and os.path.exists(os.path.join(include, "Python.h"))):
        return None
    source, program = os.path.join(folder, "embedding.c"), os.path.join(folder, "embedding")
    with open(source, "w") as f:
        f.write(EMBEDDING)
    built = subprocess.run([compiler, "-o", program, source, "-I" + include, "-L" + libdir, "-Wl,-rpath," + libdir,
                            "-lpython" + sysconfig.get_config_var("LDVERSION"), "-pthread"], capture_output=True)
    return program if built.returncode == 0 else None


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="builds a program against the interpreter's library")
def test_ctrl_c_stops_the_first_solve_of_an_interpreter_started_in_another_thread(tmp_path):
    program = embedding_program(str(tmp_path))
    if program is None:
        pytest.skip("no compiler or no shared interpreter library to build the program with")
    path = [p for p in sys.path if p and os.path.isdir(p)] + [os.environ.get("PYTHONPATH", "")]
    env = dict(os.environ, PYTHONHOME=sys.base_prefix, PYTHONPATH=os.pathsep.join(filter(None, path)))
    proc = subprocess.run([program, SOLVES_INTERRUPTED], capture_output=True, text=True, env=env, timeout=120)
    assert proc.returncode == 0, proc.stderr
    got = json.loads(proc.stdout)
    # in turns every six switch intervals, where a solve not known to run in
    # the main thread would run to its end
    assert None not in got["late"] and max(got["late"]) < 0.1 * got["whole"], got


# A child forked by a thread other than the main one has that thread for its
# main thread.  The parent has solved in its main thread before, so that what
# the package knew of the parent's main thread is no longer true in the child.
FORKED_BY_ANOTHER_THREAD = HUGE + CTRL_C_HANDLED + r"""
outcome(10**4)
def fork():
    pid = os.fork()
    if pid:
        os.waitpid(pid, 0)
        return
    outcome(10**4)
    before = blocks()
    print(os.getpid(), flush=True)
    result = outcome(10**9)
    print(json.dumps({"outcome": result, "blocks": blocks() - before, "rate": rate()}), flush=True)
    os._exit(0)
thread = threading.Thread(target=fork)
thread.start()
thread.join()
"""


@pytest.mark.skipif(not hasattr(os, "fork") or sys.platform == "win32", reason="no fork")
def test_ctrl_c_stops_a_huge_solve_in_a_child_forked_by_another_thread():
    interrupted(FORKED_BY_ANOTHER_THREAD, "LambertProblem", str(LONGEST), forked=True)


# Other threads in solves that would take minutes, while the main thread runs
# Python code.  The main thread prints when it caught the last
# KeyboardInterrupt (null at first) from within the try that catches the
# next, so that a signal sent once that line is read always finds it there.
# The other threads start once it has caught argv[4] alone.
THREADS_SOLVING = HUGE + CTRL_C_HANDLED + r"""
caught, alone = None, int(sys.argv[4])
while True:
    try:
        if alone == 0:
            for _ in range(int(sys.argv[3])):
                threading.Thread(target=solve, args=(10**9,), daemon=True).start()
        alone -= 1
        print(json.dumps(caught), flush=True)
        while True:
            pass
    except KeyboardInterrupt:
        caught = time.monotonic()
"""


@pytest.mark.skipif(sys.platform == "win32", reason="Ctrl-C is a console event there, not a signal")
@pytest.mark.parametrize("threads", [1, 4])
def test_ctrl_c_reaches_the_main_thread_while_other_threads_solve(threads):
    """A solve gives up the interpreter lock while it works: 8 Ctrl-C, sent
    while one or four other threads are deep in solves that would hold it for
    minutes, each raise KeyboardInterrupt in the main thread about as soon as
    4 sent before the threads started (within a few switch intervals more)."""
    child = subprocess.Popen([sys.executable, "-c", THREADS_SOLVING, "LambertProblem", str(LONGEST), str(threads), "4"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    watchdog = threading.Timer(120, child.kill)
    watchdog.start()
    latencies = []
    try:
        assert child.stdout.readline() == "null\n", child.stderr.read()
        for k in range(12):
            time.sleep(0.02 + 0.01 * k + (0.1 if k == 4 else 0))
            sent = time.monotonic()
            child.send_signal(signal.SIGINT)
            caught = child.stdout.readline()
            assert caught, child.stderr.read()
            latencies.append(json.loads(caught) - sent)
    finally:
        watchdog.cancel()
        child.kill()
        child.communicate()
    alone, beside = latencies[:4], latencies[4:]
    assert max(beside) < max(alone) + 20 * 0.005, latencies


# Threads that hold the interpreter lock in single calls of about `target`
# seconds each (a sum over a range: one C call that nothing breaks into).
# Several take turns by a lock of their own, so that as one call ends no
# other of them competes for the interpreter lock (the interpreter passes it
# among threads that do as it likes).  Each call's start and end are read
# within the same C call as the sum, so that `holds` times the holds alone,
# whatever the threads wait for the lock between them.
HOLDING = r"""
import itertools
def timed_sum(n):
    clock = lambda: itertools.starmap(time.monotonic, [()])
    return list(itertools.chain(clock(), map(sum, [range(n)]), clock()))
holds, turn, holders = [], threading.Lock(), []
def hold(n):
    while holders:
        with turn:
            start, _, end = timed_sum(n)
        holds.append((start, end))
def start_holding(target, threads=1):
    n, took = 10**6, 0.0
    while took < target / 4:
        n *= 2
        start, _, end = timed_sum(n)
        took = end - start
    holders[:] = [threading.Thread(target=hold, args=(int(n * target / took),), daemon=True) for _ in range(threads)]
    for holder in holders:
        holder.start()
    time.sleep(0.05)  # holding
def stop_holding():
    running, holders[:] = holders[:], []
    for holder in running:
        holder.join()
def leave(**printed):
    # the holders are in the middle of a call that exiting would wait for
    print(json.dumps(printed), flush=True)
    os._exit(0)
"""

# The main thread's own huge solve beside threads that hold the lock in
# calls of about argv[3] seconds, at a switch interval of argv[4]: eight
# times a timer signal comes at a random moment, in the first twelve
# intervals of the solve or well into it.  Prints how late each solve stopped
# after its signal, and the calls that ended after it (their starts and ends
# from the signal on).
LOCK_HELD_ELSEWHERE = HUGE + HOLDING + INTERRUPTING + r"""
import random
interval = float(sys.argv[4])
sys.setswitchinterval(interval)
start_holding(float(sys.argv[3]), int(sys.argv[5]))
least = max(interval, 0.002)
stops = [interrupted(lambda: solve(10**9), random.uniform(0.001, 12 * least) if k % 2 else random.uniform(0.3, 2.5))
         for k in range(8)]
time.sleep(2 * float(sys.argv[3]))  # the call under way at the last signal is over
late_calls = [(late, [(start - due, end - due) for start, end in holds if end > due]) for due, late in stops]
leave(late_calls=late_calls, longest=max(end - start for start, end in holds))
"""


@pytest.mark.skipif(not hasattr(signal, "setitimer"), reason="no interval timer")
@pytest.mark.parametrize("solver, interval, threads, handler", [
    ("LambertProblem", 0.005, 1, "python handler"),
    ("plan_lambert", 0.005, 1, "python handler"),
    ("LambertProblem", 0.1, 1, "c handler"),
    ("plan_lambert", 0.005, 2, "c handler"),
])
def test_ctrl_c_waits_for_another_threads_hold_of_the_lock_no_longer(solver, interval, threads, handler):
    """A signal reaches the main thread's solve once the lock is free: within
    what is left of another thread's call, six switch intervals to the
    solve's next turn and some scheduling, never a multiple of the call.  The
    call is the one under way as the signal comes, or one that another
    thread starts before that turn (as the lock passes between calls).  One
    call more where the interpreter hands the lock over before the exception
    reaches the caller's except clause: at the first line of a handler
    written in Python, and before 3.11 at the except clause's own."""
    got = run_fresh(LOCK_HELD_ELSEWHERE, solver, LONGEST, 0.3, interval, threads, handler)
    over = (handler == "python handler" or sys.version_info < (3, 11)) * got["longest"]
    turn = 8 * max(interval, 0.002)
    scheduling = 0.5 * got["longest"]  # which a loaded machine stretches as it stretches the calls
    for late, calls in got["late_calls"]:
        rest = max([end for start, end in calls if start <= turn + scheduling] or [0.0])
        assert late is not None and late <= rest + over + turn + scheduling, got


# The main thread's own solve of a fixed size, alone and beside a thread
# that holds the lock in calls of about argv[4] seconds, timed around the
# call, with the collector off (its passes over the millions of objects a
# plan makes hold the lock as they would in any program).  Prints the times,
# the longest hold, and the longest the holder waited for the lock at a
# stretch during the calls.
COST_BESIDE_A_HOLD = HUGE + HOLDING + r"""
gc.disable()
revs = int(sys.argv[3])
calls, kept = [], []
def timed():
    start = time.monotonic()
    kept.append(solve(revs))  # freed at the end: freeing holds the lock, and a holder would take it then
    calls.append((start, time.monotonic()))
    return calls[-1][1] - start
alone = min(timed() for _ in range(2))
del kept[:], calls[:]
start_holding(float(sys.argv[4]))
beside = [timed() for _ in range(2)]
stop_holding()
held = sorted(holds)
waits = [b[0] - a[1] for a, b in zip(held, held[1:]) if any(s <= a[1] and b[0] <= e for s, e in calls)]
del kept[:]
after = timed()  # the machine may be busier now than at first
leave(alone=max(alone, after), beside=beside, longest=max(end - start for start, end in holds), waited=max(waits))
"""


@pytest.mark.skipif(sys.platform == "win32", reason="the holds are timed by Linux's monotonic clock")
@pytest.mark.parametrize("solver, revs, hold", [("LambertProblem", 10**6, 0.3), ("plan_lambert", 3 * 10**5, 0.3),
                                                ("LambertProblem", 2 * 10**6, 1.6)])
def test_a_main_thread_solve_keeps_its_pace_beside_a_thread_that_holds_the_lock(solver, revs, hold):
    """Each time the solve takes the lock back it waits out the rest of the
    other thread's call, and then keeps the lock about as long, a second at
    most: it runs about half the time (less beside calls of over a second),
    and the first wait, the hand-over the interpreter makes as the call
    returns and the part of its last stretch that it leaves unused cost a
    call each at most.  The other thread waits at a stretch no longer
    than twelve switch intervals or a second, and some scheduling, which a
    loaded machine stretches as it stretches the calls: beside calls longer
    than a second, nearer a second than a call.  Of two solves, the one the
    machine disturbed less, against the solve alone before and after them,
    the slower."""
    got = run_fresh(COST_BESIDE_A_HOLD, solver, LONGEST, revs, hold)
    longest, cap = got["longest"], 1.0
    share = 1 / (1 + max(1.0, longest / cap))  # of the time the solve runs beside the calls
    assert min(got["beside"]) <= (1.25 / share + 0.25) * got["alone"] + 3 * longest, got
    assert got["waited"] <= max(12 * 0.005, cap) + 0.5 * longest, got
    if longest > 1.5 * cap:
        assert got["waited"] <= (cap + longest) / 2, got


# A thread running Python beside the main thread's call, at a switch
# interval of 0.02 s, with the collector off (its passes over the millions
# of objects a plan makes hold the lock as they would in any program): the
# longest the thread waited at a stretch during each of three calls, in
# intervals.
WAITED_BESIDE = HUGE + r"""
sys.setswitchinterval(0.02)
gc.disable()
gaps, done = [], False
def count():
    last = time.perf_counter()
    while not done:
        now = time.perf_counter()
        if now - last > 0.002:
            gaps.append((last, now))
        last = now
thread = threading.Thread(target=count)
thread.start()
longest = []
for _ in range(3):
    time.sleep(0.1)
    start = time.perf_counter()
    result = solve(int(sys.argv[3]))
    end = time.perf_counter()
    time.sleep(0.1)  # freeing the result holds the lock as long as it takes: not the call's doing
    del result
    longest.append(max([b - a for a, b in gaps if b >= start and a <= end] or [0.0]) / 0.02)
done = True
thread.join()
print(json.dumps(longest))
"""


@pytest.mark.parametrize("solver, revs", [("LambertProblem", 10**6), ("plan_lambert", 3 * 10**5)])
def test_a_thread_running_python_waits_twelve_intervals_at_most_beside_a_main_thread_call(solver, revs):
    """The solve, its two lists and a plan's burns share one first stretch
    of twelve intervals with the lock, and shorter ones after.  A loaded
    machine may keep the main thread from the lock long enough that the
    call then keeps it about as long, a second at most: twelve intervals
    hold in two calls of three, the second in all."""
    longest = run_fresh(WAITED_BESIDE, solver, PERIOD * (revs + 50), revs)
    assert sorted(longest)[1] <= 12 + 5, longest
    assert max(longest) <= 1 / 0.02 + 5, longest


# A huge solve stopped by a signal once the process has grown by 200 MB
# (what the parent reports as at_stop; unwinding and the thread that gives
# storage back may have shrunk it by the except clause): right after the
# KeyboardInterrupt the process forks, and the child reports how much it
# holds beyond what the parent held before the solve, and the warnings the
# fork raised; the parent reports the same once its storage is back, or
# after two seconds.  With "no threads", no thread can start in the
# process (its stack limit asks for more address space than there is).
STOPPED_AND_FORKED = HUGE + r"""
import warnings
def resident():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") >> 20
outcome(10**4)
base, grown = resident(), None
def stop_when_grown(signum, frame):
    global grown
    if resident() - base > 200:
        signal.setitimer(signal.ITIMER_REAL, 0)
        grown = resident() - base
        raise KeyboardInterrupt
signal.signal(signal.SIGALRM, stop_when_grown)
if "no threads" in sys.argv:
    try:
        threading.Thread(target=print).start()
        sys.exit("a thread started")
    except RuntimeError:
        pass
with warnings.catch_warnings(record=True) as caught:
    warnings.simplefilter("always")
    try:
        signal.setitimer(signal.ITIMER_REAL, 0.005, 0.005)
        solve(10**9)
    except KeyboardInterrupt:
        pid = os.fork()
        if pid == 0:
            time.sleep(0.2)
            print(json.dumps({"grown": resident() - base}), flush=True)
            os._exit(0)
        os.waitpid(pid, 0)
back = time.monotonic() + 2
while resident() - base > 8 and time.monotonic() < back:
    time.sleep(0.01)
print(json.dumps({"at_stop": grown, "after": resident() - base, "warnings": [str(w.message) for w in caught]}))
"""


@pytest.mark.skipif(not hasattr(os, "fork") or not sys.platform.startswith("linux"),
                    reason="reads what the process holds as Linux tells it")
@OWN_ALLOCATOR
@pytest.mark.parametrize("threads", ["threads", "no threads"])
@pytest.mark.parametrize("solver", ["LambertProblem", "plan_lambert"])
def test_storage_after_a_stop_is_given_back_before_a_fork_can_copy_it(solver, threads):
    """What a stopped solve made (hundreds of megabytes) is given back on a
    thread of its own, which a fork waits for: the parent holds it no more
    once it is back, a child forked at once holds none of it, and the fork
    finds no other thread (from 3.12 on it would warn of one).  Where no
    thread can start, it is given back in place."""
    limits = None
    if threads == "no threads":
        import resource

        def limits():
            resource.setrlimit(resource.RLIMIT_STACK, (1 << 44, resource.getrlimit(resource.RLIMIT_STACK)[1]))
    child, parent = run_fresh(STOPPED_AND_FORKED, solver, LONGEST, threads, preexec_fn=limits, lines=2)
    assert parent["at_stop"] > 200, parent
    assert child["grown"] < 16 and parent["after"] < 8, (child, parent)
    assert not [w for w in parent["warnings"] if "multi-threaded" in w], parent


# Daemon threads in the middle of huge solves when the main thread ends: the
# interpreter finalizes and the process ends normally, without waiting for
# them.
DAEMONS_AT_EXIT = HUGE + r"""
for _ in range(8):
    threading.Thread(target=solve, args=(int(sys.argv[3]),), daemon=True).start()
time.sleep(0.3)
"""


@pytest.mark.parametrize("solver, tof, revs", [("LambertProblem", LONGEST, 10**9), ("plan_lambert", LONG, 10**6)])
def test_the_process_ends_while_daemon_threads_solve(solver, tof, revs):
    for _ in range(3):
        proc = subprocess.run([sys.executable, "-c", DAEMONS_AT_EXIT, solver, str(tof), str(revs)],
                              capture_output=True, text=True, timeout=60)
        assert proc.returncode == 0, proc.stderr


# Eight daemon threads each looping over solves just long enough to give up
# the lock (601 solutions), under a switch interval of 0.1 ms, while the main
# thread returns: threads that the finalizing interpreter ends wherever the
# solve lets Python code in or takes the lock back, at every point of it.
# With "callback", a collector callback runs Python code in the collections
# that the burns and lists make due.  With "main_thread", threading's
# main_thread() sleeps through finalization, should a solve ask it.
DAEMONS_ENDED = HUGE + r"""
import random
revs = int(sys.argv[3])
if "callback" in sys.argv[4:]:
    gc.callbacks.append(lambda phase, info: sum(range(200)))
if "main_thread" in sys.argv[4:]:
    named = threading.main_thread
    threading.main_thread = lambda: (time.sleep(0.002), named())[1]
sys.setswitchinterval(1e-4)
def loop():
    while True:
        solve(revs)
for _ in range(8):
    threading.Thread(target=loop, daemon=True).start()
time.sleep(random.uniform(0.1, 0.2))
"""


@pytest.mark.skipif(sys.platform == "win32", reason="no interpreter of those versions ends threads that way there")
@pytest.mark.parametrize("solver", ["LambertProblem", "plan_lambert"])
@pytest.mark.parametrize("misuse", ["", "callback", "main_thread"])
def test_threads_ended_at_exit_in_the_middle_of_solves(solver, misuse):
    tof = PERIOD * 400
    for _ in range(8):
        proc = subprocess.run([sys.executable, "-c", DAEMONS_ENDED, solver, str(tof), "300", misuse],
                              capture_output=True, text=True, timeout=60)
        assert proc.returncode == 0, proc.stderr


PENDING_SIGNAL = HUGE + r"""
# A timer signal every millisecond, whatever holds the interpreter; its
# handler raises KeyboardInterrupt as Ctrl-C's does, once the objects made
# since the start reach `at`, and notes how many there were.
at, seen = float(sys.argv[3]), []
def handler(signum, frame):
    alive = sys.getallocatedblocks() - before
    if alive >= at:
        signal.setitimer(signal.ITIMER_REAL, 0)
        seen.append(alive)
        raise KeyboardInterrupt
outcome(3)
before = blocks()
signal.signal(signal.SIGALRM, handler)
signal.setitimer(signal.ITIMER_REAL, 0.001, 0.001)
result = outcome(500000)
signal.setitimer(signal.ITIMER_REAL, 0)
print(json.dumps({"outcome": result, "during": seen, "blocks": blocks() - before}))
"""


@pytest.mark.skipif(not hasattr(signal, "setitimer"), reason="no interval timer")
@OWN_ALLOCATOR
@pytest.mark.parametrize("solver, stage", [("LambertProblem", 0.3), ("LambertProblem", 1.3), ("plan_lambert", 0.3),
                                           ("plan_lambert", 1.3), ("plan_lambert", 2.3)],
                         ids=["v1_list", "v2_list", "plan's v1_list", "plan's v2_list", "burns"])
def test_a_pending_signal_stops_the_lists_and_the_burns(solver, stage):
    """A million solutions: a signal pending while the first list is built
    (0.3 million new objects), the second (1.3 million) or the burns (2.3
    million) stops the call there with KeyboardInterrupt, and nothing it made
    is left."""
    n = 10**6 + 1
    got = run_fresh(PENDING_SIGNAL, solver, LONG, stage * n)
    assert got["outcome"] == "KeyboardInterrupt"
    [during] = got["during"]
    assert stage * n <= during < (stage + 0.7) * n
    assert abs(got["blocks"]) < 100


OUT_OF_MEMORY = HUGE + r"""
import resource
revs, room = int(sys.argv[3]), int(sys.argv[4]) << 20
def mapped():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[0]) * os.sysconf("SC_PAGE_SIZE")
outcome(3)
before, space = blocks(), mapped()
soft, hard = resource.getrlimit(resource.RLIMIT_AS)
resource.setrlimit(resource.RLIMIT_AS, (space + room, hard))
result = outcome(revs)
resource.setrlimit(resource.RLIMIT_AS, (soft, hard))
given_back = time.monotonic() + 2  # a solve's storage may be given back on a thread of its own
while mapped() - space >= 32 << 20 and time.monotonic() < given_back:
    time.sleep(0.01)
print(json.dumps({"outcome": result, "blocks": blocks() - before, "grown": (mapped() - space) >> 20,
                  "after": outcome(3)}))
"""


@pytest.mark.skipif(not sys.platform.startswith("linux") or "asan" in os.environ.get("LD_PRELOAD", ""),
                    reason="limits the address space as Linux does, which a sanitizer's shadow memory fills")
@OWN_ALLOCATOR
@pytest.mark.parametrize("solver", ["LambertProblem", "plan_lambert"])
@pytest.mark.parametrize("revs, room", [(10**9, 64), (10**6, 200)], ids=["in the solve", "in the lists"])
def test_memory_running_out_raises_and_frees_what_it_made(solver, revs, room):
    """With room for 64 MB more, 10**9 revolutions run out of memory while
    solving; with 200 MB, a million revolutions fit but their Vector3s do not."""
    got = run_fresh(OUT_OF_MEMORY, solver, LONG, revs, room)
    assert got["outcome"] == "MemoryError"
    assert abs(got["blocks"]) < 100 and got["grown"] < 32
    assert got["after"] == "7 solutions"


# ---------------------------------------------------------------- arguments


class Truthy:
    def __init__(self, value):
        self.value = value

    def __bool__(self):
        if self.value is None:
            raise KeyError("no truth")
        return self.value


@pytest.mark.parametrize(
    "args, kwargs, error, message",
    [
        ((), {}, TypeError, r"__init__\(\) takes exactly 6 positional arguments \(0 given\)"),
        ((X, Y, 1.0, MU, True), {}, TypeError, r"__init__\(\) takes exactly 6 positional arguments \(5 given\)"),
        ((X, Y, 1.0, MU, True, 0, 0), {}, TypeError, r"takes exactly 6 positional arguments \(7 given\)"),
        ((X, Y, 1.0, MU, True, 0), {"revs": 0}, TypeError, r"__init__\(\) got an unexpected keyword argument 'revs'"),
        ((X, Y, 1.0, MU, True, 0), {"r1": X}, TypeError, "multiple values for keyword argument 'r1'"),
        ((None, Y, 1.0, MU, True, 0), {}, TypeError, "Argument 'r1' must not be None"),
        ((X, None, 1.0, MU, True, 0), {}, TypeError, "Argument 'r2' must not be None"),
        ((X, (0, 1, 0), 1.0, MU, True, 0), {}, TypeError,
         r"Argument 'r2' has incorrect type \(expected geomkit.vector3.Vector3, got tuple\)"),
        ((X, Y, "1", MU, True, 0), {}, TypeError, "must be real number"),
        ((X, Y, 1.0, None, True, 0), {}, TypeError, "must be real number"),
        ((X, Y, 1.0, MU, True, "3"), {}, TypeError, "an integer is required"),
        ((X, Y, 1.0, MU, True, 2**31), {}, OverflowError, "too large"),
        ((X, Y, 1.0, MU, Truthy(None), 0), {}, KeyError, "no truth"),
        # numbers are converted before the vectors are checked
        ((None, None, "1", MU, True, 0), {}, TypeError, "must be real number"),
        ((None, None, 1.0, MU, True, "x"), {}, TypeError, "an integer is required"),
    ],
)
def test_argument_errors(args, kwargs, error, message):
    with pytest.raises(error, match=message):
        LambertProblem(*args, **kwargs)


def test_argument_conversions():
    tof = PERIOD / 4 + 2 * PERIOD

    class Seconds:
        def __float__(self):
            return tof

    by_name = LambertProblem(r1=X, r2=Y, tof=Seconds(), mu=int(MU), prograde=1, max_revs=1.9)
    assert len(by_name.v1_list) == 3  # 1.9 revolutions truncated to 1
    assert angular_momentum_z(X, by_name.v1_list[0]) > 0
    assert angular_momentum_z(X, LambertProblem(X, Y, tof, MU, Truthy(False), 0).v1_list[0]) < 0

    class Point(Vector3):
        pass

    p = LambertProblem(Point(R, 0, 0), Point(0, R, 0), PERIOD / 4, MU, [], 0)  # [] is false: retrograde
    assert angular_momentum_z(X, p.v1_list[0]) < 0


def test_lists_are_read_only_and_fresh():
    p = LambertProblem(X, Y, PERIOD / 4, MU, True, 0)
    assert p.v1_list is p.v1_list and type(p.v1_list) is list
    with pytest.raises(AttributeError):
        p.v1_list = []
    with pytest.raises(AttributeError):
        del p.v2_list
    q = LambertProblem(X, Y, PERIOD / 4, MU, True, 0)
    assert q.v1_list[0] is not p.v1_list[0]


def test_table_and_field_order():
    """The C fields that compiled callers read: v1_list and v2_list after
    the method-table pointer and the two positions."""
    size = object.__basicsize__
    word = ctypes.sizeof(ctypes.c_void_p)
    assert "__kv_vtable__" in LambertProblem.__dict__
    r1, r2 = Vector3(R, 0, 0), Vector3(0, R, 0)
    p = LambertProblem(r1, r2, PERIOD / 4, MU, True, 0)
    field = lambda k: ctypes.c_void_p.from_address(id(p) + size + k * word).value
    assert [field(k) for k in (1, 2, 3, 4)] == [id(r1), id(r2), id(p.v1_list), id(p.v2_list)]
    count = _slot(LambertProblem, 0, ctypes.c_ssize_t)
    assert count(p) == 1
    lambert_pykep._force_next(range(4), None)
    assert count(LambertProblem(X, Y, 1.0, MU, True, 0)) == 4
    lambert_pykep._force_next(None, None)
    with pytest.raises(TypeError):
        count(LambertProblem(X, Y, 1.0, MU, True, 0))


def test_cycle_through_a_held_list_is_collected():
    class Marker:
        pass

    marker = Marker()
    held = [marker]
    lambert_pykep._force_next(held, held)
    p = LambertProblem(X, Y, 1.0, MU, True, 0)
    held.append(p)
    w = weakref.ref(marker)
    del p, held, marker
    gc.collect()
    assert w() is None


# ---------------------------------------------------------------- C functions

WORD = ctypes.sizeof(ctypes.c_void_p)
_capsule_pointer = ctypes.PYFUNCTYPE(ctypes.c_void_p, ctypes.py_object, ctypes.c_char_p)(
    ("PyCapsule_GetPointer", ctypes.pythonapi)
)
_capsule_name = ctypes.PYFUNCTYPE(ctypes.c_char_p, ctypes.py_object)(("PyCapsule_GetName", ctypes.pythonapi))


def _slot(cls, k, restype, *argtypes):
    table = _capsule_pointer(cls.__dict__["__kv_vtable__"], b"korvane.vtable")
    address = ctypes.c_void_p.from_address(table + WORD * k).value
    return ctypes.PYFUNCTYPE(restype, ctypes.py_object, *argtypes)(address)


OMFES_SIG = b"PyObject *(Vector3Object *, Vector3Object *, double, int)"
U_SIG = b"PyObject *(Vector3Object *, Vector3Object *, double, int, int)"
SIGNATURES = {"lambert_omfes": OMFES_SIG, "lambert_u": U_SIG, "lambert_battin": U_SIG}


def c_function(name):
    capsule = lambert.__kv_capi__[name]
    sig = _capsule_name(capsule)
    extra = (ctypes.c_int,) if sig == U_SIG else ()
    proto = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.py_object, ctypes.py_object, ctypes.c_double,
                              ctypes.c_int, *extra)
    return proto(_capsule_pointer(capsule, sig))


def call(name, r1, r2, tof, prograde):
    args = (r1, r2, tof, prograde) + ((0,) if name != "lambert_omfes" else ())
    return c_function(name)(*args)


def test_published_signatures():
    assert {n: _capsule_name(c) for n, c in lambert.__kv_capi__.items()} == SIGNATURES


@pytest.mark.parametrize("name", sorted(SIGNATURES))
@pytest.mark.parametrize("prograde", [1, 0])
def test_c_functions_give_the_zero_revolution_solution(name, prograde):
    r2 = Vector3(-3000, -9000, 2000)
    got = call(name, X, r2, 3600.0, prograde)
    assert type(got) is tuple and len(got) == 2 and all(type(v) is Vector3 for v in got)
    p = LambertProblem(X, r2, 3600.0, MU, bool(prograde), 0)
    assert xyz(got[0]) == xyz(p.v1_list[0]) and xyz(got[1]) == xyz(p.v2_list[0])
    assert_carries(X, r2, 3600.0, *got)


@pytest.mark.parametrize("name", sorted(SIGNATURES))
@pytest.mark.parametrize(
    "args, error, message",
    [
        ((X, Y, -1.0, 1), ValueError, "time of flight"),
        ((X, Vector3(-R, 0, 0), 100.0, 1), ValueError, "180 degrees"),
        ((None, Y, 100.0, 1), TypeError, "Argument 'r1' must not be None"),
        ((X, None, 100.0, 1), TypeError, "Argument 'r2' must not be None"),
        ((X, [0, 1, 0], 100.0, 1), TypeError, "Argument 'r2' has incorrect type"),
    ],
)
def test_c_function_failures(name, args, error, message):
    with pytest.raises(error, match=message):
        call(name, *args)


# ---------------------------------------------------------------- hooks


def test_nothing_is_recorded_until_asked():
    lambert_pykep._stop_recording()
    lambert._stop_recording()
    LambertProblem(X, Y, PERIOD / 4, MU, True, 0)
    call("lambert_omfes", X, Y, 100.0, 1)
    assert lambert_pykep._recorded_calls() == [] and lambert._recorded_calls() == []


def test_solver_calls_are_recorded_as_received(recording):
    class Seconds(float):
        pass

    seconds = Seconds(1000.0)
    LambertProblem(X, Y, seconds, MU, True, 2.5)
    with pytest.raises(ValueError):
        LambertProblem(X, Y, -1.0, MU, False, 0)
    with pytest.raises(TypeError):
        LambertProblem(None, Y, 1.0, MU, None, 0)
    with pytest.raises(TypeError):
        LambertProblem(X, Y)  # not six arguments: nothing to record
    LambertProblem(r2=Y, max_revs=0, r1=X, tof=1000.0, mu=MU, prograde=0)
    calls = lambert_pykep._recorded_calls()
    assert calls == [
        (X, Y, 1000.0, MU, True, 2.5),
        (X, Y, -1.0, MU, False, 0),
        (None, Y, 1.0, MU, None, 0),
        (X, Y, 1000.0, MU, 0, 0),  # keywords in parameter order
    ]
    assert calls[0][2] is seconds and calls[0][0] is X and type(calls[0][5]) is float
    assert lambert_pykep._recorded_calls() is not lambert_pykep._recorded_calls()
    lambert_pykep._reset_recording()
    assert lambert_pykep._recorded_calls() == []


def test_c_function_calls_are_recorded(recording):
    call("lambert_omfes", X, Y, 100.0, 1)
    with pytest.raises(ValueError):
        call("lambert_omfes", X, Y, -5.0, 0)
    call("lambert_u", X, Y, 200.0, 0)
    assert lambert._recorded_calls() == [(X, Y, 100.0, 1), (X, Y, -5.0, 0), (X, Y, 200.0, 0, 0)]
    assert lambert_pykep._recorded_calls() == []


def test_forced_lists_replace_one_solve(recording):
    first, second = object(), "anything"
    lambert_pykep._force_next(first, second)
    # a refused argument leaves the forced lists waiting
    with pytest.raises(TypeError):
        LambertProblem(None, Y, 1.0, MU, True, 0)
    forced = LambertProblem(X, Y, -1.0, MU, True, 0)  # would not solve
    assert forced.v1_list is first and forced.v2_list is second
    assert len(LambertProblem(X, Y, PERIOD / 4, MU, True, 0).v1_list) == 1
    assert len(lambert_pykep._recorded_calls()) == 3


def test_forced_omfes_result_replaces_one_solve(recording):
    forced = [Vector3(), Vector3(), Vector3()]
    lambert._force_next_omfes(forced)
    assert call("lambert_omfes", X, Y, -1.0, 1) is forced
    assert type(call("lambert_omfes", X, Y, 100.0, 1)) is tuple
    lambert._force_next_omfes(None)
    assert call("lambert_omfes", X, Y, 100.0, 1) is None
    # lambert_u solves regardless
    lambert._force_next_omfes(forced)
    assert type(call("lambert_u", X, Y, 100.0, 1)) is tuple
    assert call("lambert_omfes", X, Y, 100.0, 1) is forced
    assert len(lambert._recorded_calls()) == 5


@pytest.mark.parametrize(
    "call_hook, message",
    [
        (lambda: lambert_pykep._force_next(1), r"_force_next\(\) takes exactly 2 positional arguments \(1 given\)"),
        (lambda: lambert._force_next_omfes(), r"_force_next_omfes\(\) takes exactly one argument \(0 given\)"),
        (lambda: lambert._recorded_calls(1), r"_recorded_calls\(\) takes no arguments \(1 given\)"),
        (lambda: lambert_pykep._reset_recording(x=1), r"_reset_recording\(\) takes no keyword arguments"),
    ],
)
def test_hook_argument_errors(call_hook, message):
    with pytest.raises(TypeError, match=message):
        call_hook()
