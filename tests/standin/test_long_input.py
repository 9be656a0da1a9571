"""Outside text far longer than the library reads, handed to every stand-in
export that parses text, and files without end or past the bounds of a read,
handed to every stand-in export that reads a file.  Each runs in a fresh
interpreter with a time limit, so an export that overruns its stack or never
returns fails its own case instead of the whole run."""
import json
import os
import subprocess
import sys

import pytest

import korvane

SRC = os.path.dirname(os.path.dirname(os.path.abspath(korvane.__file__)))

PREAMBLE = """
import ctypes, json, sys
from korvane import standin
D, I, L, S = ctypes.c_double, ctypes.c_int32, ctypes.c_int64, ctypes.c_char_p
def lib(name, *signatures):
    handle = ctypes.CDLL(standin.library_path(name))
    for export, restype, argtypes in signatures:
        getattr(handle, export).restype, getattr(handle, export).argtypes = restype, argtypes
    return handle
def written(path, text):
    with open(path, "w") as f:
        f.write(text)
    return path.encode()
LONG = " " * 600 + "x" * 100000        # past the card width: never read
LONG_LINE = " " * 600 + "x" * 7000     # a file line past the card width, within the line bound
path = sys.argv[1]
"""

CASES = {
    # The group's width is 20: the fraction is read to 11 digits.
    "DTGToUTC": ("""
tf = lib("TimeFunc", ("DTGToUTC", D, [S]))
print(json.dumps([tf.DTGToUTC(b"2024/001." + b"1" * 30000), tf.DTGToUTC(b" " * 30000 + b"2024/001")]))
""", [27029.11111111111, 0.0]),
    "TConLoadFile": ("""
tf = lib("TimeFunc", ("TConLoadFile", I, [S]), ("TimeFuncLoadFile", I, [S]), ("TConRemoveAll", I, []),
         ("IsTConFileLoaded", I, []))
name = written(path, "18263 0 32 0.355 0 0.1 0.2" + LONG_LINE + "\\n6P 1 1 0 60 5" + LONG_LINE + "\\n")
codes = [tf.TConLoadFile(name), tf.TConRemoveAll(), tf.TimeFuncLoadFile(name), tf.IsTConFileLoaded()]
print(json.dumps(codes))
""", [0, 0, 0, 1]),
    "EnvLoadFile": ("""
env = lib("EnvConst", ("EnvLoadFile", I, [S]), ("EnvGetFkIdx", I, []))
print(json.dumps([env.EnvLoadFile(written(path, "FK=4" + LONG_LINE + "\\n")), env.EnvGetFkIdx()]))
""", [0, 4]),
    "EnvSetGeoStr": ("""
env = lib("EnvConst", ("EnvSetGeoStr", None, [S]))
env.EnvSetGeoStr(b"W" * 100000)
print(json.dumps(len(standin.journal().last_error())))
""", len('EnvSetGeoStr: unknown GEO model ""') + 512),
    "LamodLoadCard": ("""
lam = lib("Lamod", ("LamodLoadCard", I, [S]), ("LamodGetNumOfSensSats", None, [ctypes.c_void_p] * 2))
n = I()
codes = [lam.LamodLoadCard(("SENSOR 1 0 0 0" + LONG).encode()), lam.LamodLoadCard(b"1" * 100000)]
lam.LamodGetNumOfSensSats(ctypes.byref(n), None)
print(json.dumps(codes + [n.value]))
""", [0, 2, 1]),
    "LamodLoadFile": ("""
lam = lib("Lamod", ("LamodLoadFile", I, [S]), ("LamodGetNumOfSensSats", None, [ctypes.c_void_p] * 2))
n = I()
code = lam.LamodLoadFile(written(path, "SATELLITE 5 800 45 0 0 27000" + LONG_LINE + "\\n"))
lam.LamodGetNumOfSensSats(None, ctypes.byref(n))
print(json.dumps([code, n.value]))
""", [0, 1]),
    "LamodSet1pField": ("""
lam = lib("Lamod", ("LamodSet1pField", None, [I, S]), ("LamodGet1pField", None, [I, S]))
lam.LamodSet1pField(4, ("2.5" + LONG).encode())
out = ctypes.create_string_buffer(512)
lam.LamodGet1pField(4, out)
print(json.dumps(out.value.decode()))
""", "2.5"),
    "LamodSetObsFileName": ("""
lam = lib("Lamod", ("LamodSetObsFileName", None, [S]), ("LamodGetObsFileName", None, [S]))
lam.LamodSetObsFileName(b"o" * 100000)
out = ctypes.create_string_buffer(b"#" * 513, 513)
lam.LamodGetObsFileName(out)
print(json.dumps(out.raw.decode()))
""", "o" * 512 + "#"),
}


def run_fresh(script, *args):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([SRC] + [p for p in [os.environ.get("PYTHONPATH")] if p]))
    proc = subprocess.run([sys.executable, "-c", PREAMBLE + script, *map(str, args)],
                          capture_output=True, text=True, env=env, timeout=120)
    assert proc.returncode == 0, proc.stderr
    return json.loads(proc.stdout)


@pytest.mark.parametrize("export", list(CASES))
def test_long_text_is_read_only_to_its_width(export, tmp_path):
    script, expected = CASES[export]
    assert run_fresh(script, tmp_path / "input.txt") == expected


