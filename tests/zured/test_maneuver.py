"""Maneuver planning: the planners' arguments, their burns over real Lambert
solutions and over solver outputs forced through the solvers' hooks, what
they hand the solvers, the two record classes, the published C entries and
the module's load."""

import copy
import ctypes
import gc
import math
import os
import pickle
import re
import sys
import traceback
import weakref

import pytest

from fresh import run_fresh
from geomkit.vector3 import Vector3
from korvane.data.elements.frame_state import ECI_J2K, ECR, EFG, ECI_Date, _ZuredState
from korvane.zured import lambert, lambert_pykep, maneuver
from korvane.zured.lambert_pykep import LambertProblem
from korvane.zured.maneuver import LambertMultiRevResult, SatBurn, plan_lambert, plan_lambert_omfes, plan_lambert_pykep

MU = 398600.4418
R = 7000.0
PERIOD = 2 * math.pi * math.sqrt(R**3 / MU)
VC = math.sqrt(MU / R)
DAY = 86400.0
FRAME = "korvane.data.elements.frame_state."
VECTOR_NAME = "geomkit.vector3.Vector3"
PLANNERS = [plan_lambert_omfes, plan_lambert_pykep]
HEADER = os.path.join(os.path.dirname(__file__), "..", "..", "src", "korvane", "zured", "maneuver.hpp")


def xyz(v):
    return [v.x, v.y, v.z]


def vec(values):
    return Vector3(*values)


def diff(a, b):
    return [p - q for p, q in zip(xyz(a), xyz(b))]


def propagate(r, v, t):
    """Position and velocity after t seconds of two-body motion (RK4)."""
    def accel(p):
        k = -MU / math.sqrt(sum(c * c for c in p)) ** 3
        return [k * c for c in p]

    steps = max(1000, int(t / 2))
    h = t / steps
    r, v = list(r), list(v)
    for _ in range(steps):
        k1r, k1v = v, accel(r)
        k2r, k2v = [a + h / 2 * b for a, b in zip(v, k1v)], accel([a + h / 2 * b for a, b in zip(r, k1r)])
        k3r, k3v = [a + h / 2 * b for a, b in zip(v, k2v)], accel([a + h / 2 * b for a, b in zip(r, k2r)])
        k4r, k4v = [a + h * b for a, b in zip(v, k3v)], accel([a + h * b for a, b in zip(r, k3r)])
        r = [a + h / 6 * (b + 2 * c + 2 * d + e) for a, b, c, d, e in zip(r, k1r, k2r, k3r, k4r)]
        v = [a + h / 6 * (b + 2 * c + 2 * d + e) for a, b, c, d, e in zip(v, k1v, k2v, k3v, k4v)]
    return r, v


def circular():
    """Departure and arrival of a quarter of a circular orbit: position, velocity."""
    return Vector3(R, 0, 0), Vector3(0, VC, 0), Vector3(0, R, 0), Vector3(-VC, 0, 0)


def states(days=27000.25):
    """ECI_Date records at the ends of a quarter of a circular orbit."""
    r1, v1, r2, v2 = circular()
    return ECI_Date(days, r1, v1), ECI_Date(days + PERIOD / 4 / DAY, r2, v2)


def burn_lines(*burns):
    return "".join("Burn%d: %r %r %r %r\n" % (k + 1, *xyz(b.delta_v), b.delta_v.magnitude())
                   for k, b in enumerate(burns))


def forced(v1_list, v2_list):
    lambert_pykep._force_next(v1_list, v2_list)


def formatted(excinfo):
    return "".join(traceback.format_exception(excinfo.type, excinfo.value, excinfo.tb))


# ---------------------------------------------------------------- the module


def test_public_names_and_module_start():
    public = {n for n in dir(maneuver) if not n.startswith("_")}
    assert public == {"SatBurn", "LambertMultiRevResult", "plan_lambert", "plan_lambert_omfes", "plan_lambert_pykep"}
    assert maneuver.__test__ == {}
    assert sorted(maneuver.__kv_capi__) == ["plan_lambert", "plan_lambert_omfes", "plan_lambert_pykep"]
    for f in (plan_lambert, maneuver.plan_lambert_omfes, maneuver.plan_lambert_pykep):
        assert f.__doc__ is None
    for cls in (SatBurn, LambertMultiRevResult):
        assert cls.__doc__ is None and cls.__module__ == "korvane.zured.maneuver"
        assert "__kv_vtable__" not in cls.__dict__


# ---------------------------------------------------------------- arguments


class Truth:
    def __bool__(self):
        raise KeyError("no truth")


class Seconds:
    def __float__(self):
        return 60.0


V = Vector3(1, 2, 3)
GOOD = (Vector3(R, 0, 0), Vector3(0, VC, 0), 0.0, Vector3(0, R, 0), Vector3(-VC, 0, 0), PERIOD / 4)


def replaced(k, value, args=GOOD):
    return args[:k] + (value,) + args[k + 1:]


