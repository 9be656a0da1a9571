"""Running a script in a fresh interpreter: sequences that could crash the
interpreter run there, so that a crash fails one test, not the run."""

import json
import os
import subprocess
import sys

TESTS = os.path.dirname(os.path.abspath(__file__))


def run_fresh(script, *args, expect_ok=True, preexec_fn=None, lines=1):
    """Runs `script` with `args` in a new interpreter and returns what it
    printed last, read as JSON (with `lines`, a list of its last lines, each
    read so).  A crash (a signal) fails with its output.  `preexec_fn` runs
    in the child before the interpreter starts, as subprocess runs it."""
    path = [TESTS] + ([os.environ["PYTHONPATH"]] if os.environ.get("PYTHONPATH") else [])
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(path))
    proc = subprocess.run([sys.executable, "-c", script, *map(str, args)], capture_output=True, text=True,
                          env=env, timeout=300, preexec_fn=preexec_fn)
    assert proc.returncode >= 0, "interpreter died by signal %d:\n%s" % (-proc.returncode, proc.stderr)
    if expect_ok:
        assert proc.returncode == 0, proc.stderr
    printed = [json.loads(line) for line in proc.stdout.strip().splitlines()[-lines:]]
    if lines > 1:
        return printed
    return printed[0] if printed else None
