"""The binding template: module and class shape, the states New, Bound,
Partly bound and Released with what each leaves in `_library` and the pointer
fields, load and release counting, loader failures, and overrides of the
lifecycle methods reached through the method table.

What a missing file or a variant folder does depends on the libraries the
process has loaded already, so those cases run in a fresh interpreter.
"""

import ctypes
import json
import os
import subprocess
import sys
import weakref

import pytest

import korvane
import wrapper_support as ws
from korvane import standin
from korvane.errors import NotBoundError
from korvane.wrappers._library_files import library_file

NAMES = list(ws.BINDINGS)
HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.dirname(os.path.dirname(os.path.abspath(korvane.__file__)))


def names_of(cls_name):
    return [e.name for e in ws.BINDINGS[cls_name].exports]


def addresses(cls_name):
    return ws.export_addresses(standin.library_path(ws.BINDINGS[cls_name].library), names_of(cls_name))


def call_first_forwarder(obj):
    """The init export's forwarder (slot 3), with a 64-bit argument when it takes one."""
    cls_name = next(c.__name__ for c in type(obj).__mro__ if c.__name__ in ws.BINDINGS)
    export = ws.BINDINGS[cls_name].exports[0]
    argtypes, values, line, _ = ws.sample_call(export)
    forward = ws.slot(type(obj), 3, ws.RESTYPE[export.result], argtypes)
    return forward(obj, *values), line


def run_fresh(script, *args):
    """Runs `script` in a new interpreter; returns what it printed as JSON."""
    path = [SRC, HERE] + ([os.environ["PYTHONPATH"]] if os.environ.get("PYTHONPATH") else [])
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(path))
    proc = subprocess.run([sys.executable, "-c", script, *args], capture_output=True, text=True, env=env,
                          timeout=300)
    assert proc.returncode == 0, proc.stderr
    return json.loads(proc.stdout)


# ---------------------------------------------------------------- the file and its path


@pytest.mark.parametrize("platform, name, folder, expected", [
    ("win32", "EnvConst", r"C:\lib", ("EnvConst.dll", r"C:\lib\EnvConst.dll")),
    ("win32", "BatchDC", "C:\\", ("BatchDC.dll", r"C:\BatchDC.dll")),
    ("win32", "ObsOps", "D:/dlls/", ("ObsOps.dll", "D:/dlls/ObsOps.dll")),
    ("darwin", "EnvConst", "/opt/lib", ("libenvconst.dylib", "/opt/lib/libenvconst.dylib")),
    ("darwin", "BatchDC", "/opt/lib/", ("libbatchdc.dylib", "/opt/lib/libbatchdc.dylib")),
    ("linux", "EnvConst", "/usr/lib/x", ("libenvconst.so", "/usr/lib/x/libenvconst.so")),
    ("linux", "ObsOps", "/", ("libobsops.so", "/libobsops.so")),
])
def test_each_platform_loads_its_file_by_absolute_path_in_the_folder(platform, name, folder, expected):
    """Windows too: the host's safe search there leaves the working
    directory out, so a bare name would not be found in the folder."""
    assert library_file(platform, name, folder) == expected


def test_the_file_rule_is_the_one_the_stand_in_is_built_by():
    for b in ws.BINDINGS.values():
        assert library_file(sys.platform, b.library, standin.folder()) == (
            standin.library_file(b.library), standin.library_path(b.library))


# ---------------------------------------------------------------- shape


@pytest.mark.parametrize("cls_name", NAMES)
def test_module_holds_the_class_and_the_two_ctypes_modules(cls_name):
    b = ws.BINDINGS[cls_name]
    module = __import__(b.module, fromlist=["x"])
    cls = ws.binding_class(cls_name)
    assert {n for n in vars(module) if not n.startswith("__")} == {b.cls, "ctypes", "_ctypes"}
    assert module.ctypes is ctypes
    assert module._ctypes is sys.modules["_ctypes"]
    assert (cls.__module__, cls.__name__) == (b.module, b.cls)
    # Method-table pointer, _library, then one pointer per export.
    assert cls.__basicsize__ >= object.__basicsize__ + ctypes.sizeof(ctypes.c_void_p) * (2 + len(b.exports))
    obj = cls()
    assert not hasattr(obj, "__dict__")
    with pytest.raises(TypeError):
        weakref.ref(obj)
    assert isinstance(type("Sub", (cls,), {})(), cls)     # subclassable at interpreter level


