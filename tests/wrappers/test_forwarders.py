"""Every forwarder of every binding, reached through the published method
table: the library receives its arguments unchanged and in place, writes its
outputs into the caller's buffers and its result comes back unchanged.  A
forwarder of a binding that is not bound refuses instead of calling."""

import ctypes
import re
import struct

import pytest

import wrapper_support as ws
from korvane import standin
from korvane.errors import NotBoundError

CASES = [
    pytest.param(cls, k, export, id="%s.%s" % (cls, export.name))
    for cls, binding in ws.BINDINGS.items()
    for k, export in enumerate(binding.exports)
]
# Results forced through the stand-in: the full width of each result type.
FORCED = {"i": (-(2**31) + 5, -(2**31) + 5), "l": (-(2**62) - 12345, -(2**62) - 12345),
          "c": (-128, b"\x80"), "d": (-1.25e300, -1.25e300)}
FIRST_FORWARDER = 3          # after initialize, deinitialize, _initialize_function_pointers

_direct = {}


def direct(library):
    """The library file loaded by ctypes at its full path: the same loaded
    library that the binding holds."""
    if library not in _direct:
        _direct[library] = ctypes.CDLL(standin.library_path(library))
    return _direct[library]


@pytest.fixture(scope="module")
def bound():
    """One bound binding per class, released when the module is done."""
    objects = {}

    def get(name):
        if name not in objects:
            objects[name] = ws.bind(ws.binding_class(name))
        return objects[name]

    yield get
    for obj in objects.values():
        obj.deinitialize()


def reset_library_state():
    """The time, environment, observation, observation-operations, orbit-fit and
    look-angle stand-ins keep state: put it back to what it is at load (Lamod
    starts empty, since the numbers it writes follow its input)."""
    time_lib, env_lib = direct("TimeFunc"), direct("EnvConst")
    time_lib.TConRemoveAll()
    time_lib.Set6P(0, 0, ctypes.c_double(0), ctypes.c_double(0), ctypes.c_double(0))
    env_lib.EnvInit(ctypes.c_int64(0))
    for library, init in [("Obs", "ObsInit"), ("ObsOps", "ObsOpsInit"), ("BatchDC", "BatchDCInit"),
                          ("Lamod", "LamodInit")]:
        direct(library)[init](ctypes.c_int64(0))
    standin.journal().reset()


@pytest.fixture
def restore_library_state():
    reset_library_state()
    yield
    reset_library_state()


def same(a, b):
    if isinstance(a, float) and isinstance(b, float):
        return struct.pack("<d", a) == struct.pack("<d", b)
    return a == b


@pytest.mark.usefixtures("restore_library_state")
@pytest.mark.parametrize("cls_name,k,export", CASES)
def test_forwarder_passes_arguments_outputs_and_result_unchanged(cls_name, k, export, bound, journal):
    obj = bound(cls_name)
    restype = ws.RESTYPE[export.result]
    argtypes, direct_values, line, direct_outputs = ws.sample_call(export)
    _, values, _, outputs = ws.sample_call(export)

    function = direct(ws.BINDINGS[cls_name].library)[export.name]
    function.argtypes, function.restype = argtypes, restype
    forward = ws.slot(type(obj), FIRST_FORWARDER + k, restype, argtypes)

    # Both calls start from the same library state: some exports change it.
    reset_library_state()
    expected = function(*direct_values)
    direct_lines = journal.lines()
    reset_library_state()
    result = forward(obj, *values)

    # One journal line each, the same line: the same export got the same values.
    assert direct_lines + journal.lines() == [line, line]
    assert same(result, expected)
    assert [bytes(o) for o in outputs] == [bytes(o) for o in direct_outputs]

    if export.result != "v":
        forced, returned = FORCED[export.result]
        if export.result == "d":
            journal.force_double(export.name, forced)
        else:
            journal.force_int(export.name, forced)
        assert same(forward(obj, *values), returned)


@pytest.mark.parametrize("state", ["new", "released"])
@pytest.mark.parametrize("cls_name", list(ws.BINDINGS))
def test_forwarders_of_an_unbound_binding_refuse(cls_name, state, journal):
    cls = ws.binding_class(cls_name)
    if state == "new":
        obj = cls()
    else:
        obj = ws.bind(cls)
        obj.deinitialize()
    for k, export in enumerate(ws.BINDINGS[cls_name].exports):
        argtypes, values, _, _ = ws.sample_call(export)
        forward = ws.slot(cls, FIRST_FORWARDER + k, ws.RESTYPE[export.result], argtypes)
        with pytest.raises(NotBoundError, match=r"\b%s\b" % re.escape(export.name)):
            forward(obj, *values)
    assert journal.lines() == []
