"""ctypes access to the stand-in Obs library file, shared by its tests and
those of ObsOps, which computes from the same observation set."""

import ctypes
import struct
from ctypes import POINTER, c_char, c_char_p, c_double, c_int32, c_int64

from korvane import standin

C, I, L, D, S = c_char, c_int32, c_int64, c_double, c_char_p
CP, IP, LP, DP = POINTER(c_char), POINTER(c_int32), POINTER(c_int64), POINTER(c_double)

# The sixteen observation fields, in the order every export takes them.
NAMES = ("secClass satNum senNum obsTimeDs50UTC elOrDec azOrRA range rangeRate elRate azRate "
         "rangeAccel obsType trackInd ASTAT siteTag spadocTag").split()
CTYPES = [C, I, I] + [D] * 8 + [C, I, I, I, I]
OUTS = [POINTER(t) for t in CTYPES]

OBS_SIGNATURES = {
    "ObsInit": (I, [L]),
    "ObsGetInfo": (None, [S]),
    "ObsSetTTYYear": (None, [I]),
    "ObsLoadFile": (I, [S]),
    "ObsSaveFile": (I, [S, I, I]),
    "ObsRemove": (I, [L]),
    "ObsRemoveAll": (I, []),
    "ObsGetCount": (I, []),
    "ObsGetLoaded": (None, [I, LP]),
    "ObsLoadCard": (I, [S]),
    "ObsAddFrB3Card": (L, [S]),
    "ObsAddFrFields": (L, CTYPES + [DP, DP, DP]),
    "ObsGetAllFields": (I, [L] + OUTS + [DP, DP, DP]),
    "ObsUpdateFrFields": (I, [L, C] + [D] * 7 + [C, I, I, I, I, DP, DP, DP]),
    "ObsGetField": (I, [L, I, S]),
    "ObsSetField": (I, [L, I, S]),
    "ObsGetB3Card": (I, [L, S]),
    "ObsGetTTYCard": (I, [L, S, S]),
    "ObsFieldsToB3Card": (None, CTYPES + [DP, S]),
    "ObsFieldsToTTYCard": (None, CTYPES[:12] + [DP, S, S]),
    "ObsFieldsToObsKey": (L, [I, I, D]),
    "ObsB3Parse": (I, [S] + OUTS + [DP]),
    "ObsLoadFileGID": (I, [S, I]),
    "ObsSaveFileGID": (I, [S, I, I, I]),
    "ObsRemoveGID": (I, [I]),
    "ObsGetCountGID": (I, [I]),
    "ObsGetLoadedGID": (None, [I, I, LP]),
    "ObsTypeCToI": (I, [C]),
    "ObsTypeIToC": (C, [I]),
}


def load(name, signatures):
    lib = ctypes.CDLL(standin.library_path(name))
    for export, (restype, argtypes) in signatures.items():
        fn = getattr(lib, export)
        fn.restype, fn.argtypes = restype, argtypes
    return lib


obs = load("Obs", OBS_SIGNATURES)

SENTINEL = -99


def sample(**changes):
    """An observation as a dict of its nineteen fields."""
    o = dict(secClass=b"U", satNum=12345, senNum=211, obsTimeDs50UTC=25000.5, elOrDec=10.25, azOrRA=-45.5,
             range=1234.5, rangeRate=-0.125, elRate=0.01, azRate=-0.02, rangeAccel=1e-7, obsType=b"2",
             trackInd=3, ASTAT=1, siteTag=99999, spadocTag=-7, pos=(7000.0, -1.5, 0.25), vel=(1.0, 2.0, 3.0),
             extArr=(0.0,) * 128)
    o.update(changes)
    return o


# What get() and parse() return when the library wrote nothing.
UNTOUCHED = {n: b"#" if t is C else SENTINEL for n, t in zip(NAMES, CTYPES)}


def doubles(values):
    return (c_double * len(values))(*values)


def add(o):
    """ObsAddFrFields; the key it returns."""
    return obs.ObsAddFrFields(*[o[n] for n in NAMES], doubles(o["pos"]), doubles(o["vel"]), doubles(o["extArr"]))


def get(key):
    """ObsGetAllFields: (code, fields as a dict); outputs start as sentinels."""
    cells = [t(b"#") if t is C else t(SENTINEL) for t in CTYPES]
    arrays = [doubles([SENTINEL] * n) for n in (3, 3, 128)]
    code = obs.ObsGetAllFields(key, *[ctypes.byref(c) for c in cells], *arrays)
    fields = {n: c.value for n, c in zip(NAMES, cells)}
    fields.update(pos=tuple(arrays[0]), vel=tuple(arrays[1]), extArr=tuple(arrays[2]))
    return code, fields


def text_buffer(width=512):
    """A buffer one byte wider than the library's width, all '#'."""
    return ctypes.create_string_buffer(b"#" * (width + 1), width + 1)


def written(buffer, width=512):
    """What the library wrote into the first `width` bytes; it must not write past them."""
    assert buffer.raw[width:] == b"#", "wrote past the width"
    return buffer.raw[:width]


def card(o):
    """ObsFieldsToB3Card, without the blanks that pad it."""
    buf = text_buffer()
    obs.ObsFieldsToB3Card(*[o[n] for n in NAMES], doubles(o["pos"]), buf)
    raw = written(buf)
    assert raw == raw.rstrip(b" ").ljust(512), "not padded with blanks"
    return raw.rstrip(b" ")


def bits(value):
    """Doubles compared bit for bit (so -0.0 differs from 0.0), others as they are."""
    if isinstance(value, float):
        return struct.pack("<d", value)
    if isinstance(value, (tuple, list)):
        return tuple(bits(v) for v in value)
    return value


def same(a, b):
    return {k: bits(v) for k, v in a.items()} == {k: bits(v) for k, v in b.items()}


def count():
    return obs.ObsGetCount()


def loaded(order=-8):
    """The keys of ObsGetLoaded after a count."""
    n = obs.ObsGetCount()
    keys = (c_int64 * (n + 1))(*[SENTINEL] * (n + 1))
    obs.ObsGetLoaded(order, keys)
    assert keys[n] == SENTINEL
    return list(keys[:n])


def key_of(sat, sen, t):
    return obs.ObsFieldsToObsKey(sat, sen, t)
