"""The README stays true: every python block runs as pasted into a new
interpreter started in the repository's root, and CI runs the README's test
command."""

import os
import re
import subprocess
import sys

import pytest

import korvane

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
    README = f.read()
# The block about the real library is a template: its folder is a placeholder.
PLACEHOLDER = "/path/to/library"


def python_blocks():
    """(section title, code) of every python block, in order."""
    blocks = []
    for m in re.finditer(r"```python\n(.*?)```", README, re.S):
        titles = re.findall(r"^## (.+)$", README[:m.start()], re.M)
        blocks.append((titles[-1] if titles else "top", m.group(1)))
    return blocks


BLOCKS = python_blocks()


def run_as_pasted(code):
    # Where this run imports korvane from, as the environment the README's
    # commands make would provide it.
    where = os.path.dirname(os.path.dirname(os.path.abspath(korvane.__file__)))
    path = [where] + ([os.environ["PYTHONPATH"]] if os.environ.get("PYTHONPATH") else [])
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(path))
    return subprocess.run([sys.executable, "-c", code], cwd=ROOT, env=env, capture_output=True, text=True,
                          timeout=300)


@pytest.mark.parametrize("title, code", [b for b in BLOCKS if PLACEHOLDER not in b[1]],
                         ids=[t for t, c in BLOCKS if PLACEHOLDER not in c])
def test_block_runs_as_pasted(title, code):
    before = visible_files()
    proc = run_as_pasted(code)
    assert proc.returncode == 0, proc.stderr
    assert visible_files() == before  # nothing written into the checkout


def visible_files():
    # Tools keep hidden folders of their own there (.venv, .pytest_cache).
    return {n for n in os.listdir(ROOT) if not n.startswith(".")}


def test_the_real_library_template_stops_only_at_its_placeholder():
    (code,) = [c for _, c in BLOCKS if PLACEHOLDER in c]
    proc = run_as_pasted(code)
    assert proc.returncode == 1 and proc.stderr.strip().splitlines()[-1] == "Exception: TODO: No Bin Found"


def test_the_readme_starts_with_the_two_commands_and_ci_runs_the_second():
    commands = [line[4:] for line in README.split("\n## ")[0].splitlines() if line.startswith("    ")]
    run, test = commands[:2]
    assert run.endswith("examples/session.py") and test.endswith("-m pytest -q")
    with open(os.path.join(ROOT, ".ci", "run"), encoding="utf-8") as f:
        assert test in f.read().splitlines()
    # Both install the build's own requirements, since they build without pip's isolation.
    with open(os.path.join(ROOT, "pyproject.toml"), encoding="utf-8") as f:
        requires = re.search(r"^requires = \[(.*)\]$", f.read(), re.M).group(1)
    for requirement in re.findall(r'"([^"]+)"', requires):
        assert "'%s'" % requirement in run and "'%s'" % requirement in test
