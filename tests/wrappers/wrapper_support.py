"""What the binding tests share: the export table of every binding, sample
arguments for each export, and ctypes access to a binding's C side (its
pointer fields and its published method table).

Export tables, one export a line, in table order:  Name arg arg ... -> result
  i int32   l int64   w 64-bit value (int64 at C level)   d double   c char
  s text in
  p an int64 that the library reads as an address (a zero-filled block)
  i3 d128 l2 ...   array in of that many elements
  l[1]             array in whose length is argument 1
  l[1:2]           array in, elements arg1 .. arg1+arg2-1 are read
  I L D C          one int32 / int64 / double / char out
  I3 D128 ...      array out of that many elements
  B512             text buffer out of 512 bytes
  x*16             sixteen x
  result: v nothing, i int32, l int64, d double, c char
"""

import contextlib
import ctypes
import os
import re
from collections import namedtuple

from korvane import standin

Binding = namedtuple("Binding", "module cls library exports")
Export = namedtuple("Export", "name args result")
Arg = namedtuple("Arg", "kind size ref_a ref_b")

_TABLES = [
    ("earth_model_binding", "EnvConstWrapper", "EnvConst", """
        EnvInit l -> i
        EnvGetInfo B128 -> v
        EnvLoadFile s -> i
        EnvSaveFile s i i -> i
        EnvGetFkIdx -> i
        EnvSetFkIdx i -> v
        EnvGetGeoIdx -> i
        EnvSetGeoIdx i -> v
        EnvGetGeoStr B6 -> v
        EnvSetGeoStr s -> v
        EnvGetGeoConst i -> d
        EnvGetFkConst i -> d
        EnvGetFkPtr -> l
    """),
    ("timekeeping_binding", "TimeFuncWrapper", "TimeFunc", """
        TimeFuncInit l -> i
        TimeFuncGetInfo B128 -> v
        TConLoadFile s -> i
        TimeFuncLoadFile s -> i
        IsTConFileLoaded -> i
        TConSaveFile s i i -> i
        TConAddARec d*7 -> i
        TConAddOne d*6 -> i
        UTCToTConRec d D D D D D -> v
        TConRemoveAll -> i
        UTCToDTG20 d B20 -> v
        UTCToDTG19 d B19 -> v
        UTCToDTG17 d B17 -> v
        UTCToDTG15 d B15 -> v
        DTGToUTC s -> d
        UTCToTAI d -> d
        UTCToUT1 d -> d
        UTCToET d -> d
        TAIToUTC d -> d
        TAIToUT1 d -> d
        YrDaysToUTC i d -> d
        UTCToYrDays d I D -> v
        TimeComps1ToUTC i i i i d -> d
        UTCToTimeComps1 d I I I I D -> v
        TimeComps2ToUTC i i i i i d -> d
        UTCToTimeComps2 d I I I I I D -> v
        ThetaGrnwch d p -> d
        ThetaGrnwchFK4 d -> d
        ThetaGrnwchFK5 d -> d
        TimeConvFrTo i D8 D8 -> v
        Get6P I I D D D -> v
        Set6P i i d d d -> v
        Get6PCardLine B512 -> v
    """),
    ("library_main_binding", "DllMainWrapper", "DllMain", """
        DllMainInit -> l
        DllMainGetInfo B128 -> v
        DllMainLoadFile s -> i
        OpenLogFile s -> i
        CloseLogFile -> v
        GetLastErrMsg B128 -> v
        GetLastInfoMsg B128 -> v
    """),
    ("orbit_fit_binding", "BatchDCWrapper", "BatchDC", """
        BatchDCInit l -> i
        BatchDCGetInfo B128 -> v
        BatchDCLoadFile s -> i
        BatchDCLoadCard s -> i
        BatchDCSaveFile s i i -> i
        BatchDCGetParams I256 D256 B512 -> v
        BatchDCSetParams i256 d256 s -> v
        BatchDCSolve l I256 D256 B512 -> i
    """),
    ("observation_ops_binding", "ObsOpsWrapper", "ObsOps", """
        ObsOpsInit l -> i
        ObsOpsGetInfo B128 -> v
        IomodLoadFile s -> i
        IomodSaveFile s i i -> i
        IomodGetIpCard B512 -> v
        IomodGetIpAll I I I I B8 I I D128 -> v
        IomodSetIpAll i i i i s i i d128 -> v
        IomodGetIpField i B512 -> v
        IomodSetIpField i s -> v
        ManyObsToPosVel l[1] i D D3 D3 L3 -> i
        ThreeObsToPosVel l3 D D3 D3 -> i
        TwoObsToPosVel l2 D D3 D3 -> i
        FindTrack l[1] i i I -> i
        ATrackToPosVel l[1:2] i i D D3 D3 L3 -> i
    """),
    ("covariance_msg_binding", "VcmWrapper", "Vcm", """
        VcmInit w -> i
        VcmGetInfo w -> v
        VcmLoadFile w -> i
        VcmSaveFile w i i -> i
        VcmRemoveSat w -> i
        VcmRemoveAllSats -> i
        VcmGetCount -> i
        VcmGetLoaded i w -> v
        VcmAddSatFrLines w -> l
        VcmAddSatFrFields w w -> l
        VcmUpdateSatFrFields w w w -> i
        VcmGetField w i w -> i
        VcmSetField w i w -> i
        VcmGetAllFields w*33 -> i
        VcmGetLines w w -> i
        Vcm1LineToMultiLine w w -> i
        VcmGetSatKey i -> l
        VcmFieldsToSatKey i w -> l
    """),
    ("lookangle_binding", "LamodWrapper", "Lamod", """
        LamodInit l -> i
        LamodGetInfo B128 -> v
        LamodLoadFile s -> i
        LamodLoadCard s -> i
        LamodSaveFile s i i -> i
        LamodGetNumOfSensSats I I -> v
        LamodGetSenNums I8 -> v
        LamodGetSatNums I8 -> v
        LamodGet1pCard B512 -> v
        LamodGet1pAll I D D D I I I I C I D -> v
        LamodSet1pAll i d d d i i i i c i d -> v
        LamodGet1pField i B512 -> v
        LamodSet1pField i s -> v
        LamodGet3pAll I I3 -> v
        LamodSet3pAll i i3 -> v
        LamodGetObsFileName B512 -> v
        LamodSetObsFileName s -> v
        LamodSenSatVisible i l -> i
        LamodInitSenSat i l -> l
        LamodGetSenSatDataAll l I I D D D D -> i
        LamodGetSenSatDataField l i B512 -> i
        LamodGetNumPasses l -> i
        LamodGetRiseCulmSetTimes l D6 -> i
        LamodComputeLookAngle l d I D6 D9 D9 -> i
        LamodGetOrbSenViewdata l D3 D3 D5 I I D4 -> i
        LamodGetViewDataField l i D -> v
        LamodCompRaDec d3 D D I I D I I D -> v
        LamodGenObs l i c B512 B512 I -> i
        LamodRemoveSenSat l -> i
        LamodRemoveAllSenSats -> i
        LamodReset -> v
    """),
    ("observation_binding", "ObsWrapper", "Obs", """
        ObsInit l -> i
        ObsGetInfo B128 -> v
        ObsSetTTYYear i -> v
        ObsLoadFile s -> i
        ObsSaveFile s i i -> i
        ObsRemove l -> i
        ObsRemoveAll -> i
        ObsGetCount -> i
        ObsGetLoaded i L3 -> v
        ObsLoadCard s -> i
        ObsAddFrB3Card s -> l
        ObsAddFrFields c i i d*8 c i*4 d3 d3 d128 -> l
        ObsGetAllFields l C I I D*8 C I*4 D3 D3 D128 -> i
        ObsUpdateFrFields l c d*7 c i*4 d3 d3 d128 -> i
        ObsGetField l i B512 -> i
        ObsSetField l i s -> i
        ObsGetB3Card l B512 -> i
        ObsGetTTYCard l B512 B512 -> i
        ObsFieldsToB3Card c i i d*8 c i*4 d3 B512 -> v
        ObsFieldsToTTYCard c i i d*8 c d3 B512 B512 -> v
        ObsFieldsToObsKey i i d -> l
        ObsB3Parse s C I I D*8 C I*4 D3 -> i
        ObsLoadFileGID s i -> i
        ObsSaveFileGID s i i i -> i
        ObsRemoveGID i -> i
        ObsGetCountGID i -> i
        ObsGetLoadedGID i i L2 -> v
        ObsTypeCToI c -> i
        ObsTypeIToC i -> c
    """),
    ("sensor_binding", "SensorWrapper", "Sensor", """
        SensorInit w -> i
        SensorGetInfo w -> v
        SensorLoadFile w -> i
        SensorLoadCard w -> i
        SensorSaveFile w i i -> i
        SensorRemove i -> i
        SensorRemoveAll -> i
        SensorGetCount -> i
        SensorGetLoaded i w -> v
        SensorGetLocAll i w*6 -> i
        SensorSetLocAll i d d w w i c -> i
        SensorGetLocField i i w -> i
        SensorSetLocField i i w -> i
        SensorGet1L i w*16 -> i
        SensorSet1L i c c i d c d*5 i*3 d i d -> i
        SensorGet2L i w*11 -> i
        SensorSet2L i c d*4 i d*5 -> i
        SensorGetLimField i i w -> i
        SensorSetLimField i i w -> i
        SensorGetLines i w w w -> i
        SensorGetOrbSatKey i w -> i
        SensorSetOrbSatKey i w -> i
    """),
    ("satellite_state_binding", "SatStateWrapper", "SatState", """
        SatStateInit w -> i
        SatStateGetInfo w -> v
        SatStateLoadFile w i -> i
        SatStateSaveFile w i i i -> i
        SatStateRemoveSat w -> i
        SatStateRemoveSatAll w -> i
        SatStateRemoveAllSats -> i
        SatStateReset -> v
        SatStateGetCount -> i
        SatStateGetLoaded i w -> v
        SatStateNumToKey i -> l
        SatStateGetSatDataAll w*20 -> i
        SatStateGetSatDataField w i w -> i
        SatStateInitSat w -> i
        SatStateMse w d w*5 -> i
        SatStateDs50UTC w d w*5 -> i
        SatStateGetPropOut w i w -> i
        SatStateEphCom w w d i w -> i
        SatStateHasCovMtx w -> i
        SatStateGetCovUVW w d w -> i
        SatStateGenEphFile w d d d w i -> i
    """),
]