PLAN_LAMBERT_ERRORS = [
    # positional counts and keywords
    (GOOD[:5], {}, TypeError, r"^plan_lambert\(\) takes at least 6 positional arguments \(5 given\)$"),
    ((), {}, TypeError, r"^plan_lambert\(\) takes at least 6 positional arguments \(0 given\)$"),
    (GOOD + (True, 10, 1), {}, TypeError, r"^plan_lambert\(\) takes at most 8 positional arguments \(9 given\)$"),
    (GOOD[:4], {"deltat_sec": 1.0}, TypeError, r"takes at least 6 positional arguments \(4 given\)"),
    (GOOD, {"revs": 1}, TypeError, r"^plan_lambert\(\) got an unexpected keyword argument 'revs'$"),
    (GOOD, {"time_sec": 1.0}, TypeError, r"^plan_lambert\(\) got multiple values for keyword argument 'time_sec'$"),
    # None and other classes, per vector
    (replaced(0, None), {}, TypeError, r"^Argument 'r_initial' must not be None$"),
    (replaced(1, None), {}, TypeError, r"^Argument 'v_initial' must not be None$"),
    (replaced(3, None), {}, TypeError, r"^Argument 'r_final' must not be None$"),
    (replaced(4, None), {}, TypeError, r"^Argument 'v_final' must not be None$"),
    (replaced(0, (R, 0, 0)), {}, TypeError,
     r"^Argument 'r_initial' has incorrect type \(expected geomkit.vector3.Vector3, got tuple\)$"),
    (replaced(4, 1.0), {}, TypeError,
     r"^Argument 'v_final' has incorrect type \(expected geomkit.vector3.Vector3, got float\)$"),
    # numbers
    (replaced(2, "0"), {}, TypeError, "must be real number, not str"),
    (replaced(5, None), {}, TypeError, "must be real number, not NoneType"),
    (GOOD + (True, "3"), {}, TypeError, r"^an integer is required$"),
    (GOOD + (True, 2**31), {}, OverflowError, "too large"),
    (GOOD + (True, -(2**31) - 1), {}, OverflowError, "too large"),
    (GOOD + (Truth(),), {}, KeyError, "no truth"),
    # numbers are converted before the vectors are looked at
    (replaced(5, "x", (None, None, 0.0, None, 1, 1.0)), {}, TypeError, "must be real number"),
    # (up to 3.9 a complex has an integer conversion of its own, which refuses)
    ((None, None, 0.0, None, 1, 1.0, True, 1.5j), {}, TypeError,
     r"^(an integer is required|can't convert complex to int)$"),
    ((None, None, 0.0, None, 1, 1.0, Truth()), {}, KeyError, "no truth"),
    # the first vector refused is reported
    ((1, None, 0.0, 2, 3, 1.0), {}, TypeError, "Argument 'r_initial' has incorrect type"),
    ((V, None, 0.0, 2, 3, 1.0), {}, TypeError, "Argument 'v_initial' must not be None"),
    ((V, V, 0.0, 2, None, 1.0), {}, TypeError, "Argument 'r_final' has incorrect type"),
]

CONSTRUCTOR_ERRORS = [
    (SatBurn, (1.0, V, 3), {}, TypeError, r"^__init__\(\) takes at most 2 positional arguments \(3 given\)$"),
    (SatBurn, (), {"speed": V}, TypeError, r"^__init__\(\) got an unexpected keyword argument 'speed'$"),
    (SatBurn, (1.0,), {"time": 2.0}, TypeError, "got multiple values for keyword argument 'time'"),
    (SatBurn, ("1",), {}, TypeError, "must be real number, not str"),
    (SatBurn, (None,), {}, TypeError, "must be real number, not NoneType"),
    (SatBurn, (1.0, (0, 0, 0)), {}, TypeError,
     r"^Argument 'delta_v' has incorrect type \(expected geomkit.vector3.Vector3, got tuple\)$"),
    (SatBurn, ("x", 3), {}, TypeError, "must be real number"),  # the time before the vector
]


@pytest.mark.parametrize("args, kwargs, error, message", PLAN_LAMBERT_ERRORS)
def test_plan_lambert_argument_errors(recording, args, kwargs, error, message):
    with pytest.raises(error, match=message) as e:
        plan_lambert(*args, **kwargs)
    assert "korvane.zured.maneuver.plan_lambert" in formatted(e)
    assert lambert_pykep._recorded_calls() == []  # refused before the solver


@pytest.mark.parametrize("cls, args, kwargs, error, message", CONSTRUCTOR_ERRORS)
def test_constructor_argument_errors(cls, args, kwargs, error, message):
    with pytest.raises(error, match=message):
        cls(*args, **kwargs)


def test_plan_lambert_by_keyword_and_number_conversions(recording):
    r1, v1, r2, v2 = circular()
    by_name = plan_lambert(v_final=v2, r_final=r2, deltat_sec=PERIOD / 4, time_sec=Seconds(), v_initial=v1,
                           r_initial=r1, max_revs=1.9, is_prograde=[1])
    assert by_name.burns[0][0].time == 60.0
    assert by_name.burns[0][1].time == 60.0 + PERIOD / 4
    plan_lambert(r1, v1, 7, r2, v2, int(PERIOD), 0, -0.5)
    calls = lambert_pykep._recorded_calls()
    assert calls[0][4:] == (True, 1) and type(calls[0][5]) is int
    assert calls[1][2:] == (float(int(PERIOD)), MU, False, 0) and type(calls[1][2]) is float


# ---------------------------------------------------------------- real solutions


def test_quarter_circular_orbit_needs_no_burns():
    r1, v1, r2, v2 = circular()
    result = plan_lambert(r1, v1, 100.0, r2, v2, PERIOD / 4)
    assert type(result) is LambertMultiRevResult and type(result.burns) is list
    [(first, second)] = result.burns
    assert type(first) is SatBurn and type(second) is SatBurn
    assert first.time == 100.0 and second.time == 100.0 + PERIOD / 4
    for burn in (first, second):
        assert type(burn.delta_v) is Vector3
        assert burn.delta_v.magnitude() < 1e-9


@pytest.mark.parametrize(
    "r1, r2, tof, prograde, max_revs",
    [
        ((R, 0, 0), (0, R, 0), PERIOD / 4, True, 10),
        ((R, 0, 0), (0, R, 0), PERIOD / 4, False, 10),
        ((R, 0, 0), (-3000, -9000, 2000), 3000.0, True, 0),
        ((8000, 2000, 1000), (-500, 7500, -3000), 2 * PERIOD, True, 2),
        ((R, 0, 0), (0, -8000, 1000), 3 * PERIOD, False, 10),
    ],
)
def test_burns_of_every_solution(recording, r1, r2, tof, prograde, max_revs):
    r1, r2 = vec(r1), vec(r2)
    v_initial, v_final = Vector3(0.5, 7.0, 0.1), Vector3(-6.0, 1.0, 0.2)
    result = plan_lambert(r1, v_initial, 1000.0, r2, v_final, tof, prograde, max_revs)
    problem = LambertProblem(r1, r2, tof, MU, prograde, max_revs)
    assert len(result.burns) == len(problem.v1_list) == len(problem.v2_list)
    assert len(result.burns) >= (1 if max_revs == 0 else 3) or tof < 2 * PERIOD
    for (first, second), sv1, sv2 in zip(result.burns, problem.v1_list, problem.v2_list):
        assert (first.time, second.time) == (1000.0, 1000.0 + tof)
        assert xyz(first.delta_v) == diff(sv1, v_initial)
        assert xyz(second.delta_v) == diff(v_final, sv2)
        # after the first burn the orbit reaches r2 in the time of flight, where
        # the second burn leaves v_final
        v_after = [a + b for a, b in zip(xyz(v_initial), xyz(first.delta_v))]
        r, v = propagate(xyz(r1), v_after, tof)
        assert math.dist(r, xyz(r2)) < 1e-6 * r2.magnitude()
        assert [a + b for a, b in zip(v, xyz(second.delta_v))] == pytest.approx(xyz(v_final), abs=1e-6)


