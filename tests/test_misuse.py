"""Sequences found by misuse testing that once crashed the interpreter.  Each
runs in a fresh interpreter and must end in a Python exception or a normal
result."""

import signal

import pytest

from fresh import run_fresh

PRELUDE = r"""
import json, os, sys
from korvane import standin
from korvane.standin import folder, journal
from korvane.services.services import Services
def report(**kw):
    print(json.dumps(kw))
"""

SWAP_BINDING = PRELUDE + r"""
from korvane.services._timekeeping_core import _TimeFuncService
from korvane.wrappers.timekeeping_binding import TimeFuncWrapper
Services().initialize(folder())
cwd = os.getcwd()
other = TimeFuncWrapper(); os.chdir(folder()); other.initialize(); os.chdir(cwd)
where = sys.argv[1]

class Swap(_TimeFuncService):
    if where == "load_required":
        def _load_required_services(self):
            self.__setstate__((other,))

class SwappingBinding(TimeFuncWrapper):
    def initialize(self):
        super().initialize()
        victim.__setstate__((other,))

if where == "binding_initialize":
    class Victim(_TimeFuncService):
        pass
    import korvane.services._timekeeping_core as core
    core.TimeFuncWrapper = SwappingBinding    # not what the service makes: construct by hand below
    victim = Victim.__new__(Victim)
    victim.__setstate__((SwappingBinding(),))
    journal().force_int("TimeFuncInit", 7)
    try:
        os.chdir(folder()); victim.initialize()
        outcome = "returned"
    except Exception as e:
        outcome = type(e).__name__
    os.chdir(cwd)
else:
    journal().force_int("TimeFuncInit", 7)
    try:
        Swap()
        outcome = "returned"
    except Exception as e:
        outcome = type(e).__name__
import gc; gc.collect()
report(outcome=outcome)
"""


@pytest.mark.parametrize("where", ["load_required", "binding_initialize"])
def test_binding_replaced_during_a_failing_initialisation(where):
    assert run_fresh(SWAP_BINDING, where) == {"outcome": "LibraryInitError"}


REIMPORT = PRELUDE + r"""
import importlib, gc, pkgutil
import geomkit, korvane
from korvane.services.timekeeping_front import TimeFuncService
from korvane.services.observation_front import ObsService
Services().initialize(folder())
t, o = TimeFuncService(), ObsService()
# every extension module of both packages, imported, dropped and imported again
for package in (korvane, geomkit):
    for info in pkgutil.walk_packages(package.__path__, package.__name__ + "."):
        importlib.import_module(info.name)
names = [n for n, m in list(sys.modules.items())
         if n.startswith(("korvane.", "geomkit.")) and getattr(m, "__file__", "").endswith((".so", ".pyd"))]
first = {n: sys.modules[n] for n in names}
for n in names:
    del sys.modules[n]
gc.collect()
again = {n: importlib.import_module(n) for n in names}
same = all(again[n] is first[n] for n in names)
from korvane.data.keys.observation_key import ObsKey
from korvane.data.lamod.lookangle_record import LamodLook
value = t.UTCToTAI(25000.5)
key = o.ObsAddFrB3Card(o.ObsFieldsToB3Card(85, 1, 2, 25000.5, 1.0, 2.0, 3.0, 0.0, 0.0, 0.0, 0.0, 50, 3, 0, 0, 0,
                                           again["geomkit.vector3"].Vector3()))
look = LamodLook()
V = again["geomkit.vector3"].Vector3
solved = again["korvane.zured.lambert_pykep"].LambertProblem(V(7000.0, 0, 0), V(0, 7000.0, 0), 3000.0, 398600.4418,
                                                             True, 0)
plan = again["korvane.zured.maneuver"].plan_lambert(V(7000.0, 0, 0), V(), 0.0, V(0, 7000.0, 0), V(), 3000.0)
Services().deinitialize()
report(same=same, count=len(names), value=value, loaded=key.is_loaded, look=look.look_code,
       solutions=[type(solved.v1_list[0]) is V, len(plan.burns)])
"""


def test_modules_imported_again_after_removal():
    seen = run_fresh(REIMPORT)
    assert seen.pop("count") > 60
    assert seen == {"same": True, "value": 25000.5, "loaded": True, "look": -1, "solutions": [True, 1]}


