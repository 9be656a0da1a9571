"""How long solves share the interpreter with other threads, measured in one run.

    .venv/bin/python bench/bench_threads.py [signals-per-case]

1. A LambertProblem of 200,001 solutions solved in the main thread, alone and
   beside one thread running Python, in turns, at switch intervals of 5 ms
   (the interpreter's default), 0.1 s and 1 s: the best time of 11 each way
   and their ratio.
2. A LambertProblem of 2,000,001 solutions solved in the main thread, alone
   and beside one thread that holds the lock in single C calls (a sum over a
   range) of about 0.3 s and 1 s, at 5 ms, timed around the call: the best of
   3 alone, each of 3 beside, their ratio, the longest hold, and the longest
   the holding thread waited for the lock at a stretch.
3. Ctrl-C sent to the main thread in the middle of a solve of 1e8
   revolutions, beside one thread running Python, at 5 ms and 0.1 s: how long
   until KeyboardInterrupt reaches it (median, 90th percentile, most).  Then
   beside one thread that holds the lock in single calls of about 0.3 s and
   1 s at 5 ms: the same, and how much of it lies beyond the rest of the call
   under way when the signal came, with the longest hold seen.
4. A thread running Python beside a main-thread LambertProblem of 2,000,001
   solutions and plan_lambert of 600,001 transfers, at 5 ms and 0.02 s, with
   the collector on and off: the longest it waited for the lock at a
   stretch during the call, in switch intervals (most of 3 calls).
5. Ctrl-C sent to a main thread running Python while one or four other
   threads loop over LambertProblem of 1,000,001 solutions or plan_lambert of
   200,001 (their burns millions of objects for the collector to walk), at
   5 ms and 0.1 s: how long until KeyboardInterrupt reaches it.

Each case runs in an interpreter of its own; each Ctrl-C goes at a random
moment, so that it finds the others at every stage of their work (solving,
building lists and burns, freeing them).  Maneuver planning calls no library
file, so the stand-in is not involved.
"""

import json
import random
import signal
import subprocess
import sys
import time

PROBLEM = r"""
import json, signal, sys, threading, time
from geomkit.vector3 import Vector3
from korvane.zured.lambert_pykep import LambertProblem
from korvane.zured.maneuver import plan_lambert
r1, r2, mu = Vector3(7000., 0, 0), Vector3(0, 7000., 0), 398600.4418
PERIOD = 5828.516637686026  # of the 7000 km circular orbit, in seconds
def solve(revs, periods=None):
    return LambertProblem(r1, r2, PERIOD * (periods or revs + 50), mu, True, revs)
def plan(revs):
    return plan_lambert(r1, Vector3(0, 7.5, 0), 0.0, r2, Vector3(-7.5, 0, 0), PERIOD * (revs + 50), True, revs)
def python_running():
    x = 0
    while True:
        x += 1
signal.signal(signal.SIGINT, signal.default_int_handler)
"""

# 1. The main thread's solve, alone and beside a thread running Python, in
# turns: the other thread waits on an event while the solve is alone.
SHARE = PROBLEM + r"""
sys.setswitchinterval(float(sys.argv[1]))
running = threading.Event()
def python_running_when_set():
    x = 0
    while True:
        running.wait()
        for _ in range(1000):
            x += 1
threading.Thread(target=python_running_when_set, daemon=True).start()
times = {False: [], True: []}
for _ in range(11):
    for beside in (False, True):
        running.set() if beside else running.clear()
        time.sleep(0.02)
        t = time.perf_counter()
        solve(100000)
        times[beside].append(time.perf_counter() - t)
print(json.dumps([min(times[False]), min(times[True])]))
"""

# Threads that hold the lock in single calls of about `target` seconds (a
# sum over a range), each call's start and end read within the same C call as
# the sum, so that `holds` times the holds alone.
HOLDING = r"""
import itertools
def timed_sum(n):
    clock = lambda: itertools.starmap(time.monotonic, [()])
    return list(itertools.chain(clock(), map(sum, [range(n)]), clock()))
holds = []
def hold(n):
    while True:
        start, _, end = timed_sum(n)
        holds.append((start, end))
def start_holding(target):
    n, took = 10**6, 0.0
    while took < target / 4:
        n *= 2
        start, _, end = timed_sum(n)
        took = end - start
    threading.Thread(target=hold, args=(int(n * target / took),), daemon=True).start()
    while len(holds) < 2:
        time.sleep(0.01)
"""

