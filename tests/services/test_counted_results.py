"""Results sized by a count the library gives just before it fills them
(ObsGetLoaded, ObsGetLoadedGID, LamodGetRiseCulmSetTimes, LamodGetSenNums,
LamodGetSatNums).  Python code that runs while the result is made (a
collection runs gc.callbacks and finalizers, and may let another thread run)
can change what the library holds; the count the storage was sized by must
still be the library's when it fills, or the library writes past the
storage.  Each sequence runs in a fresh interpreter."""

import pytest

from fresh import run_fresh

PRELUDE = r"""
import gc, json, os, sys, tempfile
from geomkit.vector3 import Vector3
from korvane.standin import folder, journal
from korvane.services.services import Services
from korvane.data.keys.sensor_key import SenKey
from korvane.data.keys.satellite_key import SatKey
from korvane.data.keys.sensor_satellite_key import SenSatKey
Services().initialize(folder())

def key(cls, n):
    k = cls()
    k.set_key_and_verify(n)
    return k

def b3(obs, i):
    return obs.ObsFieldsToB3Card(85, 1000 + i, 211, 25000.5 + i * 1e-4, 10.0, 20.0, 1000.0, 0.0, 0.0, 0.0, 0.0,
                                 50, 3, 0, 0, 0, Vector3())

def obs_file(obs, first, n):
    fd, path = tempfile.mkstemp(suffix=".txt")
    with os.fdopen(fd, "w") as f:
        f.write("".join(b3(obs, i) + "\n" for i in range(first, first + n)))
    return path

ran = []
def once(change):
    # The change runs on the first collection after the call is armed.
    def callback(phase, info):
        if phase == "start" and not ran:
            ran.append(len(journal().lines()))
            change()
    return callback
"""

# Each case: what is loaded, the change the collector's callback makes, the
# call, how to read the result's values, the two journal lines (count, fill)
# that must follow each other, the sizes without and with the change, and
# whether the result is a collected object (whose allocation collects).
CASES = {
    "ObsGetLoaded": r"""
from korvane.services.observation_front import ObsService
s = ObsService()
for i in range(7):
    s.ObsLoadCard(b3(s, i))
def change():
    for i in range(7, 47):
        s.ObsLoadCard(b3(s, i))
    s.ObsGetCount()              # what the library writes next follows its last count
call = lambda: s.ObsGetLoaded(-1)
values = lambda r: [k.key for k in r.observation_keys]
count_line, fill_line = "ObsGetCount()", "ObsGetLoaded(-1, out)"
sizes = (7, 47)
collected = True
""",
    "ObsGetLoadedGID": r"""
from korvane.services.observation_front import ObsService
s = ObsService()
s.ObsLoadFileGID(obs_file(s, 0, 7), 5)
more = obs_file(s, 7, 40)
def change():
    s.ObsLoadFileGID(more, 5)
    s.ObsGetCountGID(5)
call = lambda: s.ObsGetLoadedGID(5, -1)
values = lambda r: [k.key for k in r.observation_keys]
count_line, fill_line = "ObsGetCountGID(5)", "ObsGetLoadedGID(5, -1, out)"
sizes = (7, 47)
collected = True
""",
    "LamodGetRiseCulmSetTimes": r"""
from korvane.services.lookangle_front import LamodService
s = LamodService()
s.LamodLoadCard("SENSOR 211 40.0 -75.0 0.1 5.0")
s.LamodLoadCard("SATELLITE 5 500.0 60.0 0.0 0.0 25000.0")
s.LamodSet1pAll(1, 25000.0, 25003.0, 1.0, 0, 0, 0, 0, 79, 0, 0.0)
loaded = s.LamodInitSenSat(key(SenKey, 211), key(SatKey, 5))
assert s.LamodGetNumPasses(loaded) > 8
other = key(SenSatKey, 77)       # no pair of the stand-in's: it writes rows for the last count asked
def change():
    s.LamodGetNumPasses(loaded)
call = lambda: s.LamodGetRiseCulmSetTimes(other)
values = lambda r: [(p.rise_tai, p.culm_tai, p.set_tai) for p in r.rise_culm_set_times]
count_line, fill_line = "LamodGetNumPasses(77)", "LamodGetRiseCulmSetTimes(77, out)"
sizes = (2, 2)
collected = True
""",
    "LamodGetSenNums": r"""
from korvane.services.lookangle_front import LamodService
s = LamodService()
s.LamodLoadCard("SENSOR 211 40.0 -75.0 0.1 5.0")
def change():
    for n in range(300, 340):
        s.LamodLoadCard("SENSOR %d 10.0 20.0 0.0" % n)
call = lambda: s.LamodGetSenNums()
values = list
count_line, fill_line = "LamodGetNumOfSensSats(out, out)", "LamodGetSenNums(out)"
sizes = (1, 41)
collected = False                # a NumberArray is no collected object
""",
    "LamodGetSatNums": r"""
from korvane.services.lookangle_front import LamodService
s = LamodService()
s.LamodLoadCard("SATELLITE 5 500.0 60.0 0.0 0.0 25000.0")
def change():
    for n in range(600, 640):
        s.LamodLoadCard("SATELLITE %d 700.0 50.0 0.0 0.0 25000.0" % n)
call = lambda: s.LamodGetSatNums()
values = list
count_line, fill_line = "LamodGetNumOfSensSats(out, out)", "LamodGetSatNums(out)"
sizes = (1, 41)
collected = False                # a NumberArray is no collected object
""",
}