RELEASED_REBIND = PRELUDE + r"""
from korvane.errors import NotBoundError
from korvane.wrappers.earth_model_binding import EnvConstWrapper
w = EnvConstWrapper()
cwd = os.getcwd()
os.chdir(standin.variant_folder("no_EnvGetGeoStr"))
try:
    w.initialize()
except AttributeError:
    pass
os.chdir(cwd)
w.deinitialize()
try:
    w._initialize_function_pointers()
    outcome = "returned"
except NotBoundError as e:
    outcome = str(e)
report(outcome=outcome)
"""


def test_binding_pointers_refused_after_release():
    outcome = run_fresh(RELEASED_REBIND)["outcome"]
    assert "EnvConstWrapper" in outcome and "libenvconst" in outcome.lower()


INIT_MESSAGE = PRELUDE + r"""
from korvane.errors import LibraryInitError
from korvane.services.timekeeping_front import TimeFuncService
Services().initialize(folder())
from korvane.services.library_main_front import DllMainService
DllMainService()
journal().force_int("TimeFuncInit", 3)
journal().set_last_error("no data files")
try:
    TimeFuncService()
except LibraryInitError as e:
    report(code=e.code, message=e.message, export=e.export)
"""


def test_init_failure_message_has_no_zero_tail():
    assert run_fresh(INIT_MESSAGE) == {"code": 3, "message": "no data files", "export": "TimeFuncInit"}


FOLDER_SWITCH = PRELUDE + r"""
import ctypes, shutil
first, second = sys.argv[1], sys.argv[2]
for target in (first, second):
    shutil.copytree(folder(), target)
def mapped(where):
    with open("/proc/self/maps") as maps:
        return os.path.join(where, standin.library_file("TimeFunc")) in maps.read()
# The first folder's time library stays loaded by the relative name a
# binding gives (a binding dropped without deinitialize keeps it so).
cwd = os.getcwd()
os.chdir(first)
kept = ctypes.CDLL("./" + standin.library_file("TimeFunc"))
os.chdir(cwd)
from korvane.services.timekeeping_front import TimeFuncService
registry = Services()
registry.initialize(second)
TimeFuncService().UTCToTAI(25000.5)
seen = dict(first=mapped(first), second=mapped(second))
registry.deinitialize()
report(**seen)
"""


def test_a_library_kept_loaded_from_one_folder_is_not_reused_for_another(tmp_path):
    seen = run_fresh(FOLDER_SWITCH, tmp_path / "a", tmp_path / "b")
    assert seen == {"first": True, "second": True}


LONG_DTG = PRELUDE + r"""
from korvane.services.timekeeping_front import TimeFuncService
Services().initialize(folder())
value = TimeFuncService().DTGToUTC("2024/001." + "1" * 30000)
Services().deinitialize()
report(value=value)
"""


def test_date_time_group_far_wider_than_the_library_reads():
    value = run_fresh(LONG_DTG)["value"]
    assert isinstance(value, float)


STARTUP = PRELUDE + r"""
import ctypes, importlib, types, warnings
name = "korvane.services." + sys.argv[1]
warnings.simplefilter("error")            # no version warning on the interpreter it was built for
first = importlib.import_module(name)
del sys.modules[name]
again = importlib.import_module(name)
get_def = ctypes.pythonapi.PyModule_GetDef
get_def.restype, get_def.argtypes = ctypes.c_void_p, [ctypes.py_object]
exec_def = ctypes.pythonapi.PyModule_ExecDef
exec_def.restype, exec_def.argtypes = ctypes.c_int, [ctypes.py_object, ctypes.c_void_p]
try:
    exec_def(types.ModuleType(name), get_def(first))
    other = "initialised"
except RuntimeError as e:
    other = str(e)
# What running `code` in a second interpreter sharing this one's lock gives:
# "ran", the failure's text, or None where the host offers none.
def in_second_interpreter(code):
    try:
        import _xxsubinterpreters as subinterpreters        # up to 3.12
    except ImportError:
        try:
            import _interpreters as subinterpreters         # 3.13 on
        except ImportError:
            return None
        failure = subinterpreters.run_string(subinterpreters.create("legacy"), code)
        return "ran" if failure is None else failure.formatted
    try:
        interp = subinterpreters.create(isolated=False)     # 3.12: one with its own lock refuses any such module
    except TypeError:
        interp = subinterpreters.create()
    try:
        subinterpreters.run_string(interp, code)
        return "ran"
    except Exception as e:
        return str(e)
second = in_second_interpreter("import " + name)
report(same=again is first, other=other, second=second)
"""