# 2. The main thread's solve of 2,000,001 solutions, alone and beside a thread
# holding the lock in calls of argv[1] seconds, timed around the call (its
# result freed after).
COST_BESIDE_A_HOLD = PROBLEM + HOLDING + r"""
def timed():
    start = time.monotonic()
    result = solve(10**6)
    return time.monotonic() - start
alone = min(timed() for _ in range(3))
start_holding(float(sys.argv[1]))
since = time.monotonic()
beside = [timed() for _ in range(3)]
held = sorted(h for h in holds if h[1] >= since)
print(json.dumps({"alone": alone, "beside": beside, "longest": max(e - s for s, e in holds),
                  "waited": max(b[0] - a[1] for a, b in zip(held, held[1:]))}))
"""

# 4. A thread running Python beside the main thread's call, at a switch
# interval of argv[1], the collector on or off: the longest the thread waited
# at a stretch during each of three calls, in intervals.
WAITED_BESIDE = PROBLEM + r"""
import gc
interval = float(sys.argv[1])
sys.setswitchinterval(interval)
if sys.argv[3] == "off":
    gc.disable()
gaps, done = [], False
def count():
    last = time.perf_counter()
    while not done:
        now = time.perf_counter()
        if now - last > 0.001:
            gaps.append((last, now))
        last = now
thread = threading.Thread(target=count)
thread.start()
longest = []
for _ in range(3):
    time.sleep(0.1)
    start = time.perf_counter()
    result = solve(10**6) if sys.argv[2] == "LambertProblem" else plan(300000)
    end = time.perf_counter()
    time.sleep(0.1)  # freeing the result holds the lock: not part of the call
    del result
    longest.append(max([b - a for a, b in gaps if b >= start and a <= end] or [0.0]) / interval)
done = True
thread.join()
print(json.dumps(longest))
"""

# 3 and 5.  The main thread prints when it caught the last KeyboardInterrupt
# (null at first) from within the try that catches the next, so that a
# signal sent once that line is read always finds it there.
# The main thread's own solve beside one thread running Python, or (with a
# hold of argv[2] seconds, not 0) beside one that holds the lock in single C
# calls of about that long, a sum over a range each; it prints the longest
# hold so far with each catch.
OWN_SOLVE = PROBLEM + HOLDING + r"""
sys.setswitchinterval(float(sys.argv[1]))
target = float(sys.argv[2])
if target:
    start_holding(target)
else:
    threading.Thread(target=python_running, daemon=True).start()
caught = None
while True:
    try:
        print(json.dumps(caught), flush=True)
        solve(10**9, 10**8)  # minutes of solving
    except KeyboardInterrupt:
        caught = time.monotonic()
        if target:  # the holds up to the call under way at the signal, once it is over
            time.sleep(target + 0.1)
            caught = [caught, holds[-20:]]
"""

OTHERS_SOLVING = PROBLEM + r"""
work = solve if sys.argv[1] == "LambertProblem" else plan
revs, threads = int(sys.argv[2]), int(sys.argv[3])
sys.setswitchinterval(float(sys.argv[4]))
def loop():
    while True:
        work(revs)
for _ in range(threads):
    threading.Thread(target=loop, daemon=True).start()
caught = None
while True:
    try:
        print(json.dumps(caught), flush=True)
        while True:
            pass
    except KeyboardInterrupt:
        caught = time.monotonic()
"""


def run(script, *args):
    out = subprocess.run([sys.executable, "-c", script, *map(str, args)], capture_output=True, text=True,
                         timeout=600)
    if out.returncode:
        sys.exit(out.stderr)
    return json.loads(out.stdout)