@pytest.mark.parametrize("cls_name", NAMES)
def test_new_binding_holds_none_and_null_pointers(cls_name, journal):
    obj = ws.binding_class(cls_name)()
    assert ws.library_field(obj) is None
    assert ws.fp_fields(obj, len(names_of(cls_name))) == [0] * len(names_of(cls_name))
    assert journal.lines() == []


@pytest.mark.parametrize("cls_name", NAMES)
def test_bound_then_released_binding_keeps_library_and_addresses(cls_name):
    obj = ws.bind(ws.binding_class(cls_name))
    library = ws.library_field(obj)
    assert isinstance(library, ctypes.CDLL)
    # loaded by its absolute path in the folder that was the working directory
    assert library._name == os.path.join(standin.folder(), standin.library_file(ws.BINDINGS[cls_name].library))
    fields = ws.fp_fields(obj, len(names_of(cls_name)))
    assert fields == addresses(cls_name)
    assert 0 not in fields

    assert obj.deinitialize() is None
    assert ws.library_field(obj) is library
    assert ws.fp_fields(obj, len(fields)) == fields


def test_initialize_after_release_binds_again_with_a_new_library_object(journal):
    cls = ws.binding_class("EnvConstWrapper")
    obj = ws.bind(cls)
    first = ws.library_field(obj)
    obj.deinitialize()
    with ws.working_directory(standin.folder()):
        assert obj.initialize() is None
    try:
        assert ws.library_field(obj) is not first
        assert ws.fp_fields(obj, 13) == addresses("EnvConstWrapper")
        result, line = call_first_forwarder(obj)
        assert result == 0 and journal.lines() == [line]
    finally:
        obj.deinitialize()


def test_releases_must_balance_loads_before_forwarders_refuse(journal):
    obj = ws.binding_class("BatchDCWrapper")()
    with ws.working_directory(standin.folder()):
        obj.initialize()
        obj.initialize()
    obj.deinitialize()
    # Loaded twice, released once: still bound.
    result, line = call_first_forwarder(obj)
    assert result == 0 and journal.lines() == [line]
    obj.deinitialize()
    with pytest.raises(NotBoundError):
        call_first_forwarder(obj)
    assert journal.lines() == [line]
    # A release beyond the loads would hand the loader a stale handle.
    library, fields = ws.library_field(obj), ws.fp_fields(obj, 8)
    with pytest.raises(NotBoundError, match="already released"):
        obj.deinitialize()
    assert ws.library_field(obj) is library and ws.fp_fields(obj, 8) == fields


LOAD_COUNT = r"""
import gc, json, os
import wrapper_support as ws
from korvane import standin

path = os.path.realpath(standin.library_path("Sensor"))
def loaded():
    with open("/proc/self/maps") as maps:
        return path in maps.read()

cls = ws.binding_class("SensorWrapper")
seen = [loaded()]
obj = cls()
with ws.working_directory(standin.folder()):
    obj.initialize()
    obj.initialize()
seen.append(loaded())
obj.deinitialize()
seen.append(loaded())
obj.deinitialize()
seen.append(loaded())
dropped = ws.bind(cls)
del dropped
gc.collect()
seen.append(loaded())
print(json.dumps(seen))
"""


@pytest.mark.skipif(not os.path.exists("/proc/self/maps"), reason="reads the process's mappings")
def test_library_stays_loaded_until_releases_balance_loads_and_after_destruction():
    before, twice_loaded, released_once, released_twice, destroyed_bound = run_fresh(LOAD_COUNT)
    assert (before, twice_loaded, released_once, released_twice) == (False, True, True, False)
    # Destroying a bound binding never releases its library.
    assert destroyed_bound is True