_TOKEN = re.compile(r"^([ilwdcspILDCB])(\d+)?(?:\[(\d+)(?::(\d+))?\])?$")


def _parse(text):
    rows = []
    for line in text.strip().splitlines():
        left, result = line.split("->")
        name, *tokens = left.split()
        args = []
        for token in tokens:
            kind, _, times = token.partition("*")
            kind, size, ref_a, ref_b = _TOKEN.match(kind).groups()
            args += [Arg(kind, int(size) if size else None, ref_a and int(ref_a), ref_b and int(ref_b))] * int(
                times or 1
            )
        rows.append(Export(name, args, result.strip()))
    return rows


BINDINGS = {
    cls: Binding("korvane.wrappers." + module, cls, library, _parse(text)) for module, cls, library, text in _TABLES
}


def binding_class(name):
    b = BINDINGS[name]
    module = __import__(b.module, fromlist=[b.cls])
    return getattr(module, b.cls)


# ---------------------------------------------------------------- C side

_HEADER = object.__basicsize__          # the object header: refcount and type
_WORD = ctypes.sizeof(ctypes.c_void_p)
_capsule_pointer = ctypes.PYFUNCTYPE(ctypes.c_void_p, ctypes.py_object, ctypes.c_char_p)(
    ("PyCapsule_GetPointer", ctypes.pythonapi)
)