def test_solver_failure_propagates(recording):
    r1, v1, r2, v2 = circular()
    with pytest.raises(ValueError, match="time of flight") as e:
        plan_lambert(r1, v1, 0.0, r2, v2, -60.0)
    assert "korvane.zured.maneuver.plan_lambert" in formatted(e)
    with pytest.raises(ValueError, match="max_revs"):
        plan_lambert(r1, v1, 0.0, r2, v2, 60.0, True, -1)
    with pytest.raises(ValueError, match="180 degrees"):
        plan_lambert(r1, v1, 0.0, Vector3(-R, 0, 0), v2, 60.0)


NOT_FINITE = r"^positions, velocities and times must be finite$"
SOLVER_NOT_FINITE = r"^positions and the time of flight must be finite$"  # what reaches the solver
NAN, INF = math.nan, math.inf


@pytest.mark.parametrize(
    "k, value",
    [
        (0, Vector3(NAN, 0, 0)),
        (1, Vector3(0, INF, 0)),  # once handed on, to give burns of NaN
        (1, Vector3(0, 0, NAN)),
        (2, INF),  # the start time: once the time of burns at inf
        (2, NAN),
        (3, Vector3(-INF, R, 0)),
        (4, Vector3(NAN, NAN, NAN)),
        (5, INF),
        (5, -INF),
        (5, NAN),
    ],
)
def test_plan_lambert_refuses_non_finite_input_before_solving(recording, k, value):
    for plan in (plan_lambert, lambda *a: entry("plan_lambert")(*a, 0, None)):
        with pytest.raises(ValueError, match=NOT_FINITE) as e:
            plan(*replaced(k, value))
        assert "korvane.zured.maneuver.plan_lambert" in formatted(e)
    assert lambert_pykep._recorded_calls() == []
    # the argument checks still come first
    with pytest.raises(TypeError, match="Argument 'v_final' must not be None"):
        plan_lambert(*replaced(4, None, replaced(k, value)))


@pytest.mark.parametrize("plan", PLANNERS, ids=lambda f: f.__name__)
@pytest.mark.parametrize(
    "start_values, end_values, message",
    [
        ((None, Vector3(R, NAN, 0), None), (None, None, None), SOLVER_NOT_FINITE),  # a position: the solver refuses it
        ((None, None, None), (None, Vector3(INF, R, 0), None), SOLVER_NOT_FINITE),
        ((None, None, None), (INF, None, None), SOLVER_NOT_FINITE),  # the time of flight
        ((None, None, Vector3(0, NAN, 0)), (None, None, None), NOT_FINITE),  # a velocity, read after solving
        ((None, None, None), (None, None, Vector3(-INF, 0, 0)), NOT_FINITE),
    ],
)
def test_frame_planners_refuse_non_finite_states(recording, capfd, plan, start_values, end_values, message):
    def state(base, values):
        return ECI_Date(*(b if v is None else v for b, v in zip((base.time, base.pos, base.vel), values)))

    start, end = states()
    with pytest.raises(ValueError, match=message) as e:
        plan(state(start, start_values), state(end, end_values))
    assert "korvane.zured.maneuver." + plan.__name__ in formatted(e)
    assert "Burn" not in capfd.readouterr().out


# ---------------------------------------------------------------- what the solver receives


@pytest.mark.parametrize(
    "extra, kwargs, prograde, revs",
    [
        ((), {}, True, 10),
        ((None,), {}, False, 10),
        ((0,), {}, False, 10),
        ((), {"is_prograde": 0}, False, 10),
        ((), {"is_prograde": "yes"}, True, 10),
        ((True, 3), {}, True, 3),
        ((), {"max_revs": 2.9}, True, 2),
    ],
)
def test_what_the_solver_receives(recording, extra, kwargs, prograde, revs):
    r1, v1, r2, v2 = circular()
    plan_lambert(r1, v1, 5000.0, r2, v2, PERIOD / 4, *extra, **kwargs)
    [call] = lambert_pykep._recorded_calls()
    assert call == (r1, r2, PERIOD / 4, MU, prograde, revs)
    assert call[0] is r1 and call[1] is r2  # the departure and arrival positions themselves
    assert call[4] is prograde and type(call[5]) is int and type(call[2]) is float
    assert lambert._recorded_calls() == []


def test_negative_time_of_flight_is_handed_on(recording):
    r1, v1, r2, v2 = circular()
    with pytest.raises(ValueError, match="time of flight"):
        plan_lambert(r1, v1, 0.0, r2, v2, -1.5)
    assert lambert_pykep._recorded_calls() == [(r1, r2, -1.5, MU, True, 10)]


# ---------------------------------------------------------------- forced solver outputs


def test_no_solution_gives_no_burns(recording, capfd):
    forced([], [1])
    result = plan_lambert(*GOOD)
    assert result.burns == []
    assert capfd.readouterr() == ("", "")