# Every file reader: a script that binds `load(path)` and `probe()` (what the
# library holds that a load changes), a file the reader takes, and its codes
# for a line past the line bound and for a file past the total.
OBS = """
obs = lib("Obs", ("ObsLoadFile", I, [S]), ("ObsLoadFileGID", I, [S, I]), ("ObsGetCount", I, []))
probe = obs.ObsGetCount
"""
B3 = "B3 U 12345 211 25000.5 10.25 -45.5 1234.5 -0.125 0.01 -0.02 1e-07 2 3 1 99999 -7 7000 -1.5 0.25"
TCON = """
tf = lib("TimeFunc", ("TConLoadFile", I, [S]), ("TimeFuncLoadFile", I, [S]), ("IsTConFileLoaded", I, []))
probe = tf.IsTConFileLoaded
"""
READERS = {
    "ObsLoadFile": (OBS + "load = obs.ObsLoadFile", B3, 2, 1, (0, 1)),
    "ObsLoadFileGID": (OBS + "load = lambda name: obs.ObsLoadFileGID(name, 3)", B3, 2, 1, (0, 1)),
    "IomodLoadFile": ("""
io = lib("ObsOps", ("IomodLoadFile", I, [S]), ("IomodGetIpCard", None, [S]))
load = io.IomodLoadFile
def probe():
    card = ctypes.create_string_buffer(512)
    io.IomodGetIpCard(card)
    return card.raw.decode().strip()
""", "IP 1 0 5 0 3:abc 0 0", 1, 1, ("IP 0 0 0 0 0: 0 0", "IP 1 0 5 0 3:abc 0 0")),
    "BatchDCLoadFile": ("""
dc = lib("BatchDC", ("BatchDCLoadFile", I, [S]), ("BatchDCGetParams", None, [ctypes.c_void_p] * 3))
load = dc.BatchDCLoadFile
def probe():
    text = ctypes.create_string_buffer(513)
    dc.BatchDCGetParams((I * 200)(), (D * 200)(), text)
    return text.value.decode()
""", "BATCHDC\ntext 41\nints" + " 0" * 200 + "\nreals" + " 0" * 200, 1, 1, ("", "A")),
    "LamodLoadFile": ("""
lam = lib("Lamod", ("LamodLoadFile", I, [S]), ("LamodGetNumOfSensSats", None, [ctypes.c_void_p] * 2))
load = lam.LamodLoadFile
def probe():
    n = I()
    lam.LamodGetNumOfSensSats(ctypes.byref(n), None)
    return n.value
""", "SENSOR 1 0 0 0", 2, 1, (0, 1)),
    "TConLoadFile": (TCON + "load = tf.TConLoadFile", "18263 0 32 0.355 0 0.1 0.2", 2, 1, (0, 1)),
    "TimeFuncLoadFile": (TCON + "load = tf.TimeFuncLoadFile", "18263 0 32 0.355 0 0.1 0.2", 2, 1, (0, 1)),
    "EnvLoadFile": ("""
env = lib("EnvConst", ("EnvLoadFile", I, [S]), ("EnvGetFkIdx", I, []))
load, probe = env.EnvLoadFile, env.EnvGetFkIdx
""", "FK=4", 2, 1, (5, 4)),
}

LOADS = """
names = json.loads(sys.argv[2])
results = []
for name in names:
    code = load(name.encode())
    results.append([code, standin.journal().last_error(), probe()])
print(json.dumps(results))
"""

TOTAL = 64 << 20   # bytes a reader reads of one file


@pytest.fixture(scope="module")
def past_the_total(tmp_path_factory):
    """Blank lines that every reader passes over, one byte more than the total."""
    path = tmp_path_factory.mktemp("total") / "blank.txt"
    with open(path, "wb") as f:
        f.write((b" " * 511 + b"\n") * (TOTAL // 512) + b"\n")
    yield str(path)
    os.remove(path)


@pytest.mark.parametrize("export", list(READERS))
def test_file_reading_stops_at_the_line_and_total_bounds(export, tmp_path, past_the_total):
    script, good, line_code, total_code, (before, after) = READERS[export]
    long_line = tmp_path / "long.txt"
    long_line.write_text(good + "\n" + "x" * 8193 + "\n" + good + "\n")
    edge = tmp_path / "edge.txt"                       # the longest line read, '\r' of "\r\n" aside
    edge.write_bytes(good.encode() + b"\n" + b" " * 8192 + b"\r\n")
    long_at = good.count("\n") + 2
    results = run_fresh(script + LOADS, tmp_path, json.dumps(["/dev/zero", str(long_line), past_the_total, str(edge)]))
    assert results[:3] == [
        [line_code, "%s: /dev/zero:1: line longer than 8192 bytes" % export, before],
        [line_code, "%s: %s:%d: line longer than 8192 bytes" % (export, long_line, long_at), before],
        [total_code, '%s: "%s" is longer than %d bytes' % (export, past_the_total, TOTAL), before],
    ]
    edge_code, _, edge_probe = results[3]
    # Obs reads no line longer than a card, whatever it holds.
    assert (edge_code, edge_probe) == ((2, before) if export.startswith("Obs") else (0, after))