@pytest.mark.parametrize("module", ["_observation_core", "_lookangle_core"])
def test_service_module_starts_once_per_process(module):
    seen = run_fresh(STARTUP, module)
    assert seen["same"]
    assert seen["other"] == "Module '%s' has already been imported. Re-initialisation is not supported." % module
    if seen["second"] is not None:
        assert "Interpreter change detected - this module can only be loaded into one interpreter per process." \
            in seen["second"]


C_FUNCTION = PRELUDE + r"""
import ctypes, importlib
import korvane.data.obs as obs
case = sys.argv[1]
table = obs.__kv_capi__
if case == "no table":
    del obs.__kv_capi__
elif case == "missing":
    del table["CreateObservationFromFields"]
else:
    new = ctypes.pythonapi.PyCapsule_New
    new.restype, new.argtypes = ctypes.py_object, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p]
    sig = ctypes.create_string_buffer(b"BaseOb *(void)")
    table["CreateObservationFromFields"] = new(ctypes.addressof(sig), sig, None)
try:
    importlib.import_module("korvane.services._observation_core")
    report(error=None)
except Exception as e:
    report(error=type(e).__name__, message=str(e))
"""


@pytest.mark.parametrize("case, error, message", [
    ("no table", "AttributeError", None),
    ("missing", "ImportError", "korvane.data.obs does not export expected C function CreateObservationFromFields"),
    ("other signature", "TypeError",
     "C function korvane.data.obs.CreateObservationFromFields has wrong signature (expected BaseOb *(ObsKey *, "
     "char, int, int, double, double, double, double, double, double, double, double, char, int, int, int, int, "
     "Vector3 *, Vector3 *, DoubleDataBuffer128 *), got BaseOb *(void))"),
])
def test_observation_module_checks_the_published_function(case, error, message):
    seen = run_fresh(C_FUNCTION, case)
    assert seen["error"] == error
    if message:
        assert seen["message"] == message


MISSING_NAME = PRELUDE + r"""
import importlib
import korvane.services.sensor_front as front
del front.SensorService
try:
    importlib.import_module("korvane.services._observation_core")
    report(error=None)
except Exception as e:
    report(error=type(e).__name__, message=str(e))
"""


def test_a_missing_module_name_is_an_import_error():
    assert run_fresh(MISSING_NAME) == {"error": "ImportError", "message": "cannot import name SensorService"}


SWAPPING_KEY = PRELUDE + r"""
import gc
from geomkit.vector3 import Vector3
from korvane.data.keys.observation_key import ObsKey
from korvane.data.obs import BaseOb
from korvane.services.observation_front import ObsService
Services().initialize(folder())
obs = ObsService()
ob = BaseOb(satNum=5, pos=Vector3(1, 2, 3))
obs.ObsAddFrFields(ob)

class Swapping(ObsKey):
    # reading the key replaces the record's vector and drops the old one
    @property
    def key(self):
        ob.pos = Vector3(7, 8, 9)
        gc.collect()
        return ob_key

ob_key = ob.observation_key.key
swapping = Swapping()
ob.observation_key = swapping
obs.ObsUpdateFrFields(ob)
pos = obs.ObsGetAllFields(ob.observation_key).pos
Services().deinitialize()
report(pos=[pos.x, pos.y, pos.z])
"""


def test_record_storage_is_taken_after_the_key_is_read():
    assert run_fresh(SWAPPING_KEY) == {"pos": [7.0, 8.0, 9.0]}


# A collection inside a recorded solver call (the collector runs when an
# allocation crosses its threshold, on 3.9 to 3.11 within that allocation)
# whose callback stops the recording.
RECORDING_STOPPED_BY_THE_COLLECTOR = PRELUDE + r"""
import gc
from geomkit.vector3 import Vector3
from korvane.zured import lambert_pykep as m
armed = False
gc.callbacks.append(lambda phase, info: armed and m._stop_recording())
keep = [tuple(range(i, i + 6)) for i in range(5000)]   # no free 6-tuples left
m._reset_recording(); gc.set_threshold(1)
while gc.get_count()[0] != 1: keep.append([])
armed = True
p = m.LambertProblem(Vector3(7000., 0, 0), Vector3(0, 7000., 0), 1500.0, 398600.4418, True, 0)
armed = False
gc.set_threshold(700)
report(solutions=len(p.v1_list), recorded=m._recorded_calls())
"""


def test_recording_stopped_by_a_collection_during_a_call():
    assert run_fresh(RECORDING_STOPPED_BY_THE_COLLECTOR) == {"solutions": 1, "recorded": []}


