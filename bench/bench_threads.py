"""How long solves share the interpreter with other threads, measured in one run.

    .venv/bin/python bench/bench_threads.py [signals-per-case]

1. A LambertProblem of 200,001 solutions solved in the main thread, alone and
   beside one thread running Python, in turns, at switch intervals of 5 ms
   (the interpreter's default), 0.1 s and 1 s: the best time of 11 each way
   and their ratio.
2. Ctrl-C sent to that main thread in the middle of a solve of 1e8
   revolutions, beside one thread running Python, at 5 ms and 0.1 s: how long
   until KeyboardInterrupt reaches it (median, 90th percentile, most).  Then
   beside one thread that holds the lock in single C calls of about 0.3 s and
   1 s (a sum over a range) at 5 ms: the same, with the longest hold seen.
3. Ctrl-C sent to a main thread running Python while one or four other
   threads loop over LambertProblem of 1,000,001 solutions or plan_lambert of
   200,001 (their burns millions of objects for the collector to walk): how
   long until KeyboardInterrupt reaches it.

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

# 2 and 3.  The main thread prints when it caught the last KeyboardInterrupt
# (null at first) from within the try that catches the next, so that a
# signal sent once that line is read always finds it there.
# The main thread's own solve beside one thread running Python, or (with a
# hold of argv[2] seconds, not 0) beside one that holds the lock in single C
# calls of about that long, a sum over a range each; it prints the longest
# hold so far with each catch.
OWN_SOLVE = PROBLEM + r"""
sys.setswitchinterval(float(sys.argv[1]))
target, holds = float(sys.argv[2]), [0.0]
def hold():
    n, took = 10**6, 0.0
    while took < target / 4:
        n *= 2
        t = time.perf_counter()
        sum(range(n))
        took = time.perf_counter() - t
    n = int(n * target / took)
    while True:
        t = time.perf_counter()
        sum(range(n))
        holds.append(time.perf_counter() - t)
threading.Thread(target=hold if target else python_running, daemon=True).start()
caught = None
while True:
    try:
        print(json.dumps(caught), flush=True)
        solve(10**9, 10**8)  # minutes of solving
    except KeyboardInterrupt:
        caught = [time.monotonic(), max(holds)]
"""

OTHERS_SOLVING = PROBLEM + r"""
work = solve if sys.argv[1] == "LambertProblem" else plan
revs, threads = int(sys.argv[2]), int(sys.argv[3])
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
    sent delay() seconds after the main thread was ready for it, and the
    longest hold of the lock that the script reports (0 where none)."""
    child = subprocess.Popen([sys.executable, "-c", script, *map(str, args)], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    got, longest = [], 0.0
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
            if isinstance(caught, list):  # the time, and the longest hold so far
                caught, longest = caught
            got.append(caught - sent)
    finally:
        child.kill()
        child.communicate()
    return got, longest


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

    print("\n2. Ctrl-C to the main thread's own solve, beside a thread running Python (ms)")
    print("%-22s %8s %8s %8s" % ("switch interval", "median", "p90", "most"))
    for interval in (0.005, 0.1):
        # before and after its first turn, twelve intervals into the solve
        spread = lambda: random.uniform(0.02, 20 * interval + 0.1)
        print("%-22s %s" % ("%g s" % interval, summary(latencies(signals, spread, OWN_SOLVE, interval, 0)[0])))
    print("%-22s %8s %8s %8s %8s" % ("beside a hold, 5 ms", "median", "p90", "most", "hold"))
    for hold in (0.3, 1.0):
        spread = lambda: random.uniform(0.5, 3 * hold + 0.5)
        got, longest = latencies(max(4, signals // 4), spread, OWN_SOLVE, 0.005, hold)
        print("%-22s %s %8.1f" % ("calls of %g s" % hold, summary(got), 1e3 * longest))

    print("\n3. Ctrl-C to a main thread running Python while others solve in a loop (ms)")
    print("%-38s %8s %8s %8s" % ("others", "median", "p90", "most"))
    spread = lambda: random.uniform(0.05, 0.25)
    for what, revs in (("LambertProblem", 500000), ("plan_lambert", 100000)):
        for threads in (1, 4):
            name = "%d x %s, %s solutions" % (threads, what, format(2 * revs + 1, ","))
            print("%-38s %s" % (name, summary(latencies(signals, spread, OTHERS_SOLVING, what, revs, threads)[0])))


if __name__ == "__main__":
    main()
