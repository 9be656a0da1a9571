"""Every export of the stand-in library files, called through ctypes.

The export tables below are written from the library's documented interface,
independently of the C++ sources: each export is called with the C types of
its table row and distinct values, so a wrong prototype on either side shows as
a wrong journal line, a wrong output or a wrong result.

Table notation, one export a line:  Name arg arg ... -> result
  i int32, l int64, w 64-bit value, d double, c char, s text  (in, by value)
  i3 d128 l2 ...      array in of that many elements
  l[1]                array in, its length is argument 1
  l[1:2]              array in, elements arg1 .. arg1+arg2-1 are read
  I L D C             one int32, int64, double or char out
  I256 D3 ...         array out of that many elements
  I=2                 one int32 out that gets exactly 2
  B512:name           text buffer out, 512 bytes, named `name`
  w*16                sixteen w
  result: v (nothing), i<value>, l<value> or c<code>, the result when not forced
"""

import ctypes
import re

import pytest

from korvane import standin

EXPORTS = {
    "Obs": """
        ObsInit l -> i0
        ObsGetInfo B128:infoStr -> v
        ObsSetTTYYear i -> v
        ObsLoadFile s -> i0
        ObsSaveFile s i i -> i0
        ObsRemove l -> i0
        ObsRemoveAll -> i0
        ObsGetCount -> i3
        ObsGetLoaded i L3 -> v
        ObsLoadCard s -> i0
        ObsAddFrB3Card s -> l6000000011
        ObsAddFrFields c i i d d d d d d d d c i i i i d3 d3 d128 -> l6000000012
        ObsGetAllFields l C I I D D D D D D D D C I I I I D3 D3 D128 -> i0
        ObsUpdateFrFields l c d d d d d d d c i i i i d3 d3 d128 -> i0
        ObsGetField l i B512:strValue -> i0
        ObsSetField l i s -> i0
        ObsGetB3Card l B512:b3Card -> i0
        ObsGetTTYCard l B512:ttyCard1 B512:ttyCard2 -> i0
        ObsFieldsToB3Card c i i d d d d d d d d c i i i i d3 B512:b3Card -> v
        ObsFieldsToTTYCard c i i d d d d d d d d c d3 B512:ttyCard1 B512:ttyCard2 -> v
        ObsFieldsToObsKey i i d -> l6000000013
        ObsB3Parse s C I I D D D D D D D D C I I I I D3 -> i0
        ObsLoadFileGID s i -> i0
        ObsSaveFileGID s i i i -> i0
        ObsRemoveGID i -> i0
        ObsGetCountGID i -> i2
        ObsGetLoadedGID i i L2 -> v
        ObsTypeCToI c -> i9
        ObsTypeIToC i -> c90
    """,
    "ObsOps": """
        ObsOpsInit l -> i0
        ObsOpsGetInfo B128:infoStr -> v
        IomodLoadFile s -> i0
        IomodSaveFile s i i -> i0
        IomodGetIpCard B512:iomodIPCard -> v
        IomodGetIpAll I I I I B8:satName I I D128 -> v
        IomodSetIpAll i i i i s i i d128 -> v
        IomodGetIpField i B512:retVal -> v
        IomodSetIpField i s -> v
        ManyObsToPosVel l[1] i D D3 D3 L3 -> i0
        ThreeObsToPosVel l3 D D3 D3 -> i0
        TwoObsToPosVel l2 D D3 D3 -> i0
        FindTrack l[1] i i I -> i0
        ATrackToPosVel l[1:2] i i D D3 D3 L3 -> i0
    """,
    "Lamod": """
        LamodInit l -> i0
        LamodGetInfo B128:infoStr -> v
        LamodLoadFile s -> i0
        LamodLoadCard s -> i0
        LamodSaveFile s i i -> i0
        LamodGetNumOfSensSats I=2 I=3 -> v
        LamodGetSenNums I2 -> v
        LamodGetSatNums I3 -> v
        LamodGet1pCard B512:lamod1PCard -> v
        LamodGet1pAll I D D D I I I I C I D -> v
        LamodSet1pAll i d d d i i i i c i d -> v
        LamodGet1pField i B512:retVal -> v
        LamodSet1pField i s -> v
        LamodGet3pAll I I3 -> v
        LamodSet3pAll i i3 -> v
        LamodGetObsFileName B512:obsFile -> v
        LamodSetObsFileName s -> v
        LamodSenSatVisible i l -> i1
        LamodInitSenSat i l -> l6000000021
        LamodGetSenSatDataAll l I I D D D D -> i0
        LamodGetSenSatDataField l i B512:retVal -> i0
        LamodGetNumPasses l -> i2
        LamodGetRiseCulmSetTimes l D6 -> i0
        LamodComputeLookAngle l d I D6 D9 D9 -> i0
        LamodGetOrbSenViewdata l D3 D3 D5 I I D4 -> i0
        LamodGetViewDataField l i D -> v
        LamodCompRaDec d3 D D I I D I I D -> v
        LamodGenObs l i c B512:obsLine1 B512:obsLine2 I -> i0
        LamodRemoveSenSat l -> i0
        LamodRemoveAllSenSats -> i0
        LamodReset -> v
    """,
    "Sensor": """
        SensorInit w -> i0
        SensorGetInfo w -> v
        SensorLoadFile w -> i0
        SensorLoadCard w -> i0
        SensorSaveFile w i i -> i0
        SensorRemove i -> i0
        SensorRemoveAll -> i0
        SensorGetCount -> i3
        SensorGetLoaded i w -> v
        SensorGetLocAll i w*6 -> i0
        SensorSetLocAll i d d w w i c -> i0
        SensorGetLocField i i w -> i0
        SensorSetLocField i i w -> i0
        SensorGet1L i w*16 -> i0
        SensorSet1L i c c i d c d d d d d i i i d i d -> i0
        SensorGet2L i w*11 -> i0
        SensorSet2L i c d d d d i d d d d d -> i0
        SensorGetLimField i i w -> i0
        SensorSetLimField i i w -> i0
        SensorGetLines i w w w -> i0
        SensorGetOrbSatKey i w -> i0
        SensorSetOrbSatKey i w -> i0
    """,
    "SatState": """
        SatStateInit w -> i0
        SatStateGetInfo w -> v
        SatStateLoadFile w i -> i0
        SatStateSaveFile w i i i -> i0
        SatStateRemoveSat w -> i0
        SatStateRemoveSatAll w -> i0
        SatStateRemoveAllSats -> i0
        SatStateReset -> v
        SatStateGetCount -> i3
        SatStateGetLoaded i w -> v
        SatStateNumToKey i -> l6000000031
        SatStateGetSatDataAll w*20 -> i0
        SatStateGetSatDataField w i w -> i0
        SatStateInitSat w -> i0
        SatStateMse w d w*5 -> i0
        SatStateDs50UTC w d w*5 -> i0
        SatStateGetPropOut w i w -> i0
        SatStateEphCom w w d i w -> i0
        SatStateHasCovMtx w -> i1
        SatStateGetCovUVW w d w -> i0
        SatStateGenEphFile w d d d w i -> i0
    """,
    "Vcm": """
        VcmInit w -> i0
        VcmGetInfo w -> v
        VcmLoadFile w -> i0
        VcmSaveFile w i i -> i0
        VcmRemoveSat w -> i0
        VcmRemoveAllSats -> i0
        VcmGetCount -> i3
        VcmGetLoaded i w -> v
        VcmAddSatFrLines w -> l6000000041
        VcmAddSatFrFields w w -> l6000000042
        VcmUpdateSatFrFields w w w -> i0
        VcmGetField w i w -> i0
        VcmSetField w i w -> i0
        VcmGetAllFields w*33 -> i0
        VcmGetLines w w -> i0
        Vcm1LineToMultiLine w w -> i0
        VcmGetSatKey i -> l6000000043
        VcmFieldsToSatKey i w -> l6000000044
    """,
    "BatchDC": """
        BatchDCInit l -> i0
        BatchDCGetInfo B128:infoStr -> v
        BatchDCLoadFile s -> i0
        BatchDCLoadCard s -> i0
        BatchDCSaveFile s i i -> i0
        BatchDCGetParams I256 D256 B512:paramStr -> v
        BatchDCSetParams i256 d256 s -> v
        BatchDCSolve l I256 D256 B512:dcEltStrs -> i0
    """,
}