# The same at every point of a call: the collection comes at the k-th
# allocation of a collected object from the call on, for each k in turn, and
# its callback stops or restarts the recording, in a solve and in the copy
# _recorded_calls() makes.
RECORDING_CHANGED_AT_EVERY_POINT = PRELUDE + r"""
import gc
from geomkit.vector3 import Vector3
from korvane.zured import lambert_pykep as m
what, change = sys.argv[1], sys.argv[2]
r1, r2 = Vector3(7000., 0, 0), Vector3(0, 7000., 0)
solve = lambda: m.LambertProblem(r1, r2, 1500.0, 398600.4418, True, 0)
armed = False
def callback(phase, info):
    global armed
    if armed:
        armed = False
        m._stop_recording() if change == "stop" else m._reset_recording()
gc.callbacks.append(callback)
outcomes = set()
for k in range(40):
    m._reset_recording()
    if what == "_recorded_calls":
        solve()
    # no free tuples of the size recorded, nor free lists: each is a new allocation
    keep = [tuple(range(i, i + 6)) for i in range(2100)] + [[] for _ in range(100)]
    gc.set_threshold(k + 1)
    while gc.get_count()[0] != 1:
        keep.append([])
    armed = True
    outcomes.add(type(solve() if what == "LambertProblem" else m._recorded_calls()).__name__)
    armed = False
    gc.set_threshold(700)
    del keep
report(outcomes=sorted(outcomes))
"""


@pytest.mark.parametrize("what, result", [("LambertProblem", "LambertProblem"), ("_recorded_calls", "list")])
@pytest.mark.parametrize("change", ["stop", "reset"])
def test_recording_changed_by_a_collection_at_every_point_of_a_call(what, result, change):
    assert run_fresh(RECORDING_CHANGED_AT_EVERY_POINT, what, change) == {"outcomes": [result]}


# A solve of many solutions lets Python code in as it goes: the handlers of
# pending signals, and other threads, while it solves and while it builds its
# lists.  Here that code solves again, replaces what the next solve holds,
# stops and restarts the recording, imports both solver modules and the
# vector module again after removing them from sys.modules, and reads every
# item of every list and tuple alive: from the handler of a timer signal
# every millisecond, or from three threads in a loop.
MISUSE_DURING_A_SOLVE = PRELUDE + r"""
import gc, importlib, signal, threading, time
from geomkit.vector3 import Vector3
from korvane.zured import lambert_pykep
from korvane.zured.maneuver import plan_lambert
r1, r2, mu = Vector3(7000., 0, 0), Vector3(0, 7000., 0), 398600.4418
what, by = sys.argv[1], sys.argv[2]
runs, busy, done = 0, False, False
def misuse():
    global runs
    runs += 1
    m = sys.modules.get("korvane.zured.lambert_pykep") or lambert_pykep
    step = runs % 5
    if step == 0:
        m.LambertProblem(r1, r2, 5000.0, mu, True, 2)
    elif step == 1:
        m._force_next([Vector3()], [Vector3()])
    elif step == 2:
        m._reset_recording() if runs % 10 == 2 else m._stop_recording()
    elif step == 3:
        for name in ("korvane.zured.lambert_pykep", "korvane.zured.maneuver", "geomkit.vector3"):
            sys.modules.pop(name, None)
        importlib.import_module("korvane.zured.maneuver")
    else:
        for o in gc.get_objects():
            if type(o) is list or type(o) is tuple:
                list(o)
    gc.collect()
def handler(signum, frame):
    global busy
    if busy:
        return  # the import machinery takes no import from a handler within itself
    busy = True
    try:
        misuse()
    finally:
        busy = False
def loop():
    while not done:
        misuse()
        time.sleep(0.0005)
if by == "handler":
    signal.signal(signal.SIGALRM, handler)
    signal.setitimer(signal.ITIMER_REAL, 0.001, 0.001)
else:
    threads = [threading.Thread(target=loop) for _ in range(3)]
    for t in threads:
        t.start()
counts = []
def solve():
    for _ in range(3):
        if what == "LambertProblem":
            p = lambert_pykep.LambertProblem(r1, r2, 5.8285e10, mu, True, 20000)
            counts.append(len(p.v1_list) if isinstance(p.v1_list, list) else -1)
        else:
            counts.append(len(plan_lambert(r1, Vector3(0, 7.5, 0), 0.0, r2, Vector3(-7.5, 0, 0), 5.8285e10, True,
                                           20000).burns))
solve()
if by == "threads":
    # a solve this short keeps the lock in the main thread; elsewhere it lets others in at once
    solver = threading.Thread(target=solve)
    solver.start()
    solver.join()
if by == "handler":
    signal.setitimer(signal.ITIMER_REAL, 0)
else:
    done = True
    for t in threads:
        t.join()
report(ran=runs > 10, counts=sorted(set(counts)))
"""