def test_k_solutions_in_order():
    v1s = [Vector3(k, 2 * k, 3 * k) for k in range(1, 5)]
    v2s = [Vector3(-k, 0.5, k) for k in range(1, 5)] + [None]  # entries beyond are never read
    v_initial, v_final = Vector3(0.25, 0.5, 1.0), Vector3(10, 20, 30)
    forced(v1s, v2s)
    result = plan_lambert(GOOD[0], v_initial, 2.5, GOOD[3], v_final, 100.0)
    assert len(result.burns) == 4
    for k, pair in enumerate(result.burns):
        assert type(pair) is tuple and len(pair) == 2
        first, second = pair
        assert (first.time, second.time) == (2.5, 102.5)
        assert xyz(first.delta_v) == diff(v1s[k], v_initial)
        assert xyz(second.delta_v) == diff(v_final, v2s[k])
        assert first.delta_v is not v1s[k] and second.delta_v is not v_final
    # nothing given is changed
    assert xyz(v_initial) == [0.25, 0.5, 1.0] and xyz(v1s[0]) == [1, 2, 3]


class Solutions:
    """A sequence of solutions that counts how often its length is asked."""

    def __init__(self, items):
        self.items, self.lengths = items, 0

    def __len__(self):
        self.lengths += 1
        return len(self.items)

    def __getitem__(self, i):
        return self.items[i]


def test_any_sequence_is_read_by_length_once_and_index():
    v1s = Solutions([Vector3(1, 0, 0), Vector3(0, 1, 0)])
    forced(v1s, (Vector3(), Vector3(0, 0, 1)))
    result = plan_lambert(*GOOD)
    assert v1s.lengths == 1
    assert [xyz(second.delta_v) for _, second in result.burns] == [xyz(GOOD[4]), diff(GOOD[4], Vector3(0, 0, 1))]


@pytest.mark.parametrize(
    "v1_list, v2_list, error, message",
    [
        ([V, V], [V], IndexError, r"^list index out of range$"),
        ([V], [], IndexError, r"^list index out of range$"),
        ([V, V], (V,), IndexError, r"^tuple index out of range$"),
        ([None], [V], TypeError, r"^Cannot convert NoneType to geomkit.vector3.Vector3$"),
        ([V], [None], TypeError, r"^Cannot convert NoneType to geomkit.vector3.Vector3$"),
        ([V, (1, 2, 3)], [V, V], TypeError, r"^Cannot convert tuple to geomkit.vector3.Vector3$"),
        ([V], ["v"], TypeError, r"^Cannot convert str to geomkit.vector3.Vector3$"),
        ([None], [], TypeError, "Cannot convert NoneType"),  # V1 is tested before V2 is taken
        (range(2), [V, V], TypeError, r"^Cannot convert int to geomkit.vector3.Vector3$"),
        (None, None, TypeError, r"has no len\(\)"),
        (5, [V], TypeError, r"has no len\(\)"),
        ({0: V, 2: V}, [V, V], KeyError, "1"),
    ],
)
def test_solver_outputs_refused(v1_list, v2_list, error, message):
    forced(v1_list, v2_list)
    with pytest.raises(error, match=message) as e:
        plan_lambert(*GOOD)
    assert "korvane.zured.maneuver.plan_lambert" in formatted(e)


def test_overridden_subtract_runs():
    class Marked(Vector3):
        def subtract(self, other):
            return self.mark

    v1, v_final = Marked(1, 1, 1), Marked(2, 2, 2)
    v1.mark, v_final.mark = Vector3(7, 7, 7), None
    forced([v1], [Vector3()])
    [(first, second)] = plan_lambert(GOOD[0], GOOD[1], 0.0, GOOD[3], v_final, 1.0).burns
    assert first.delta_v is v1.mark
    assert second.delta_v is None
    v1.mark = "not a vector"
    forced([v1], [Vector3()])
    with pytest.raises(TypeError, match="Cannot convert str to geomkit.vector3.Vector3"):
        plan_lambert(*GOOD)


# ---------------------------------------------------------------- the frame planners

START, END = states()
WRONG_FRAME = "^Argument '%s' has incorrect type \\(expected " + re.escape(FRAME) + "ECI_Date, got %s\\)$"


@pytest.mark.parametrize("plan", PLANNERS, ids=lambda f: f.__name__)
@pytest.mark.parametrize(
    "args, kwargs, error, message",
    [
        ((), {}, TypeError, r"^%s\(\) takes exactly 2 positional arguments \(0 given\)$"),
        ((START,), {}, TypeError, r"^%s\(\) takes exactly 2 positional arguments \(1 given\)$"),
        ((START, END, END), {}, TypeError, r"^%s\(\) takes exactly 2 positional arguments \(3 given\)$"),
        ((START,), {"stop": END}, TypeError, r"^%s\(\) takes exactly 2 positional arguments \(1 given\)$"),
        ((START, END), {"stop": END}, TypeError, r"^%s\(\) got an unexpected keyword argument 'stop'$"),
        ((START, END), {"start": START}, TypeError, r"^%s\(\) got multiple values for keyword argument 'start'$"),
        ((EFG(), END), {}, TypeError, WRONG_FRAME % ("start", re.escape(FRAME + "EFG"))),
        ((START, ECI_J2K()), {}, TypeError, WRONG_FRAME % ("end", re.escape(FRAME + "ECI_J2K"))),
        ((_ZuredState(), END), {}, TypeError, WRONG_FRAME % ("start", re.escape(FRAME + "_ZuredState"))),
        ((START, ECR()), {}, TypeError, WRONG_FRAME % ("end", re.escape(FRAME + "ECR"))),
        ((START, Vector3()), {}, TypeError, WRONG_FRAME % ("end", re.escape(VECTOR_NAME))),
        ((1, ECR()), {}, TypeError, WRONG_FRAME % ("start", "int")),
        ((None, 1), {}, TypeError, WRONG_FRAME % ("end", "int")),  # None passes the check
        # None fails at the first property read: end.time
        ((START, None), {}, AttributeError, r"^'NoneType' object has no attribute 'time'$"),
        ((None, END), {}, AttributeError, r"^'NoneType' object has no attribute 'time'$"),
    ],
)
def test_frame_planner_argument_errors(recording, capfd, plan, args, kwargs, error, message):
    if "%s" in message:
        message = message % plan.__name__
    with pytest.raises(error, match=message) as e:
        plan(*args, **kwargs)
    assert "korvane.zured.maneuver." + plan.__name__ in formatted(e)
    assert capfd.readouterr() == ("", "")  # nothing printed
    assert lambert_pykep._recorded_calls() == [] and lambert._recorded_calls() == []