def fp_fields(obj, count):
    """The `count` pointer fields of a binding, after the method-table pointer and `_library`."""
    base = id(obj) + _HEADER + 2 * _WORD
    return [ctypes.c_void_p.from_address(base + _WORD * k).value or 0 for k in range(count)]


def library_field(obj):
    """The object that the binding's `_library` field holds."""
    address = ctypes.c_void_p.from_address(id(obj) + _HEADER + _WORD).value
    return ctypes.cast(address, ctypes.py_object).value


def slot_address(cls, k):
    """Slot k of the method table that `cls` (or a base of it) publishes."""
    table = _capsule_pointer(cls.__kv_vtable__, b"korvane.vtable")
    return ctypes.c_void_p.from_address(table + _WORD * k).value


def slot(cls, k, restype, argtypes=()):
    """Slot k as a callable taking the binding object first.  PYFUNCTYPE keeps
    the interpreter lock held, as the forwarders expect, and raises the error
    that a slot leaves set."""
    return ctypes.PYFUNCTYPE(restype, ctypes.py_object, *argtypes)(slot_address(cls, k))


def export_addresses(path, names):
    """Entry address of each export of the library file at `path` (None if missing)."""
    lib = ctypes.CDLL(path)
    return [ctypes.cast(getattr(lib, n), ctypes.c_void_p).value if hasattr(lib, n) else None for n in names]