@pytest.mark.parametrize("by", [
    pytest.param("handler", marks=pytest.mark.skipif(not hasattr(signal, "setitimer"), reason="no interval timer")),
    "threads"])
@pytest.mark.parametrize("what", ["LambertProblem", "plan_lambert"])
def test_python_code_that_misuses_the_solver_modules_during_a_solve(what, by):
    got = run_fresh(MISUSE_DURING_A_SOLVE, what, by)
    assert got["ran"]
    # a solve either made its own 40,001 solutions or held what other code forced on it
    assert set(got["counts"]) <= {40001, 1}


# Python code that runs while a solve builds its result and looks at every
# live object, as memory profilers and "dump the state on a signal" handlers
# do: it never meets a list or tuple with an empty slot.  First the handler
# of a timer signal every millisecond (a run that comes while one is under
# way passes, as Python would otherwise nest them without end: a plan's
# millions of objects make each run long).
LOOKING_FROM_A_SIGNAL_HANDLER = PRELUDE + r"""
import gc, signal
from geomkit.vector3 import Vector3
from korvane.zured.lambert_pykep import LambertProblem
from korvane.zured.maneuver import plan_lambert
r1, r2 = Vector3(7000., 0, 0), Vector3(0, 7000., 0)
what, revs = sys.argv[1], int(sys.argv[2])
looks, busy = 0, False
def handler(signum, frame):
    global looks, busy
    if busy:
        return
    busy, looks = True, looks + 1
    try:
        for o in gc.get_objects():
            if type(o) is list and len(o) > 5000:
                repr(o[-1])
    finally:
        busy = False
signal.signal(signal.SIGALRM, handler)
signal.setitimer(signal.ITIMER_REAL, 0.001, 0.001)
try:
    if what == "LambertProblem":
        n = len(LambertProblem(r1, r2, 5.8285e10, 398600.4418, True, revs).v1_list)
    else:
        n = len(plan_lambert(r1, Vector3(0, 7.5, 0), 0.0, r2, Vector3(-7.5, 0, 0), 5.8285e10, True, revs).burns)
finally:
    signal.setitimer(signal.ITIMER_REAL, 0)
report(solutions=n, looked=looks > 10)
"""

# Then a collector callback at every collection (threshold 1) that reads
# every item of every list and tuple made since the start, during solves of a
# few thousand solutions: the interpreter collects at the allocations of
# collected objects, and from 3.12 on also where a long loop acts on
# pending signals.
LOOKING_FROM_THE_COLLECTOR = PRELUDE + r"""
import gc
from geomkit.vector3 import Vector3
from korvane.zured.lambert_pykep import LambertProblem
from korvane.zured.maneuver import plan_lambert
r1, r2 = Vector3(7000., 0, 0), Vector3(0, 7000., 0)
items = 0
def look(phase, info):
    global items
    if phase == "start":
        for o in gc.get_objects():
            if type(o) is list or type(o) is tuple:
                items += len(list(o))   # takes a reference to every item
keep = [[] for _ in range(200)]   # no free lists left: each list a solve makes counts toward a collection
gc.freeze()   # what was made before is not looked at
gc.callbacks.append(look)
gc.set_threshold(1)
if sys.argv[1] == "LambertProblem":
    n = len(LambertProblem(r1, r2, 5.8285e10, 398600.4418, True, 3000).v1_list)
else:
    n = len(plan_lambert(r1, Vector3(0, 7.5, 0), 0.0, r2, Vector3(-7.5, 0, 0), 5.8285e10, True, 600).burns)
gc.set_threshold(700)
gc.callbacks.remove(look)
report(solutions=n)
"""


@pytest.mark.skipif(not hasattr(signal, "setitimer"), reason="no interval timer")
@pytest.mark.parametrize("what, revs", [("LambertProblem", 100000), ("plan_lambert", 20000)])
def test_a_signal_handler_looking_at_every_list_during_a_solve(what, revs):
    assert run_fresh(LOOKING_FROM_A_SIGNAL_HANDLER, what, revs) == {"solutions": 2 * revs + 1, "looked": True}