class Logged(ECI_Date):
    """An ECI_Date that logs which of its properties are read."""

    def __init__(self, name, log, *args):
        super().__init__(*args)
        self.name, self.log = name, log

    def _read(prop):
        def read(self):
            self.log.append(self.name + "." + prop.__name__)
            return prop.__get__(self)
        return property(read)

    time, pos, vel = _read(ECI_Date.time), _read(ECI_Date.pos), _read(ECI_Date.vel)
    del _read


def logged_states(log):
    start, end = states()
    return (Logged("start", log, start.time, start.pos, start.vel),
            Logged("end", log, end.time, end.pos, end.vel))


@pytest.mark.parametrize("plan", PLANNERS, ids=lambda f: f.__name__)
def test_frame_planners_over_a_quarter_circle(recording, capfd, plan):
    log = []
    start, end = logged_states(log)
    first, second = burns = plan(start, end)
    assert type(burns) is tuple and type(first) is SatBurn and type(second) is SatBurn
    # the records' own times, in days
    assert first.time == 27000.25 and second.time == 27000.25 + PERIOD / 4 / DAY
    assert first.delta_v.magnitude() < 1e-9 and second.delta_v.magnitude() < 1e-9
    out = capfd.readouterr().out
    count = "# OF ITERS AVAILABLE: 1\n" if plan is plan_lambert_pykep else ""
    assert out == count + burn_lines(first, second)
    assert log == ["end.time", "start.time", "start.pos", "end.pos", "start.vel", "end.vel", "start.time", "end.time"]
    tof = (end.time - start.time) * DAY
    if plan is plan_lambert_pykep:
        assert lambert_pykep._recorded_calls() == [(start.pos, end.pos, tof, MU, True, 5)]
        assert lambert._recorded_calls() == []
    else:
        assert lambert._recorded_calls() == [(start.pos, end.pos, tof, 1)]
        assert lambert_pykep._recorded_calls() == []


def test_pykep_keeps_the_first_solution_of_several(recording, capfd):
    start, end = states()
    start = ECI_Date(start.time, start.pos, Vector3(1, 2, 3))
    end = ECI_Date(start.time + 4 * PERIOD / DAY, end.pos, Vector3(4, 5, 6))
    first, second = plan_lambert_pykep(start, end)
    problem = LambertProblem(start.pos, end.pos, (end.time - start.time) * DAY, MU, True, 5)
    assert len(problem.v1_list) == 9
    assert xyz(first.delta_v) == diff(problem.v1_list[0], start.vel)
    assert xyz(second.delta_v) == diff(end.vel, problem.v2_list[0])
    assert capfd.readouterr().out == "# OF ITERS AVAILABLE: 9\n" + burn_lines(first, second)


def test_pykep_refuses_a_transfer_whose_direct_arc_is_out_of_reach(recording, capfd):
    """Over 4e12 s the direct arc is beyond what doubles resolve, while arcs of
    5 revolutions are not: the planner's first solution would be one of those,
    so the solve is refused and nothing printed."""
    start, end = states()
    end = ECI_Date(start.time + 4e12 / DAY, end.pos, end.vel)
    with pytest.raises(ValueError, match="^time of flight .* is too long for these positions and mu with max_revs 5:"):
        plan_lambert_pykep(start, end)
    assert capfd.readouterr().out == ""


def test_omfes_burns_of_a_real_transfer(recording, capfd):
    r1, r2 = Vector3(R, 0, 0), Vector3(-3000, -9000, 2000)
    start, end = ECI_Date(100.0, r1, Vector3(0, VC, 0)), ECI_Date(100.0 + 3000.0 / DAY, r2, Vector3(1, -5, 0))
    first, second = plan_lambert_omfes(start, end)
    problem = LambertProblem(r1, r2, (end.time - start.time) * DAY, MU, True, 0)
    assert xyz(first.delta_v) == diff(problem.v1_list[0], start.vel)
    assert xyz(second.delta_v) == diff(end.vel, problem.v2_list[0])
    assert capfd.readouterr().out == burn_lines(first, second)


@pytest.mark.parametrize("plan", PLANNERS, ids=lambda f: f.__name__)
def test_arrival_before_departure_is_handed_on(recording, plan):
    start, end = states()
    with pytest.raises(ValueError, match="time of flight") as e:
        plan(end, start)
    assert "korvane.zured.maneuver." + plan.__name__ in formatted(e)
    calls = lambert_pykep._recorded_calls() + lambert._recorded_calls()
    assert len(calls) == 1 and calls[0][2] == (start.time - end.time) * DAY < 0


def test_pykep_without_solution_prints_the_count_then_fails(recording, capfd):
    forced([], [])
    with pytest.raises(IndexError, match="list index out of range") as e:
        plan_lambert_pykep(*states())
    assert "korvane.zured.maneuver.plan_lambert_pykep" in formatted(e)
    assert capfd.readouterr().out == "# OF ITERS AVAILABLE: 0\n"


class Vector(Vector3):
    """A vector whose subtract gives what it was told to."""

    def subtract(self, other):
        return self.result


def with_result(result):
    v = Vector()
    v.result = result
    return v


@pytest.mark.parametrize("plan", PLANNERS, ids=lambda f: f.__name__)
@pytest.mark.parametrize(
    "start_vel, end_vel, error, message",
    [
        (None, Vector3(), TypeError, r"^Cannot convert NoneType to geomkit.vector3.Vector3$"),
        (Vector3(), None, AttributeError, r"'NoneType' object has no attribute 'subtract'"),
        (Vector3(), with_result(None), TypeError, r"^Cannot convert NoneType to geomkit.vector3.Vector3$"),
        (Vector3(), with_result("v"), TypeError, r"^Cannot convert str to geomkit.vector3.Vector3$"),
    ],
)
def test_frame_velocities_refused(capfd, plan, start_vel, end_vel, error, message):
    start, end = states()
    with pytest.raises(error, match=message) as e:
        plan(ECI_Date(start.time, start.pos, start_vel), ECI_Date(end.time, end.pos, end_vel))
    assert "korvane.zured.maneuver." + plan.__name__ in formatted(e)
    assert "Burn" not in capfd.readouterr().out