# How many exports each library file has.
EXPORT_COUNTS = {"Obs": 29, "ObsOps": 14, "Lamod": 31, "Sensor": 22, "SatState": 21, "Vcm": 18, "BatchDC": 8}

CTYPE = {"i": ctypes.c_int32, "l": ctypes.c_int64, "w": ctypes.c_int64, "d": ctypes.c_double, "c": ctypes.c_char}
RESTYPE = {"v": None, "i": ctypes.c_int32, "l": ctypes.c_int64, "c": ctypes.c_char}
TOKEN = re.compile(r"^([ilwdcsILDCB])(\d+)?(?:\[(\d+)(?::(\d+))?\])?(?:=(-?\d+))?(?::(\w+))?$")
CHARS = [-128, 127, 79, -2]
SENTINEL = {"I": -99, "L": -99, "D": -99.5}


def parse(library):
    rows = {}
    for line in EXPORTS[library].strip().splitlines():
        left, result = line.split("->")
        name, *tokens = left.split()
        args = []
        for token in tokens:
            kind, _, times = token.partition("*")
            args += [kind] * int(times or 1)
        rows[name] = ([TOKEN.match(a).groups() for a in args], result.strip())
    return rows


TABLES = {library: parse(library) for library in EXPORTS}
CASES = [(library, name) for library, rows in TABLES.items() for name in rows]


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


@pytest.mark.parametrize("library", sorted(EXPORTS))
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
    ("Obs", "ObsGetCount", [], "ObsGetLoaded", [ctypes.c_int32(1)], 1, ctypes.c_int64),
    ("Obs", "ObsGetCountGID", [ctypes.c_int32(7)], "ObsGetLoadedGID", [ctypes.c_int32(7), ctypes.c_int32(1)], 1, ctypes.c_int64),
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


def test_reset_forgets_the_announced_count(clean_journal):
    lib = load("Obs")
    clean_journal.force_int("ObsGetCount", 6)
    lib.ObsGetCount()
    clean_journal.reset()
    data = (ctypes.c_int64 * 7)(*[-99] * 7)
    lib.ObsGetLoaded(ctypes.c_int32(0), data)
    assert list(data) == [5_000_000_000, 5_000_000_001, 5_000_000_002] + [-99] * 4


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
