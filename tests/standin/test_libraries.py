"""Every export of the stand-in library files, called through ctypes.

Each export is called with the C types of its row in the export tables (in
export_tables, shared with the binding tests) and distinct values, so a wrong
prototype on either side shows as a wrong journal line, a wrong output or a
wrong result.
"""

import ctypes

import pytest

from export_tables import exports
from korvane import standin

# How many exports each library file has.
EXPORT_COUNTS = {"Obs": 29, "ObsOps": 14, "Lamod": 31, "Sensor": 22, "SatState": 21, "Vcm": 18, "BatchDC": 8}

CTYPE = {"i": ctypes.c_int32, "l": ctypes.c_int64, "w": ctypes.c_int64, "d": ctypes.c_double, "c": ctypes.c_char}
RESTYPE = {"v": None, "i": ctypes.c_int32, "l": ctypes.c_int64, "c": ctypes.c_char}
CHARS = [-128, 127, 79, -2]
SENTINEL = {"I": -99, "L": -99, "D": -99.5}

# Library files that compute their outputs, tested in files of their own; the
# others follow the fill rule below.
COMPUTED = {"Obs", "ObsOps", "BatchDC"}

# name -> (args, result)
TABLES = {library: {e.name: (e.args, e.result) for e in exports(library)} for library in EXPORT_COUNTS}
# Lamod computes its results for its own input and pairs (test_lamod); these
# exports keep the generic behaviour for pair keys it never handed out, as here.
LAMOD_GENERIC = {"LamodInit", "LamodGet3pAll", "LamodSet3pAll", "LamodGetSenSatDataAll", "LamodGetSenSatDataField",
                 "LamodGetNumPasses", "LamodGetRiseCulmSetTimes", "LamodComputeLookAngle", "LamodGetOrbSenViewdata",
                 "LamodGetViewDataField", "LamodGenObs", "LamodRemoveSenSat", "LamodRemoveAllSenSats"}
CASES = [(library, name) for library, rows in TABLES.items() if library not in COMPUTED for name in rows
         if library != "Lamod" or name in LAMOD_GENERIC]


def load(library, variant=None):
    return ctypes.CDLL(standin.library_path(library, variant))


def elements(values):
    # The journal shows up to four elements, else the first three, "...", the last.
    shown = values if len(values) <= 4 else values[:3] + ["..."] + values[-1:]
    return "[" + " ".join(shown) + "]"


def fill(kind, k, j):
    # What the stand-in writes into element j of its k-th output.
    return {"I": 1000 * (k + 1) + j, "L": 5_000_000_000 + 1000 * k + j, "D": 1000.0 * k + j + 0.25}[kind]


def prepare(export, args):
    """ctypes argument types, argument values, expected journal fields and outputs.

    The outputs are (buffer, expected contents) pairs; every buffer has one
    element (byte) more than the export may write, which must stay untouched.
    """
    argtypes, values, shown, outputs = [], [], [], []
    # Arguments that give the length or start of an array in get small values.
    lengths = {int(a[2]) for a in args if a[2] and not a[3]} | {int(a[3]) for a in args if a[3]}
    starts = {int(a[2]) for a in args if a[3]}
    k = 0
    chars = iter(CHARS * 10)
    for p, (kind, size, ref_a, ref_b, fixed, bufname) in enumerate(args):
        n = int(size) if size else 1
        if kind in "ilwd" and (size or ref_a):
            # Array in: element j of the array at argument p is 100 p + j (+ 0.5),
            # 10**10 more for int64 elements.
            length = 8 if ref_a else n
            ctype = CTYPE[kind]
            offset = {"i": 0, "l": 10**10, "d": 0.5}[kind]
            data = [100 * p + j + offset for j in range(length)]
            first, count = (1, 4) if ref_b else (0, 4) if ref_a else (0, n)
            argtypes.append(ctypes.POINTER(ctype))
            values.append((ctype * length)(*data))
            shown.append(elements([repr(x) for x in data[first:first + count]]))
            continue
        if kind in "ilw":
            if p in starts:
                v = 1
            elif p in lengths:
                v = 4
            elif kind == "i":
                v = -(1000 + p)
            else:
                v = (-1) ** p * (7_000_000_000 + p)
            argtypes.append(CTYPE[kind])
            values.append(v)
            shown.append(str(v))
            continue
        if kind in "dcs":
            if kind == "d":
                v, text = p + 0.375, repr(p + 0.375)
            elif kind == "c":
                code = next(chars)
                v, text = bytes([code & 0xFF]), "c%d" % code
            else:
                v, text = ("text%d" % p).encode(), '"text%d"' % p
            argtypes.append(ctypes.c_char_p if kind == "s" else CTYPE[kind])
            values.append(v)
            shown.append(text)
            continue
        # Outputs, numbered k = 0, 1, ... in argument order.
        shown.append("out")
        if kind == "B":
            text = "%s.%s" % (export, bufname)
            if len(text) > n:
                text = bufname[:n]
            buffer = ctypes.create_string_buffer(b"\x7f" * (n + 1), n + 1)
            argtypes.append(ctypes.c_char_p)
            outputs.append((buffer, text.ljust(n).encode() + b"\x7f"))
        elif kind == "C":
            buffer = (ctypes.c_char * 2)(b"\x7f", b"\x7f")
            argtypes.append(ctypes.POINTER(ctypes.c_char))
            outputs.append((buffer, bytes([ord("A") + k]) + b"\x7f"))
        else:
            ctype = CTYPE[kind.lower()]
            buffer = (ctype * (n + 1))(*[SENTINEL[kind]] * (n + 1))
            argtypes.append(ctypes.POINTER(ctype))
            written = [int(fixed)] if fixed is not None else [fill(kind, k, j) for j in range(n)]
            outputs.append((buffer, written + [SENTINEL[kind]]))
        values.append(buffer)
        k += 1
    return argtypes, values, shown, outputs