def test_overridden_end_velocity_subtract_is_used(capfd):
    start, end = states()
    mark = Vector3(1, 2, 2)
    first, second = plan_lambert_omfes(start, ECI_Date(end.time, end.pos, with_result(mark)))
    assert second.delta_v is mark
    assert capfd.readouterr().out.splitlines()[1] == "Burn2: 1.0 2.0 2.0 3.0"


@pytest.mark.parametrize(
    "start_pos, end_pos, message",
    [
        (None, Vector3(0, R, 0), r"^Cannot convert NoneType to geomkit.vector3.Vector3$"),
        (Vector3(R, 0, 0), None, r"^Cannot convert NoneType to geomkit.vector3.Vector3$"),
        (None, None, r"^Cannot convert NoneType"),
    ],
)
def test_omfes_positions_refused(recording, start_pos, end_pos, message):
    start, end = states()
    with pytest.raises(TypeError, match=message):
        plan_lambert_omfes(ECI_Date(start.time, start_pos, start.vel), ECI_Date(end.time, end_pos, end.vel))
    assert lambert._recorded_calls() == []


def test_pykep_hands_positions_on_untested(recording):
    start, end = states()
    with pytest.raises(TypeError, match=r"^Argument 'r1' must not be None$"):
        plan_lambert_pykep(ECI_Date(start.time, None, start.vel), end)
    assert lambert_pykep._recorded_calls()[0][:2] == (None, end.pos)


@pytest.mark.parametrize(
    "v1_list, v2_list, error, message",
    [
        ([None], [V], TypeError, r"^Cannot convert NoneType to geomkit.vector3.Vector3$"),
        ([V], [1.5], TypeError, r"^Cannot convert float to geomkit.vector3.Vector3$"),
        ([V], [], IndexError, r"^list index out of range$"),
        ((V, V), Solutions([]), IndexError, r"^list index out of range$"),
    ],
)
def test_pykep_solutions_refused(capfd, v1_list, v2_list, error, message):
    forced(v1_list, v2_list)
    with pytest.raises(error, match=message):
        plan_lambert_pykep(*states())
    assert capfd.readouterr().out == "# OF ITERS AVAILABLE: %d\n" % len(v1_list)


def items(*values, fail=None):
    yield from values
    if fail:
        raise fail


@pytest.mark.parametrize(
    "result, error, message",
    [
        ([V, V, V], ValueError, r"^too many values to unpack \(expected 2\)$"),
        ((V, V, V, V), ValueError, r"^too many values to unpack \(expected 2\)$"),
        ((V,), ValueError, r"^need more than 1 value to unpack$"),
        ([], ValueError, r"^need more than 0 values to unpack$"),
        (items(V), ValueError, r"^need more than 1 value to unpack$"),
        (items(), ValueError, r"^need more than 0 values to unpack$"),
        (items(V, V, V), ValueError, r"^too many values to unpack \(expected 2\)$"),
        (iter([V, V, V]), ValueError, r"^too many values to unpack \(expected 2\)$"),
        (items(V, fail=KeyError("broken")), KeyError, "broken"),
        (items(V, V, fail=KeyError("third")), KeyError, "third"),
        (5, TypeError, r"^'int' object is not iterable$"),
        (None, TypeError, r"^'NoneType' object is not iterable$"),
        ((V, None), TypeError, r"^Cannot convert NoneType to geomkit.vector3.Vector3$"),
        ([None, V], TypeError, r"^Cannot convert NoneType to geomkit.vector3.Vector3$"),
        (items(V, "x"), TypeError, r"^Cannot convert str to geomkit.vector3.Vector3$"),
    ],
)
def test_omfes_results_refused(capfd, result, error, message):
    lambert._force_next_omfes(result)
    with pytest.raises(error, match=message) as e:
        plan_lambert_omfes(*states())
    assert "korvane.zured.maneuver.plan_lambert_omfes" in formatted(e)
    assert capfd.readouterr().out == ""


@pytest.mark.parametrize(
    "result",
    [lambda a, b: [a, b], lambda a, b: items(a, b), lambda a, b: {a: 1, b: 2}, lambda a, b: (a, b)],
)
def test_omfes_results_taken(result):
    a, b = Vector3(1, 0, 0), Vector3(0, 1, 0)
    lambert._force_next_omfes(result(a, b))
    start, end = states()
    first, second = plan_lambert_omfes(start, end)
    assert xyz(first.delta_v) == diff(a, start.vel) and xyz(second.delta_v) == diff(end.vel, b)


def test_print_is_looked_up_once():
    script = """
import builtins, json
from korvane.zured.maneuver import plan_lambert_omfes
from korvane.data.elements.frame_state import ECI_Date
from geomkit.vector3 import Vector3
lines = []
builtins.print = lambda *items: lines.append(["first"] + [str(i) for i in items])
start = ECI_Date(0.0, Vector3(7000, 0, 0), Vector3())
end = ECI_Date(0.01, Vector3(0, 7000, 0), Vector3())
plan_lambert_omfes(start, end)
builtins.print = lambda *items: lines.append(["second"])
plan_lambert_omfes(start, end)
del builtins.print
plan_lambert_omfes(start, end)
json.dump([line[0] for line in lines], __import__("sys").stdout)
"""
    assert run_fresh(script) == ["first"] * 6


# ---------------------------------------------------------------- SatBurn


def test_sat_burn_construction():
    v = Vector3(1, 2, 3)
    burn = SatBurn(2, v)
    assert burn.time == 2.0 and type(burn.time) is float
    assert burn.delta_v is v  # the vector itself, not a copy
    v.x = 5.0
    assert burn.delta_v.x == 5.0
    assert SatBurn(delta_v=v, time=Seconds()).time == 60.0
    assert SatBurn(1.0, None).delta_v is None
    assert SatBurn(time=3.5).time == 3.5

    class Point(Vector3):
        pass

    p = Point()
    assert SatBurn(0.0, p).delta_v is p


