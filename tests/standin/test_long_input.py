"""Outside text far longer than the library reads, handed to every stand-in
export that parses text.  Each runs in a fresh interpreter, so an export that
overruns its stack fails its own case instead of the whole run."""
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
name = written(path, "18263 0 32 0.355 0 0.1 0.2" + LONG + "\\n6P 1 1 0 60 5" + LONG + "\\n")
codes = [tf.TConLoadFile(name), tf.TConRemoveAll(), tf.TimeFuncLoadFile(name), tf.IsTConFileLoaded()]
print(json.dumps(codes))
""", [0, 0, 0, 1]),
    "EnvLoadFile": ("""
env = lib("EnvConst", ("EnvLoadFile", I, [S]), ("EnvGetFkIdx", I, []))
print(json.dumps([env.EnvLoadFile(written(path, "FK=4" + LONG + "\\n")), env.EnvGetFkIdx()]))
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
code = lam.LamodLoadFile(written(path, "SATELLITE 5 800 45 0 0 27000" + LONG + "\\n"))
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


@pytest.mark.parametrize("export", list(CASES))
def test_long_text_is_read_only_to_its_width(export, tmp_path):
    script, expected = CASES[export]
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([SRC] + [p for p in [os.environ.get("PYTHONPATH")] if p]))
    proc = subprocess.run([sys.executable, "-c", PREAMBLE + script, str(tmp_path / "input.txt")],
                          capture_output=True, text=True, env=env, timeout=120)
    assert proc.returncode == 0, proc.stderr
    assert json.loads(proc.stdout) == expected
