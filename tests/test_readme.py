"""The README stays true as a newcomer uses it: every python block runs in a
new interpreter started in the repository's root, as a script and pasted line
by line into the interactive interpreter; every command runs the `.venv`
interpreter on what is in the checkout, or installs a benchmark's pinned peer
into an environment that interpreter made; every path it names exists; and CI
runs the README's test command."""

import glob
import json
import os
import re
import shlex
import subprocess
import sys

import pytest

import korvane
from korvane import standin

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
    README = f.read()
with open(os.path.join(ROOT, "pyproject.toml"), encoding="utf-8") as f:
    PYPROJECT = f.read()
# Where this run imports korvane from, as the environment the README's
# commands make would provide it: the installed package, or src/ in place.
PACKAGE_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(korvane.__file__)))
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


def filled(code):
    """The block as a reader with the library would run it: the template's
    folder is the stand-in's."""
    return code.replace('"%s"' % PLACEHOLDER, repr(standin.folder()))


def run_python(*args):
    path = [PACKAGE_ROOT] + ([os.environ["PYTHONPATH"]] if os.environ.get("PYTHONPATH") else [])
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(path))
    return subprocess.run([sys.executable, *args], cwd=ROOT, env=env, capture_output=True, text=True, timeout=300)


def visible_files():
    # Tools keep hidden folders of their own there (.venv, .pytest_cache).
    return {n for n in os.listdir(ROOT) if not n.startswith(".")}


# The block in argv[1], fed line by line to the interactive console (which
# compiles each statement as the classic interactive interpreter does), then
# the blank line a reader ends a paste with.  Prints, last, what the console
# reported as errors and the type and repr of each value it echoed.
CONSOLE = r'''
import code, json, sys

echoed, errors = [], []


def echo(value):
    if value is not None:
        echoed.append((type(value).__name__, repr(value)))
        print(repr(value))


class Console(code.InteractiveConsole):
    def write(self, data):  # syntax errors and tracebacks
        errors.append(data)


sys.displayhook = echo
console = Console()
for line in sys.argv[1].split("\n") + [""]:
    console.push(line)
print(json.dumps({"echoed": echoed, "errors": "".join(errors)}))
'''


def reads_as_failure(kind, text):
    """An echo a reader takes for a failure: a code other than 0, or False."""
    return (kind == "int" and text != "0") or (kind == "bool" and text == "False")


@pytest.mark.parametrize("title, code", BLOCKS, ids=[t for t, _ in BLOCKS])
def test_block_runs_as_a_script(title, code):
    before = visible_files()
    proc = run_python("-c", filled(code))
    assert proc.returncode == 0, proc.stderr
    assert visible_files() == before  # nothing written into the checkout


@pytest.mark.parametrize("title, code", BLOCKS, ids=[t for t, _ in BLOCKS])
def test_block_runs_pasted_into_the_interactive_interpreter(title, code):
    before = visible_files()
    proc = run_python("-c", CONSOLE, filled(code))
    assert proc.returncode == 0 and proc.stderr == "", proc.stderr
    shown = json.loads(proc.stdout.splitlines()[-1])
    assert shown["errors"] == ""
    assert [text for kind, text in shown["echoed"] if reads_as_failure(kind, text)] == []
    assert visible_files() == before


def test_the_real_library_template_stops_only_at_its_placeholder():
    (code,) = [c for _, c in BLOCKS if PLACEHOLDER in c]
    proc = run_python("-c", code)
    assert proc.returncode == 1 and proc.stderr.strip().splitlines()[-1] == "Exception: TODO: No Bin Found"


def test_the_readme_starts_with_the_two_commands_and_ci_runs_the_second():
    commands = [line[4:] for line in README.split("\n## ")[0].splitlines() if line.startswith("    ")]
    run, test = commands[:2]
    assert run.endswith("examples/session.py") and test.endswith("-m pytest -q")
    with open(os.path.join(ROOT, ".ci", "run"), encoding="utf-8") as f:
        assert test in f.read().splitlines()
    # Both install the build's own requirements, since they build without pip's isolation.
    for requirement in BUILD_REQUIRES:
        assert "'%s'" % requirement in run and "'%s'" % requirement in test


# -- commands and paths named outside the python blocks -----------------------------------


def requirements(text):
    return re.findall(r'"([^"]+)"', text)


BUILD_REQUIRES = requirements(re.search(r"^requires = \[(.*)\]$", PYPROJECT, re.M).group(1))
EXTRAS = dict(
    (name, requirements(listed)) for name, listed in re.findall(
        r"^(\w+) = \[(.*)\]$",
        re.search(r"^\[project\.optional-dependencies\]\n(.*?)(?:^\[|\Z)", PYPROJECT, re.M | re.S).group(1),
        re.M))


def code_spans():
    """Every inline code span and indented code line of the prose, its white
    space made single."""
    prose = re.sub(r"```.*?```", "", README, flags=re.S)
    spans = re.findall(r"`([^`]+)`", prose) + re.findall(r"^ {4}(\S.*)$", prose, re.M)
    return [" ".join(span.split()) for span in spans]