def test_sat_burn_without_delta_v_has_a_vector_of_its_own():
    a, b, c = SatBurn(), SatBurn(1.0), SatBurn(time=2.0)
    assert a.time == 0.0
    for burn in (a, b, c):
        assert type(burn.delta_v) is Vector3 and xyz(burn.delta_v) == [0, 0, 0]
    assert a.delta_v is not b.delta_v and b.delta_v is not c.delta_v
    a.delta_v.x = 9.0
    assert xyz(b.delta_v) == [0, 0, 0] and xyz(SatBurn().delta_v) == [0, 0, 0]
    assert a.delta_v is a.delta_v


def test_sat_burn_failed_init_leaves_it_as_it_was():
    v = Vector3(1, 2, 3)
    burn = SatBurn(1.0, v)
    for args in (("x", Vector3()), (2.0, 7), (2.0, v, 3)):
        with pytest.raises(TypeError):
            burn.__init__(*args)
        assert burn.time == 1.0 and burn.delta_v is v


@pytest.mark.parametrize("obj, names", [(SatBurn(), ("time", "delta_v")), (LambertMultiRevResult(), ("burns",))])
def test_properties_are_read_only(obj, names):
    for name in names:
        with pytest.raises(AttributeError):
            setattr(obj, name, None)
        with pytest.raises(AttributeError):
            delattr(obj, name)
    with pytest.raises(AttributeError):
        obj.other = 1  # no instance dictionary


@pytest.mark.parametrize("obj", [SatBurn(), LambertMultiRevResult()])
def test_pickling_refused(obj):
    for attempt in (lambda: pickle.dumps(obj), lambda: copy.copy(obj), lambda: copy.deepcopy(obj),
                    lambda: pickle.dumps(obj, protocol=0)):
        with pytest.raises(TypeError, match="no default __reduce__ due to non-trivial __cinit__"):
            attempt()


def test_lambert_multi_rev_result():
    result = LambertMultiRevResult(1, 2, key=3)
    assert result.burns == [] and type(result.burns) is list
    assert result.burns is result.burns  # the list itself
    result.burns.append("x")
    assert result.burns == ["x"]
    assert LambertMultiRevResult().burns == []


def test_subclasses_and_collection():
    class Burn(SatBurn):
        def __init__(self, time, note):
            super().__init__(time)
            self.note = note

    class Result(LambertMultiRevResult):
        def __init__(self, *args):
            super().__init__(*args)

    burn = Burn(4.0, "n")
    assert burn.time == 4.0 and burn.note == "n" and type(burn.delta_v) is Vector3
    result = Result(1, 2)
    assert result.burns == []
    # cycles through the list of burns and through a subclass's dictionary are collected
    result.burns.append(result)
    burn.me = burn
    refs = [weakref.ref(result), weakref.ref(burn)]
    del result, burn
    gc.collect()
    assert [r() for r in refs] == [None, None]


# ---------------------------------------------------------------- C entries

_capsule_pointer = ctypes.PYFUNCTYPE(ctypes.c_void_p, ctypes.py_object, ctypes.c_char_p)(
    ("PyCapsule_GetPointer", ctypes.pythonapi)
)
_capsule_name = ctypes.PYFUNCTYPE(ctypes.c_char_p, ctypes.py_object)(("PyCapsule_GetName", ctypes.pythonapi))


class Optional(ctypes.Structure):
    _fields_ = [("count", ctypes.c_int), ("is_prograde", ctypes.c_int), ("max_revs", ctypes.c_int)]


def header_signatures():
    """The signature texts as the module's header declares them."""
    text = open(HEADER).read()
    found = {}
    for name, value in re.findall(r"constexpr const char \*(k\w+Sig)\s*=\s*([^;]*);", text):
        literals = re.findall(r'"([^"]*)"', value)
        found[name] = "".join(literals) if literals else found[value.strip()]
    return found


def entry(name):
    capsule = maneuver.__kv_capi__[name]
    sig = _capsule_name(capsule)
    o, d = ctypes.py_object, ctypes.c_double
    if name == "plan_lambert":
        proto = ctypes.PYFUNCTYPE(o, o, o, d, o, o, d, ctypes.c_int, ctypes.POINTER(Optional))
    else:
        proto = ctypes.PYFUNCTYPE(o, o, o, ctypes.c_int)
    return proto(_capsule_pointer(capsule, sig))


def test_published_signatures_are_the_headers():
    sigs = header_signatures()
    published = {n: _capsule_name(c).decode() for n, c in maneuver.__kv_capi__.items()}
    assert published == {
        "plan_lambert": sigs["kPlanLambertSig"],
        "plan_lambert_omfes": sigs["kPlanLambertOmfesSig"],
        "plan_lambert_pykep": sigs["kPlanLambertPykepSig"],
    }
    assert published["plan_lambert"].startswith("LambertMultiRevResultObject *(Vector3Object *, Vector3Object *, double")


@pytest.mark.parametrize(
    "optional, prograde, revs",
    [
        (None, True, 10),
        (Optional(0, 0, 0), True, 10),
        (Optional(1, 0, 99), False, 10),
        (Optional(2, 0, 2), False, 2),
        (Optional(2, 5, 0), True, 0),
    ],
)
def test_plan_lambert_entry(recording, optional, prograde, revs):
    r1, v1, r2, v2 = circular()
    tof = PERIOD / 4 + 2 * PERIOD
    got = entry("plan_lambert")(r1, v1, 3.0, r2, v2, tof, 1, ctypes.byref(optional) if optional else None)
    [call] = lambert_pykep._recorded_calls()
    assert call == (r1, r2, tof, MU, prograde, revs) and call[4] is prograde
    want = plan_lambert(r1, v1, 3.0, r2, v2, tof, prograde, revs)
    assert type(got) is LambertMultiRevResult and len(got.burns) == len(want.burns)
    for (a1, a2), (b1, b2) in zip(got.burns, want.burns):
        assert (a1.time, a2.time) == (b1.time, b2.time)
        assert xyz(a1.delta_v) == xyz(b1.delta_v) and xyz(a2.delta_v) == xyz(b2.delta_v)