@pytest.mark.parametrize("what, solutions", [("LambertProblem", 6001), ("plan_lambert", 1201)])
def test_a_collector_callback_reading_every_list_and_tuple_during_a_solve(what, solutions):
    assert run_fresh(LOOKING_FROM_THE_COLLECTOR, what) == {"solutions": solutions}


# A long solve runs no Python code of its own: what it needs of the
# interpreter (which thread is the main one, the switch interval) it learns
# without calling anything a program may have replaced, in the main thread
# and in another: a function, or a builtin method whose result converts by
# Python code.
NO_PYTHON_OF_ITS_OWN = PRELUDE + r"""
import threading, types
from geomkit.vector3 import Vector3
from korvane.zured.lambert_pykep import LambertProblem
from korvane.zured.maneuver import plan_lambert
calls, counts = [], []
class Watched(types.ModuleType):
    def main_thread(self):
        calls.append("main_thread")
        return threading.main_thread()
class Seconds:
    def __float__(self):
        calls.append("getswitchinterval")
        return 0.005
sys.modules["threading"] = Watched("threading")
if sys.argv[1] == "function":
    sys.getswitchinterval = lambda: calls.append("getswitchinterval") or 0.005
else:
    sys.getswitchinterval = [Seconds() for _ in range(100)].pop
r1, r2 = Vector3(7000., 0, 0), Vector3(0, 7000., 0)
def solve():
    counts.append(len(LambertProblem(r1, r2, 5.8285e10, 398600.4418, True, 2000).v1_list))
    counts.append(len(plan_lambert(r1, Vector3(0, 7.5, 0), 0.0, r2, Vector3(-7.5, 0, 0), 5.8285e10, True,
                                   2000).burns))
solve()
thread = threading.Thread(target=solve)
thread.start()
thread.join()
report(counts=counts, calls=calls)
"""


@pytest.mark.parametrize("replacement", ["function", "builtin method"])
def test_a_long_solve_calls_nothing_a_program_may_replace(replacement):
    assert run_fresh(NO_PYTHON_OF_ITS_OWN, replacement) == {"counts": [4001] * 4, "calls": []}


# The switch interval that a long solve goes by is the interpreter's,
# whatever stands under sys.getswitchinterval (here a function that says
# 5 ms): a thread counting time beside a main-thread solve sees the first stretch
# in which the solve keeps the lock, twelve intervals long.  An interval
# counts as 2 ms at least (one set below a microsecond reads back as 0) and
# as an hour at most, far longer than the solve.  Prints, for each interval,
# the thread's first wait during each of three solves (that stretch, and no
# later turn the machine may have kept it from), and their times.
INTERVAL_READ = PRELUDE + r"""
import threading, time
from geomkit.vector3 import Vector3
from korvane.zured.lambert_pykep import LambertProblem
sys.getswitchinterval = lambda: 0.005
gaps, done = [], False
def count():
    # it lets the lock go between counts, as at 1e10 no thread would ever ask it to
    last = time.perf_counter()
    while not done:
        time.sleep(0.0002)
        now = time.perf_counter()
        if now - last > 0.002:
            gaps.append((last, now))
        last = now
thread = threading.Thread(target=count)
thread.start()
got = {}
for interval in (0.005, 1e-7, 1e-6, 0.1, 1e10) * 3:
    time.sleep(0.05)
    sys.setswitchinterval(interval)
    start = time.perf_counter()
    solved = LambertProblem(Vector3(7000., 0, 0), Vector3(0, 7000., 0), 5.8285e11, 398600.4418, True, 2 * 10**6)
    end = time.perf_counter()
    sys.setswitchinterval(0.005)
    time.sleep(0.05)
    del solved  # its millions of vectors freed after the counter's wait is over
    got.setdefault(repr(interval), []).append([next(b - a for a, b in gaps if b >= start), end - start])
done = True
thread.join()
report(**got)
"""


def test_a_long_solve_goes_by_the_interpreters_own_switch_interval_within_bounds():
    """Each interval's three solves, the one the machine disturbed least:
    on a loaded machine a thread may wake a stretch late in two of them."""
    got = run_fresh(INTERVAL_READ)
    waited = {interval: min(wait for wait, _ in solves) for interval, solves in got.items()}
    default = waited["0.005"]  # twelve intervals of 5 ms
    for least in ("1e-07", "1e-06"):  # twelve of 2 ms
        assert 0.25 * default < waited[least] < 0.6 * default, got
    assert waited["0.1"] > 10 * default, got
    assert min(wait / took for wait, took in got["10000000000.0"]) > 0.9, got