# ---------------------------------------------------------------- failures


MISSING_FILE = r"""
import json, os, sys
import wrapper_support as ws

seen = {}
with ws.working_directory(sys.argv[1]):
    for name in ws.BINDINGS:
        obj = ws.binding_class(name)()
        try:
            obj.initialize()
            error = None
        except Exception as e:
            error = type(e).__name__
        seen[name] = [error, ws.library_field(obj) is None, ws.fp_fields(obj, len(ws.BINDINGS[name].exports))]
print(json.dumps(seen))
"""


def test_missing_library_file_raises_the_loaders_error_and_changes_nothing(tmp_path):
    seen = run_fresh(MISSING_FILE, str(tmp_path))
    assert seen == {name: ["OSError", True, [0] * len(names_of(name))] for name in NAMES}


MISSING_EXPORT = r"""
import json, os, sys
import wrapper_support as ws
from korvane import standin
from korvane.errors import NotBoundError

cls_name, variant, previously_bound = sys.argv[1], sys.argv[2], sys.argv[3] == "yes"
binding = ws.BINDINGS[cls_name]
names = [e.name for e in binding.exports]
obj = ws.binding_class(cls_name)()
full_still_loaded = False
if previously_bound:
    with ws.working_directory(standin.folder()):
        obj.initialize()
    obj.deinitialize()              # the last release: the full library goes
full = os.path.realpath(standin.library_path(binding.library))
try:
    with open("/proc/self/maps") as maps:
        full_still_loaded = full in maps.read()
except OSError:
    full_still_loaded = None
before = ws.fp_fields(obj, len(names))
with ws.working_directory(standin.variant_folder(variant)):
    try:
        obj.initialize()
        error = None
    except Exception as e:
        error = type(e).__name__
after = ws.fp_fields(obj, len(names))
library = ws.library_field(obj)
export = binding.exports[0]
argtypes, values, _, _ = ws.sample_call(export)
try:
    ws.slot(type(obj), 3, ws.RESTYPE[export.result], argtypes)(obj, *values)
    refused = False
except NotBoundError:
    refused = True
try:
    obj._initialize_function_pointers()
    rebind_error = None
except Exception as e:
    rebind_error = type(e).__name__
print(json.dumps(dict(
    error=error, before=before, full_still_loaded=full_still_loaded, after=after, rebind_error=rebind_error, refused=refused,
    library=os.path.basename(library._name) if library is not None else None,
    variant=ws.export_addresses(standin.library_path(binding.library, variant), names),
)))
"""


@pytest.mark.parametrize("previously_bound", ["no", "yes"])
@pytest.mark.parametrize(
    "cls_name,missing",
    [("EnvConstWrapper", "EnvGetGeoStr"), ("BatchDCWrapper", "BatchDCSolve"), ("ObsWrapper", "ObsGetField")],
)
def test_missing_export_leaves_the_binding_partly_bound(cls_name, missing, previously_bound):
    seen = run_fresh(MISSING_EXPORT, cls_name, "no_" + missing, previously_bound)
    if seen["full_still_loaded"]:
        # C++ objects with unique linkage make the loader keep a library for good.
        pytest.skip("the stand-in %s library cannot be unloaded here" % ws.BINDINGS[cls_name].library)
    m = names_of(cls_name).index(missing)
    assert seen["error"] == "AttributeError"
    assert seen["library"] == standin.library_file(ws.BINDINGS[cls_name].library)
    assert seen["variant"][m] is None
    # The exports before the missing one are bound to the new library ...
    assert seen["after"][:m] == seen["variant"][:m]
    assert None not in seen["variant"][:m]
    # ... the missing one and all after it keep what they held.
    assert seen["after"][m:] == seen["before"][m:]
    assert (0 in seen["before"][m:]) == (previously_bound == "no")
    assert seen["refused"] is True
    assert seen["rebind_error"] == "AttributeError"