@pytest.mark.parametrize(
    "k, value, message",
    [
        (0, None, r"^Argument 'r_initial' must not be None$"),
        (1, None, r"^Argument 'v_initial' must not be None$"),
        (3, None, r"^Argument 'r_final' must not be None$"),
        (4, None, r"^Argument 'v_final' must not be None$"),
        (1, [0, 0, 0], r"^Argument 'v_initial' has incorrect type \(expected geomkit.vector3.Vector3, got list\)$"),
        (3, 1, r"^Argument 'r_final' has incorrect type \(expected geomkit.vector3.Vector3, got int\)$"),
    ],
)
def test_plan_lambert_entry_refuses_what_is_not_a_vector(recording, k, value, message):
    args = list(GOOD)
    args[k] = value
    with pytest.raises(TypeError, match=message) as e:
        entry("plan_lambert")(*args, 0, None)
    assert "korvane.zured.maneuver.plan_lambert" in formatted(e)
    assert lambert_pykep._recorded_calls() == []


def test_plan_lambert_entry_failure_names_it():
    forced([V], [])
    with pytest.raises(IndexError) as e:
        entry("plan_lambert")(*GOOD, 0, None)
    assert "korvane.zured.maneuver.plan_lambert" in formatted(e)


@pytest.mark.parametrize("plan", PLANNERS, ids=lambda f: f.__name__)
def test_frame_entries(recording, capfd, plan):
    start, end = states()
    got = entry(plan.__name__)(start, end, 1)
    printed = capfd.readouterr().out
    want = plan(end=end, start=start)
    assert capfd.readouterr().out == printed
    assert type(got) is tuple and [type(b) for b in got] == [SatBurn, SatBurn]
    assert [(b.time, xyz(b.delta_v)) for b in got] == [(b.time, xyz(b.delta_v)) for b in want]
    calls = lambert_pykep._recorded_calls() + lambert._recorded_calls()
    assert len(calls) == 2 and calls[0] == calls[1]


@pytest.mark.parametrize("plan", PLANNERS, ids=lambda f: f.__name__)
@pytest.mark.parametrize(
    "args, error, message",
    [
        ((EFG(), END), TypeError, WRONG_FRAME % ("start", re.escape(FRAME + "EFG"))),
        ((START, 7), TypeError, WRONG_FRAME % ("end", "int")),
        ((None, END), AttributeError, r"^'NoneType' object has no attribute 'time'$"),
    ],
)
def test_frame_entries_check_their_records(capfd, plan, args, error, message):
    with pytest.raises(error, match=message) as e:
        entry(plan.__name__)(*args, 0)
    assert "korvane.zured.maneuver." + plan.__name__ in formatted(e)
    assert capfd.readouterr().out == ""


# ---------------------------------------------------------------- module load

IMPORT_WITH = """
import ctypes, json, sys, traceback
{prepare}
try:
    import korvane.zured.maneuver
    outcome = "loaded"
except Exception as e:
    outcome = [type(e).__name__, str(e), "init korvane.zured.maneuver" in traceback.format_exc()]
print(json.dumps(outcome))
"""

CAPSULE = """
new = ctypes.pythonapi.PyCapsule_New
new.restype, new.argtypes = ctypes.py_object, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p]
get = ctypes.pythonapi.PyCapsule_GetPointer
get.restype, get.argtypes = ctypes.c_void_p, [ctypes.py_object, ctypes.c_char_p]
OMFES = b"PyObject *(Vector3Object *, Vector3Object *, double, int)"
"""


@pytest.mark.parametrize(
    "prepare, outcome",
    [
        ("", "loaded"),
        ("from korvane.zured import lambert\ndel lambert.__kv_capi__['lambert_battin']",
         ["ImportError", "korvane.zured.lambert does not export expected C function lambert_battin", True]),
        ("from korvane.zured import lambert\n" + CAPSULE + "c = lambert.__kv_capi__['lambert_omfes']\n"
         "lambert.__kv_capi__['lambert_omfes'] = new(get(c, OMFES), b'PyObject *(Vector3Object *, double)', None)",
         ["TypeError", "C function korvane.zured.lambert.lambert_omfes has wrong signature "
          "(expected PyObject *(Vector3Object *, Vector3Object *, double, int), "
          "got PyObject *(Vector3Object *, double))", True]),
        ("import geomkit.matrix4f\ngeomkit.matrix4f.Matrix4f = 3",
         ["TypeError", "geomkit.matrix4f.Matrix4f is not a type object", True]),
        ("import geomkit.vector2\nclass Vector2: pass\ngeomkit.vector2.Vector2 = Vector2",
         ["ValueError", "geomkit.vector2.Vector2 size changed, may indicate binary incompatibility. "
          "Expected 40 from C header, got %d from PyObject" % type("V", (), {}).__basicsize__, True]),
        ("import geomkit.vector3\ngeomkit.vector3.Vector3 = type('Vector3', (geomkit.vector3.Vector3,), {'__slots__': ()})",
         ["AttributeError", "Vector3 has no published method table", True]),
        ("from korvane.data.elements import frame_state as f\nf.EFG = 3",
         ["TypeError", "korvane.data.elements.frame_state.EFG is not a type object", True]),
        ("from korvane.data.elements import frame_state as f\nclass ECI_Date: pass\nf.ECI_Date = ECI_Date",
         ["ValueError", "korvane.data.elements.frame_state.ECI_Date size changed, may indicate binary "
          "incompatibility. Expected 40 from C header, got %d from PyObject" % type("V", (), {}).__basicsize__,
          True]),
        # the frame classes have no method table to look for
        ("from korvane.data.elements import frame_state as f\nf.ECR = type('ECR', (f.ECR,), {'__slots__': ()})",
         "loaded"),
        ("from korvane.zured import lambert_pykep\ndel lambert_pykep.LambertProblem",
         ["AttributeError", "module 'korvane.zured.lambert_pykep' has no attribute 'LambertProblem'", True]),
    ],
)
def test_module_load(prepare, outcome):
    assert run_fresh(IMPORT_WITH.format(prepare=prepare)) == outcome


def test_reimport_gives_the_first_module():
    del sys.modules["korvane.zured.maneuver"]
    try:
        import korvane.zured.maneuver as again
    finally:
        sys.modules["korvane.zured.maneuver"] = maneuver
    assert again is maneuver
