"""Running a script in a fresh interpreter: sequences that could crash the
interpreter run there, so that a crash fails one test, not the run."""

import json
import os
import subprocess
import sys

TESTS = os.path.dirname(os.path.abspath(__file__))


def run_fresh(script, *args, expect_ok=True):
    """Runs `script` with `args` in a new interpreter and returns what it
    printed last, read as JSON.  A crash (a signal) fails with its output."""
    path = [TESTS] + ([os.environ["PYTHONPATH"]] if os.environ.get("PYTHONPATH") else [])
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(path))
    proc = subprocess.run([sys.executable, "-c", script, *map(str, args)], capture_output=True, text=True,
                          env=env, timeout=300)
    assert proc.returncode >= 0, "interpreter died by signal %d:\n%s" % (-proc.returncode, proc.stderr)
    if expect_ok:
        assert proc.returncode == 0, proc.stderr
    lines = proc.stdout.strip().splitlines()
    return json.loads(lines[-1]) if lines else None