COLLECTOR = r"""
gc.collect()
journal().reset()
gc.callbacks.append(once(change))
gc.set_threshold(1)
result = call()
gc.set_threshold(700)
gc.callbacks.clear()
lines = journal().lines()
fills = [i for i, l in enumerate(lines) if l == fill_line]
print(json.dumps(dict(values=values(result), ran=ran, fills=fills, lines=lines, sizes=sizes, count_line=count_line,
                      collected=collected, version=sys.version_info[:2])))
"""


@pytest.mark.parametrize("operation", sorted(CASES))
def test_python_run_by_a_collection_cannot_outdate_the_count(operation):
    seen = run_fresh(PRELUDE + CASES[operation] + COLLECTOR)
    lines, values, ran = seen["lines"], seen["values"], seen["ran"]
    [fill] = seen["fills"]
    # The count that sized the result comes right before the fill: nothing
    # that asks the library anything ran between them.
    assert fill >= 1 and lines[fill - 1] == seen["count_line"]
    # Up to 3.11 a collection runs inside the allocation of a collected
    # result, so the change comes before the count; later versions run it
    # after the call.
    if seen["collected"] and tuple(seen["version"]) <= (3, 11):
        assert ran and ran[0] < fill
    before, after = seen["sizes"]
    assert len(values) == (after if ran and ran[0] < fill else before)
    # Every value or row is one the library wrote (the storage is zero-filled).
    assert all(v not in (0, [0.0, 0.0, 0.0]) for v in values)
    assert len(set(map(str, values))) == len(values)


THREADS = PRELUDE + r"""
import threading
from korvane.services.observation_front import ObsService
s = ObsService()
journal().enabled = False
for i in range(7):
    s.ObsLoadCard(b3(s, i))
sys.setswitchinterval(1e-6)
gc.set_threshold(1)

class Cycle:
    # Garbage whose collection runs Python code, so that the interpreter may
    # switch threads inside any allocation that starts a collection.
    def __init__(self):
        self.me = self
    def __del__(self):
        sum(range(50))

stop = threading.Event()
def churn():
    cards = [b3(s, i) for i in range(100, 140)]
    while not stop.is_set():
        keys = [s.ObsAddFrB3Card(c) for c in cards]
        s.ObsGetCount()
        for k in keys:
            s.ObsRemove(k)
        s.ObsGetCount()
        Cycle()

unfilled = lists = 0
other = threading.Thread(target=churn)
other.start()
try:
    for _ in range(400):
        Cycle()
        keys = s.ObsGetLoaded(-8).observation_keys
        lists += 1
        unfilled += sum(1 for k in keys if not k.is_loaded)
finally:
    stop.set()
    other.join()
gc.set_threshold(700)
print(json.dumps(dict(lists=lists, unfilled=unfilled)))
"""


def test_a_thread_changing_the_set_while_another_lists_it():
    """One thread adds and removes observations, the other lists them, with
    collections that run Python code on every allocation: each list holds
    exactly the keys the library wrote for its own count."""
    assert run_fresh(THREADS) == {"lists": 400, "unfilled": 0}