# A Python of any name or path, or a tool run by one.
PYTHON = re.compile(r"(?:.*/)?(?:python|pip|pytest|py\.test|cython)[\d.]*$")
# The other programs the README's commands run.
PROGRAMS = {"test", "cmake", "apt", "apt-get"}


def simple_commands(line):
    """The words of each simple command of a shell line, variable assignments
    in front dropped."""
    lexer = shlex.shlex(line, posix=True, punctuation_chars=True)
    lexer.whitespace_split = True
    commands = [[]]
    for token in lexer:
        if token in ("&&", "||", ";", "|", "&"):
            commands.append([])
        elif commands[-1] or not re.match(r"\w+=", token):
            commands[-1].append(token)
    return commands


def is_command(span):
    """A program with its arguments (a program named alone is a name)."""
    words = [w for w in span.split() if not re.match(r"\w+=", w)]
    return len(words) > 1 and (words[0] in PROGRAMS or bool(PYTHON.match(words[0])))


SPANS = code_spans()
COMMANDS = [span for span in SPANS if is_command(span)]


def script_of(args):
    """The script a Python's arguments run, or None for -m and -c."""
    for arg in args:
        if arg in ("-m", "-c"):
            return None
        if not arg.startswith("-"):
            return arg
    return None


def install_problems(args):
    """What is wrong with the requirements of `pip install args`: the package
    comes from the checkout, built as the set-up commands build it, with
    extras that exist; anything else is a requirement pyproject.toml names."""
    problems = []
    known = BUILD_REQUIRES + [r for listed in EXTRAS.values() for r in listed]
    for requirement in (a for a in args if not a.startswith("-")):
        checkout = re.fullmatch(r"\.(?:\[(.*)\])?", requirement)
        if checkout:
            if "--no-build-isolation" not in args:
                problems.append("%s built in an isolated environment" % requirement)
            extras = checkout.group(1).split(",") if checkout.group(1) else []
            problems += ["no extra %r" % e for e in extras if e not in EXTRAS]
        elif requirement not in known:
            problems.append("%s is not a requirement of pyproject.toml" % requirement)
    return problems


# Environments of the benchmarks' peers, made by the .venv interpreter (so by
# the same Python, which the peers' compiled modules are built for).
PEER_ENVIRONMENTS = {words[3] for command in COMMANDS for words in simple_commands(command)
                     if words[:3] == [".venv/bin/python", "-m", "venv"] and len(words) == 4}
with open(os.path.join(ROOT, ".gitignore"), encoding="utf-8") as f:
    IGNORED = f.read().splitlines()


@pytest.mark.parametrize("command", COMMANDS)
def test_command_runs_the_venv_interpreter_on_the_checkout(command):
    for words in simple_commands(command):
        program, args = words[0], words[1:]
        if words == ["python3", "-m", "venv", ".venv"]:
            continue  # the one Python from outside: it makes .venv
        environment = os.path.dirname(os.path.dirname(program))
        if environment in PEER_ENVIRONMENTS:
            # it installs pinned packages only, into a folder git leaves alone
            assert args[:3] == ["-m", "pip", "install"], words
            assert all(re.fullmatch(r"[\w.-]+==[\w.]+", a) for a in args[3:] if not a.startswith("-")), words
            assert os.path.isabs(environment) or environment.split("/")[0] + "/" in IGNORED, environment
            continue
        if PYTHON.match(program):
            assert program == ".venv/bin/python", words
            script = script_of(args)
            assert script is None or os.path.isfile(os.path.join(ROOT, script)), script
            if args[:3] == ["-m", "pip", "install"]:
                assert install_problems(args[3:]) == []


def test_each_benchmark_has_its_command():
    scripts = {script_of(words[1:]) for command in COMMANDS for words in simple_commands(command)
               if words[0] == ".venv/bin/python"}
    benchmarks = {os.path.relpath(p, ROOT) for p in glob.glob(os.path.join(ROOT, "bench", "bench_*.py"))}
    assert benchmarks
    assert benchmarks - scripts == set()  # every benchmark in the table with its command


def test_every_path_named_exists_in_the_checkout_or_the_installed_package():
    # A path has a slash or the suffix of one of the project's files; library
    # file names (lib<name>.so, ...) and <placeholders> are not paths here,
    # nor are those in the folders the set-up commands make (.venv, build),
    # which a checkout that ran no command lacks.
    made = (".venv/", "build/")
    paths = [span for span in SPANS if span not in COMMANDS and not re.search(r"[\s<(]", span)
             and ("/" in span or span.endswith((".py", ".pyx", ".hpp", ".cpp", ".txt", ".md", ".toml")))
             and not span.startswith(made)]
    missing = [path for path in paths
               if not any((os.path.isdir if path.endswith("/") else os.path.exists)(os.path.join(where, path))
                          for where in (ROOT, PACKAGE_ROOT))]
    assert paths
    assert missing == []