@pytest.mark.parametrize("cls_name", NAMES)
def test_release_and_binding_without_a_library_raise_attribute_error(cls_name, journal):
    obj = ws.binding_class(cls_name)()
    with pytest.raises(AttributeError):
        obj.deinitialize()
    with pytest.raises(AttributeError):
        obj._initialize_function_pointers()
    assert ws.library_field(obj) is None
    assert ws.fp_fields(obj, len(names_of(cls_name))) == [0] * len(names_of(cls_name))
    with pytest.raises(NotBoundError):
        call_first_forwarder(obj)


@pytest.mark.parametrize("method", ["initialize", "deinitialize", "_initialize_function_pointers"])
def test_lifecycle_methods_take_no_arguments(method):
    obj = ws.binding_class("ObsOpsWrapper")()
    with pytest.raises(TypeError):
        getattr(obj, method)(1)
    with pytest.raises(TypeError):
        getattr(obj, method)(x=1)


# ---------------------------------------------------------------- overrides


INITIALIZE, DEINITIALIZE, BIND_POINTERS = 0, 1, 2


def lifecycle_slot(cls, k):
    return ws.slot(cls, k, ctypes.py_object)


def test_initialize_binds_the_pointers_through_the_method_table():
    base = ws.binding_class("LamodWrapper")
    calls = []

    class Recording(base):
        def _initialize_function_pointers(self):
            calls.append(ws.library_field(self))
            return super()._initialize_function_pointers()

    obj = Recording()
    with ws.working_directory(standin.folder()):
        assert obj.initialize() is None
    try:
        assert calls == [ws.library_field(obj)] and calls[0] is not None
        assert ws.fp_fields(obj, 31) == addresses("LamodWrapper")
    finally:
        obj.deinitialize()


def test_an_override_of_the_pointer_binding_that_raises_fails_initialize():
    base = ws.binding_class("SensorWrapper")

    class Failing(base):
        def _initialize_function_pointers(self):
            raise ValueError("no pointers today")

    obj = Failing()
    with ws.working_directory(standin.folder()):
        with pytest.raises(ValueError, match="no pointers today"):
            obj.initialize()
    assert ws.fp_fields(obj, 22) == [0] * 22
    with pytest.raises(NotBoundError):
        call_first_forwarder(obj)
    obj.deinitialize()          # it was loaded before the override ran


@pytest.mark.parametrize("k,method", [(INITIALIZE, "initialize"), (DEINITIALIZE, "deinitialize"),
                                      (BIND_POINTERS, "_initialize_function_pointers")])
def test_override_runs_when_reached_through_the_method_table(k, method):
    base = ws.binding_class("VcmWrapper")
    calls = []

    def override(self):
        calls.append(method)
        return "override result"

    obj = type("Overriding", (base,), {method: override})()
    assert lifecycle_slot(base, k)(obj) == "override result"
    assert calls == [method]
    # The base's own entry runs its body without looking for overrides.
    if method == "initialize":
        with ws.working_directory(standin.folder()):
            assert base.initialize(obj) is None
        assert calls == [method]
        assert ws.fp_fields(obj, 18) == addresses("VcmWrapper")
        base.deinitialize(obj)


def test_override_error_propagates_through_the_method_table():
    base = ws.binding_class("ObsWrapper")

    class Failing(base):
        def deinitialize(self):
            raise RuntimeError("cannot release")

    with pytest.raises(RuntimeError, match="cannot release"):
        lifecycle_slot(base, DEINITIALIZE)(Failing())


def test_plain_binding_runs_its_own_body_through_the_method_table(journal):
    cls = ws.binding_class("ObsOpsWrapper")
    obj = cls()
    with ws.working_directory(standin.folder()):
        assert lifecycle_slot(cls, INITIALIZE)(obj) is None
    assert ws.fp_fields(obj, 14) == addresses("ObsOpsWrapper")
    assert lifecycle_slot(cls, DEINITIALIZE)(obj) is None
    with pytest.raises(NotBoundError):
        call_first_forwarder(obj)