@contextlib.contextmanager
def working_directory(path):
    old = os.getcwd()
    os.chdir(path)
    try:
        yield
    finally:
        os.chdir(old)


def bind(cls, folder=None):
    """A new binding of `cls`, initialised in the stand-in folder."""
    obj = cls()
    with working_directory(folder or standin.folder()):
        obj.initialize()
    return obj


# ---------------------------------------------------------------- sample calls

CTYPE = {"i": ctypes.c_int32, "l": ctypes.c_int64, "w": ctypes.c_int64, "p": ctypes.c_int64,
         "d": ctypes.c_double, "c": ctypes.c_char}
RESTYPE = {"v": None, "i": ctypes.c_int32, "l": ctypes.c_int64, "d": ctypes.c_double, "c": ctypes.c_char}
CHAR_CODES = [-128, 127, 79, -2, 80, 65]
# What ThetaGrnwch-like exports read through a `p` argument: zeros, never FK data.
_ZERO_BLOCK = ctypes.create_string_buffer(64)
_SPARE = 4                                   # extra elements behind every output


def _dtext(v):
    text = repr(float(v))
    return text[:-2] if text.endswith(".0") else text


def _shown(values, fmt):
    shown = values if len(values) <= 4 else values[:3] + [None] + values[-1:]
    return "[" + " ".join("..." if v is None else fmt(v) for v in shown) + "]"


def sample_call(export):
    """(argtypes, values, journal line, output buffers) for one call of `export`.

    Numbers are distinct per place: int32 values need 17 bits, int64 values more
    than 32, doubles carry fractions, chars include -128 and 127, texts have blanks.
    """
    args = export.args
    counts = {a.ref_a for a in args if a.ref_a is not None and a.ref_b is None} | {
        a.ref_b for a in args if a.ref_b is not None}
    starts = {a.ref_a for a in args if a.ref_b is not None}
    argtypes, values, shown, outputs = [], [], [], []
    chars = iter(CHAR_CODES * 4)
    for p, a in enumerate(args):
        if a.kind in "ild" and (a.size or a.ref_a is not None):
            ctype = CTYPE[a.kind]
            n = a.size or 8
            data = [[(p + 1) * 100000 + j, 2**34 + p * 1000 + j, p * 1000 + j + 0.5]["ild".index(a.kind)]
                    for j in range(n)]
            if a.ref_b is not None:
                read = data[2:6]        # start 2, count 4: see the values below
            elif a.ref_a is not None:
                read = data[:4]
            else:
                read = data
            argtypes.append(ctypes.POINTER(ctype))
            values.append((ctype * n)(*data))
            shown.append(_shown(read, _dtext if a.kind == "d" else str))
        elif a.kind in "ilw":
            if p in starts:
                v = 2
            elif p in counts:
                v = 4
            elif a.kind == "i":
                v = (-1) ** (p + 1) * (70000 + 1001 * p)
            else:
                v = (-1) ** p * (2**40 + 1000003 * p + 7)
            argtypes.append(CTYPE[a.kind])
            values.append(v)
            shown.append(str(v))
        elif a.kind == "p":
            v = ctypes.addressof(_ZERO_BLOCK)
            argtypes.append(CTYPE["p"])
            values.append(v)
            shown.append(str(v))
        elif a.kind == "d":
            v = (-1) ** p * (1000.0 * (p + 1) + 0.375)
            argtypes.append(CTYPE["d"])
            values.append(v)
            shown.append(_dtext(v))
        elif a.kind == "c":
            code = next(chars)
            argtypes.append(CTYPE["c"])
            values.append(bytes([code & 0xFF]))
            shown.append("c%d" % code)
        elif a.kind == "s":
            text = "kv file %d.txt" % p
            argtypes.append(ctypes.c_char_p)
            values.append(text.encode("ascii"))
            shown.append('"%s"' % text)
        else:
            # Outputs start out as a sentinel, with spare room behind them.
            n = (a.size or 1) + _SPARE
            if a.kind in "BC":
                buf = ctypes.create_string_buffer(b"\x7f" * n, n)
                argtypes.append(ctypes.c_char_p if a.kind == "B" else ctypes.POINTER(ctypes.c_char))
            else:
                ctype = CTYPE[a.kind.lower()]
                buf = (ctype * n)(*[-99] * n)
                argtypes.append(ctypes.POINTER(ctype))
            values.append(buf)
            outputs.append(buf)
            shown.append("out")
    return argtypes, values, "%s(%s)" % (export.name, ", ".join(shown)), outputs