def latencies(signals, delay, script, *args):
    """Seconds from each Ctrl-C to the KeyboardInterrupt that caught it, each
    sent delay() seconds after the main thread was ready for it; where the
    script reports the holds of another thread, also how much of each lies
    beyond the rest of the call under way as it was sent, and the longest
    hold."""
    child = subprocess.Popen([sys.executable, "-c", script, *map(str, args)], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    got, beyond, longest = [], [], 0.0
    try:
        if child.stdout.readline() != "null\n":
            sys.exit(child.stderr.read())
        time.sleep(1.0)  # the others well into their work
        for _ in range(signals):
            time.sleep(delay())
            sent = time.monotonic()
            child.send_signal(signal.SIGINT)
            line = child.stdout.readline()
            if not line:
                sys.exit(child.stderr.read())
            caught = json.loads(line)
            if isinstance(caught, list):  # the time, and the holds up to then
                caught, holds = caught
                rest = max([end - sent for start, end in holds if start <= sent < end] or [0.0])
                beyond.append(caught - sent - rest)
                longest = max([longest] + [end - start for start, end in holds])
            got.append(caught - sent)
    finally:
        child.kill()
        child.communicate()
    return got, beyond, longest


def summary(seconds):
    seconds = sorted(seconds)
    pick = lambda q: seconds[min(len(seconds) - 1, int(q * len(seconds)))]
    return "%8.1f %8.1f %8.1f" % (1e3 * pick(0.5), 1e3 * pick(0.9), 1e3 * seconds[-1])


def main():
    signals = int(sys.argv[1]) if len(sys.argv) > 1 else 40
    print("Python %s" % sys.version.split()[0])

    print("\n1. LambertProblem of 200,001 solutions in the main thread (best of 11, ms)")
    print("%-22s %8s %8s %6s" % ("switch interval", "alone", "beside", "ratio"))
    for interval in (0.005, 0.1, 1.0):
        alone, beside = run(SHARE, interval)
        print("%-22s %8.1f %8.1f %6.2f" % ("%g s" % interval, 1e3 * alone, 1e3 * beside, beside / alone))

    print("\n2. LambertProblem of 2,000,001 solutions in the main thread beside calls that hold the lock (s)")
    print("%-22s %8s %20s %6s %8s %8s" % ("calls of", "alone", "beside", "most", "hold", "waited"))
    for hold in (0.3, 1.0):
        got = run(COST_BESIDE_A_HOLD, hold)
        print("%-22s %8.2f %20s %6.2f %8.2f %8.2f" % (
            "%g s" % hold, got["alone"], " ".join("%.2f" % b for b in got["beside"]),
            max(got["beside"]) / got["alone"], got["longest"], got["waited"]))

    print("\n3. Ctrl-C to the main thread's own solve, beside a thread running Python (ms)")
    print("%-22s %8s %8s %8s" % ("switch interval", "median", "p90", "most"))
    for interval in (0.005, 0.1):
        # before and after its first turn, twelve intervals into the solve
        spread = lambda: random.uniform(0.02, 20 * interval + 0.1)
        print("%-22s %s" % ("%g s" % interval, summary(latencies(signals, spread, OWN_SOLVE, interval, 0)[0])))
    print("%-22s %8s %8s %8s %8s %8s" % ("beside a hold, 5 ms", "median", "p90", "most", "beyond", "hold"))
    for hold in (0.3, 1.0):
        spread = lambda: random.uniform(0.5, 3 * hold + 0.5)
        got, beyond, longest = latencies(max(4, signals // 4), spread, OWN_SOLVE, 0.005, hold)
        print("%-22s %s %8.1f %8.1f" % ("calls of %g s" % hold, summary(got), 1e3 * max(beyond), 1e3 * longest))

    print("\n4. A thread running Python beside a main-thread call: its longest wait at a stretch (intervals)")
    print("%-22s %8s %8s %8s %8s" % ("", "5 ms", "", "0.02 s", ""))
    print("%-22s %8s %8s %8s %8s" % ("collector", "on", "off", "on", "off"))
    for what in ("LambertProblem", "plan_lambert"):
        cells = [max(run(WAITED_BESIDE, interval, what, collector)) for interval in (0.005, 0.02)
                 for collector in ("on", "off")]
        print("%-22s %s" % (what, " ".join("%8.1f" % c for c in cells)))

    print("\n5. Ctrl-C to a main thread running Python while others solve in a loop (ms)")
    print("%-38s %8s %8s %8s" % ("others", "median", "p90", "most"))
    spread = lambda: random.uniform(0.05, 0.25)
    for interval in (0.005, 0.1):
        print("switch interval %g s" % interval)
        for what, revs in (("LambertProblem", 500000), ("plan_lambert", 100000)):
            for threads in (1, 4):
                name = "%d x %s, %s solutions" % (threads, what, format(2 * revs + 1, ","))
                got = latencies(signals, spread, OTHERS_SOLVING, what, revs, threads, interval)[0]
                print("%-38s %s" % (name, summary(got)))


if __name__ == "__main__":
    main()
