"""Sequences found by misuse testing that once crashed the interpreter.  Each
runs in a fresh interpreter and must end in a Python exception or a normal
result."""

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
import importlib, gc
from korvane.services.timekeeping_front import TimeFuncService
from korvane.services.library_main_front import DllMainService
Services().initialize(folder())
t = TimeFuncService()
names = [n for n, m in list(sys.modules.items())
         if n.startswith("korvane.") and getattr(m, "__file__", "").endswith((".so", ".pyd"))]
first = {n: sys.modules[n] for n in names}
for n in names:
    del sys.modules[n]
gc.collect()
again = {n: importlib.import_module(n) for n in names}
same = all(again[n] is first[n] for n in names)
value = t.UTCToTAI(25000.5)
Services().deinitialize()
report(same=same, value=value)
"""


def test_modules_imported_again_after_removal():
    seen = run_fresh(REIMPORT)
    assert seen == {"same": True, "value": 25000.5}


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