def contents(buffer):
    if isinstance(buffer, ctypes.Array) and buffer._type_ is ctypes.c_char:
        return buffer.raw
    return list(buffer)


def expected_result(result):
    kind, value = result[0], result[1:]
    if kind == "v":
        return None
    if kind == "c":
        return bytes([int(value) & 0xFF])
    return int(value)


FORCED = {"i": (-7, -7), "l": (-(2**40 + 5), -(2**40 + 5)), "c": (-128, b"\x80")}


@pytest.fixture(autouse=True)
def clean_journal():
    standin.journal().reset()
    yield standin.journal()


@pytest.mark.parametrize("library", sorted(TABLES))
def test_table_lists_every_export(library):
    assert len(TABLES[library]) == EXPORT_COUNTS[library]


@pytest.mark.parametrize("library,export", CASES)
def test_export_journals_fills_and_returns(library, export, clean_journal):
    args, result = TABLES[library][export]
    function = load(library)[export]
    argtypes, values, shown, outputs = prepare(export, args)
    function.argtypes = argtypes
    function.restype = RESTYPE[result[0]]

    assert function(*values) == expected_result(result)
    line = "%s(%s)" % (export, ", ".join(shown))
    assert clean_journal.lines() == [line]
    assert [contents(b) for b, _ in outputs] == [e for _, e in outputs]

    if result[0] != "v":
        # A forced result replaces the next result only.
        forced, returned = FORCED[result[0]]
        clean_journal.force_int(export, forced)
        assert function(*values) == returned
        assert function(*values) == expected_result(result)
        assert clean_journal.lines() == [line] * 3


@pytest.mark.parametrize(
    "library,variant,missing",
    [("Obs", "no_ObsGetField", "ObsGetField"), ("BatchDC", "no_BatchDCSolve", "BatchDCSolve")],
)
def test_variant_lacks_exactly_its_export(library, variant, missing):
    lib = load(library, variant)
    names = list(TABLES[library])
    assert [n for n in names if hasattr(lib, n)] == [n for n in names if n != missing]
    # The variant journals into the same core as the full library file.
    init = lib[names[0]]
    init.argtypes = [ctypes.c_int64]
    init(2**40)
    assert standin.journal().lines() == ["%s(%d)" % (names[0], 2**40)]


# A count export announces how many elements the list export after it writes.
HAND_ON = [
    # library, count export, its args, list export, list args before the output, elements per count, ctype
    ("Lamod", "LamodGetNumPasses", [ctypes.c_int64(9)], "LamodGetRiseCulmSetTimes", [ctypes.c_int64(9)], 3, ctypes.c_double),
]


@pytest.mark.parametrize("count", [5, 0, -1])
@pytest.mark.parametrize("library,count_export,count_args,list_export,list_args,per,ctype", HAND_ON)
def test_list_export_writes_the_announced_count(library, count_export, count_args, list_export, list_args, per, ctype, count, clean_journal):
    lib = load(library)
    clean_journal.force_int(count_export, count)
    assert lib[count_export](*count_args) == count
    written = max(count, 0) * per
    data = (ctype * (written + 2))(*[-99] * (written + 2))
    lib[list_export](*list_args, data)
    assert list(data[written:]) == [-99, -99]
    assert all(x != -99 for x in data[:written])


@pytest.mark.parametrize(
    "library,export,args,line",
    [
        # Null outputs are left alone and journaled as null.
        ("ObsOps", "ThreeObsToPosVel", [None, None, None, None], "ThreeObsToPosVel(null, null, null, null)"),
        ("BatchDC", "BatchDCGetParams", [None, None, None], "BatchDCGetParams(null, null, null)"),
        # A negative start or length reads nothing.
        ("ObsOps", "ATrackToPosVel", [(ctypes.c_int64 * 2)(1, 2), ctypes.c_int32(-1), ctypes.c_int32(2), None, None, None, None],
         "ATrackToPosVel([], -1, 2, null, null, null, null)"),
        ("ObsOps", "FindTrack", [(ctypes.c_int64 * 2)(1, 2), ctypes.c_int32(-3), ctypes.c_int32(0), None],
         "FindTrack([], -3, 0, null)"),
    ],
)
def test_edge_arguments(library, export, args, line, clean_journal):
    load(library)[export](*args)
    assert clean_journal.lines() == [line]
