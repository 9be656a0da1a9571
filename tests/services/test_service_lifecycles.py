"""The observation, observation-operations, batch differential correction and
look-angle services as services: one table of them drives their modules
(names and imports in order), their documentation, their fronts,
construction, load lists, overrides, the mended lifecycle faults and
pickling."""

import hashlib
import importlib
import os
import pickle
from collections import namedtuple

import pytest

from fresh import run_fresh
from korvane import standin
from korvane.data.double_data_buffer import DoubleDataBuffer128, DoubleDataBuffer256
from korvane.data.integer_block import IntDataBuffer256
from geomkit.vector3 import Vector3
from korvane.data.keys.observation_key import ObsKey
from korvane.data.keys.observation_key_pair import ThreeObsKeyArray, TwoObsKeyArray
from korvane.data.keys.observation_key_table import ObsKeyList
from korvane.data.keys.satellite_key import SatKey
from korvane.data.keys.sensor_satellite_key import SenSatKey
from korvane.data.obs import BaseOb
from korvane.errors import LibraryInitError, NotBoundError
from korvane.metasingleton import Metasingleton
from korvane.services.library_main_front import DllMainService

HANDLE = 0x5A5A0000C0DE

FRONT_MODULES = {
    "TimeFuncService": "timekeeping_front", "EnvConstService": "earth_model_front",
    "ZuredFuncService": "zured_math_front", "TleService": "twoline_front", "SpVecService": "state_vector_front",
    "VcmService": "covariance_msg_front", "ExtEphemService": "external_ephemeris_front",
    "Sgp4PropService": "analytic_prop_front", "SpPropService": "special_prop_front", "SensorService": "sensor_front",
    "SatStateService": "satellite_state_front", "ObsService": "observation_front",
    "ObsOpsService": "observation_ops_front", "RotasService": "association_front",
}
INIT_OF = {"TimeFuncService": "TimeFuncInit", "EnvConstService": "EnvInit", "ZuredFuncService": "ZuredFuncInit",
           "TleService": "TleInit", "SpVecService": "SpVecInit", "VcmService": "VcmInit",
           "ExtEphemService": "ExtEphemInit", "Sgp4PropService": "Sgp4PropInit", "SpPropService": "SpPropInit",
           "SensorService": "SensorInit", "SatStateService": "SatStateInit", "ObsService": "ObsInit",
           "ObsOpsService": "ObsOpsInit", "RotasService": "RotasInit"}

GEOMKIT = [("geomkit." + m.lower(), m) for m in ("Vector2", "Quaternionf", "Matrix4f", "Vector3f", "Vector4f",
                                                 "Vector4", "Quaternion", "Matrix4", "Vector3")]
DOUBLE_BUFFERS = [("korvane.data.double_data_buffer", "DoubleDataBuffer%d" % n)
                  for n in (100, 128, 200, 256, 512, 1000)]

# classes: the classes the module imports, in order (None: its import order is
# checked with the service's own tests); docs: a method and a line of its
# documentation.
ServiceRow = namedtuple("ServiceRow", "core cls front_module front binding_module binding field init load names classes calls docs",
                  defaults=[()])

# Operations with arguments that pass their entry (the library may refuse
# them); the second is the one tried on a released library.
OBS_CALLS = [
    lambda s: s.ObsGetInfo(), lambda s: s.ObsGetCount(), lambda s: s.ObsGetLoaded(-8),
    lambda s: s.ObsRemove(ObsKey()), lambda s: s.ObsGetLoadedGID(1, 9), lambda s: s.ObsAddFrFields(BaseOb()),
    lambda s: s.ObsTypeIToC(2), lambda s: s.ObsB3Parse("B3"),
]
LAMOD_CALLS = [
    lambda s: s.LamodGetInfo(), lambda s: s.LamodGetNumOfSensSats(), lambda s: s.LamodGetSenNums(),
    lambda s: s.LamodLoadCard("x"), lambda s: s.LamodGet3pAll(), lambda s: s.LamodGetNumPasses(SenSatKey()),
    lambda s: s.LamodGetRiseCulmSetTimes(SenSatKey()), lambda s: s.LamodComputeLookAngle(SenSatKey(), 1.0),
    lambda s: s.LamodGenObs(SenSatKey(), 1, 85), lambda s: s.LamodCompRaDec(Vector3()),
]
OBSOPS_CALLS = [
    lambda s: s.ObsOpsInit(0), lambda s: s.ObsOpsGetInfo(), lambda s: s.IomodLoadFile("f"),
    lambda s: s.IomodSaveFile("f", 0, 0), lambda s: s.IomodGetIpCard(), lambda s: s.IomodGetIpAll(),
    lambda s: s.IomodSetIpAll(0, 0, 0, 0, "n", 0, 0, DoubleDataBuffer128()), lambda s: s.IomodGetIpField(1),
    lambda s: s.IomodSetIpField(1, "1"), lambda s: s.ManyObsToPosVel(ObsKeyList(3), 3),
    lambda s: s.ThreeObsToPosVel(ThreeObsKeyArray()), lambda s: s.TwoObsToPosVel(TwoObsKeyArray()),
    lambda s: s.FindTrack(ObsKeyList(3), 3, 0), lambda s: s.ATrackToPosVel(ObsKeyList(3), 0, 3),
]
BATCHDC_CALLS = [
    lambda s: s.BatchDCInit(0), lambda s: s.BatchDCGetInfo(), lambda s: s.BatchDCLoadFile("f"),
    lambda s: s.BatchDCLoadCard("c"), lambda s: s.BatchDCSaveFile("f", 0, 0), lambda s: s.BatchDCGetParams(),
    lambda s: s.BatchDCSetParams(IntDataBuffer256(), DoubleDataBuffer256(), "p"),
    lambda s: s.BatchDCSolve(SatKey()),
]

OBS = ServiceRow(
    core="korvane.services._observation_core", cls="_ObsService",
    front_module="korvane.services.observation_front", front="ObsService",
    binding_module="korvane.wrappers.observation_binding", binding="ObsWrapper",
    field="_observation_binding", init="ObsInit",
    load=["TimeFuncService", "EnvConstService", "ZuredFuncService", "SensorService"],
    names=["TimeFuncService", "EnvConstService", "SensorService", "ZuredFuncService"],
    classes=None, calls=OBS_CALLS,
    docs=[("ObsLoadFile", "obsFile (str, 512 characters):"), ("ObsGetInfo", "infoStr (str, 128 characters):"),
          ("ObsB3Parse", "[17] pos (Vector3):"),
          ("ObsGetLoadedGID", "+8/-8 the order in which the observations were read")])

OBSOPS = ServiceRow(
    core="korvane.services._observation_ops_core", cls="_ObsOpsService",
    front_module="korvane.services.observation_ops_front", front="ObsOpsService",
    binding_module="korvane.wrappers.observation_ops_binding", binding="ObsOpsWrapper",
    field="_observation_ops_binding", init="ObsOpsInit",
    load=["TimeFuncService", "EnvConstService", "ZuredFuncService", "SensorService", "ObsService"],
    # the environment front is imported before the time front, though created after it
    names=["EnvConstService", "TimeFuncService", "ZuredFuncService", "SensorService", "ObsService"],
    classes=DOUBLE_BUFFERS + [("korvane.data.keys.observation_key_pair", "ThreeObsKeyArray"),
                              ("korvane.data.keys.observation_key_pair", "TwoObsKeyArray"),
                              ("korvane.data.keys.observation_key_table", "ObsKeyList")] + GEOMKIT,
    calls=OBSOPS_CALLS)

LAMOD_LOAD = ["EnvConstService", "TimeFuncService", "ZuredFuncService", "TleService", "SpVecService", "VcmService",
              "ExtEphemService", "Sgp4PropService", "SpPropService", "SensorService", "SatStateService", "ObsService"]
BATCHDC_LOAD = LAMOD_LOAD + ["ObsOpsService", "RotasService"]
BATCHDC = ServiceRow(
    core="korvane.services._orbit_fit_core", cls="_BatchDCService",
    front_module="korvane.services.orbit_fit_front", front="BatchDCService",
    binding_module="korvane.wrappers.orbit_fit_binding", binding="BatchDCWrapper",
    field="_orbit_fit_binding", init="BatchDCInit", load=BATCHDC_LOAD, names=BATCHDC_LOAD,
    classes=[("korvane.data.integer_block", "IntDataBuffer200"), ("korvane.data.integer_block", "IntDataBuffer256")] +
    DOUBLE_BUFFERS + [("korvane.data.keys.base_key", "_ZuredKey"), ("korvane.data.keys.satellite_key", "SatKey")],
    calls=BATCHDC_CALLS)

LAMOD = ServiceRow(
    core="korvane.services._lookangle_core", cls="_LamodService",
    front_module="korvane.services.lookangle_front", front="LamodService",
    binding_module="korvane.wrappers.lookangle_binding", binding="LamodWrapper",
    field="_lookangle_binding", init="LamodInit", load=LAMOD_LOAD, names=LAMOD_LOAD, classes=None,
    calls=LAMOD_CALLS,
    docs=[("LamodLoadFile", "lamodInputFile (str, 512 characters):"),
          ("LamodSet1pAll", "schedMode (int, a char code):"),
          ("LamodGet3pAll", "    4 one orbiting sensor views the satellite"),
          ("LamodGetNumPasses", "numPasses (int):")])

SERVICES = [OBS, OBSOPS, BATCHDC, LAMOD]
IDS = [s.front for s in SERVICES]


def impl(row):
    return getattr(importlib.import_module(row.core), row.cls)


def front(row):
    return getattr(importlib.import_module(row.front_module), row.front)


def front_class(name):
    return getattr(importlib.import_module("korvane.services." + FRONT_MODULES[name]), name)


# -- modules and classes ---------------------------------------------------------------------

@pytest.mark.parametrize("row", SERVICES, ids=IDS)
def test_module_namespace_and_class_shape(row):
    core = importlib.import_module(row.core)
    cls = impl(row)
    assert [n for n in vars(core) if not n.startswith("__")] == \
        [row.cls, row.binding, "Services", "DllMainService"] + row.names + ["_restore_" + row.cls]
    assert core.__test__ == {}
    assert cls.__doc__ is None and cls.__bases__ == (object,)
    assert not hasattr(cls.__new__(cls), "__dict__")
    fr = front(row)
    assert type(fr) is Metasingleton and fr.__bases__ == (cls,)
    module = importlib.import_module(row.front_module)
    assert {n for n in vars(module) if not n.startswith("__")} == {"Metasingleton", row.front}
    assert module.__test__ == {}


# Which names the module takes from which modules, in order: every module it
# needs is loaded first, then its own lookups are recorded.
IMPORTS = r"""
import importlib, json, sys, types
target, deps = sys.argv[1], sys.argv[2:]
seen = []
class Recording(types.ModuleType):
    def __getattribute__(self, name):
        if not name.startswith("__"):
            seen.append([types.ModuleType.__getattribute__(self, "__name__"), name])
        return types.ModuleType.__getattribute__(self, name)
modules = [importlib.import_module(name) for name in deps]
for m in modules:
    m.__class__ = Recording
importlib.import_module(target)
print(json.dumps(seen))
"""


@pytest.mark.parametrize("row", [s for s in SERVICES if s.classes is not None], ids=lambda s: s.front)
def test_module_imports_classes_then_names_in_order(row):
    expected = [(row.binding_module, row.binding)] + row.classes + \
        [("korvane.services.services", "Services"), ("korvane.services.library_main_front", "DllMainService")] + \
        [("korvane.services." + FRONT_MODULES[n], n) for n in row.names]
    deps = list(dict.fromkeys(m for m, _ in expected))
    assert [tuple(p) for p in run_fresh(IMPORTS, row.core, *deps)] == expected


@pytest.mark.parametrize("row", SERVICES, ids=IDS)
def test_documentation(row, through_table):
    cls = impl(row)
    table = through_table.tables[row.cls]
    methods = [n for n, v in vars(cls).items() if callable(v) and n not in ("__new__", "__init__")]
    assert methods == [n for n, _, _ in table] + ["__reduce__", "__setstate__"]
    for name, _, _ in table[:3]:
        assert getattr(cls, name).__doc__ is None
    for name, _, _ in table[3:]:
        lines = getattr(cls, name).__doc__.splitlines()
        assert lines[0] == name and lines[1] == "" and "Parameters: " in "\n".join(lines)
        assert any(l.startswith("Returns:") for l in lines)
    for name, line in row.docs:
        assert line in getattr(cls, name).__doc__


# -- construction, load lists and registration --------------------------------------------------

@pytest.mark.parametrize("row", SERVICES, ids=IDS)
def test_registration_and_initialisation_order(row, registry, journal, library_folder):
    fr = front(row)
    service = fr()
    assert service is fr() and type(service) is fr
    # each service after the services its load list created
    assert registry._service_list == [DllMainService()] + [front_class(n)() for n in row.load] + [service]
    assert journal.lines() == ["DllMainInit()"] + ["%s(%d)" % (INIT_OF[n], HANDLE) for n in row.load] + \
        ["%s(%d)" % (row.init, HANDLE)]
    registry.deinitialize()
    registry.initialize(library_folder)
    assert fr() is not service


@pytest.mark.parametrize("row", SERVICES, ids=IDS)
def test_construction_refuses_arguments_and_needs_the_registry(row, journal):
    cls = impl(row)
    with pytest.raises(TypeError) as e:
        cls(1)
    assert str(e.value) == "__init__() takes exactly 0 positional arguments (1 given)"
    with pytest.raises(TypeError, match=r"^__init__\(\) got an unexpected keyword argument 'x'$"):
        cls(x=1)
    with pytest.raises(Exception, match=r"^Services is not initialized, Call Services\(\)\.initialize\(\.\.\.\) first$"):
        cls()
    assert journal.lines() == []


@pytest.mark.parametrize("row", SERVICES, ids=IDS)
def test_overridden_load_list_runs_and_init_override_does_not(row, registry, journal):
    calls = []

    def load(self):
        calls.append("load")
        DllMainService()

    def init(self, apPtr):
        calls.append("init")
        return 0

    Mine = type("Mine", (impl(row),), {"_load_required_services": load, row.init: init})
    service = Mine()
    assert calls == ["load"]
    assert registry._service_list == [DllMainService(), service]
    assert journal.lines() == ["DllMainInit()", "%s(%d)" % (row.init, HANDLE)]


@pytest.mark.parametrize("row", SERVICES, ids=IDS)
def test_failed_library_init_fails_the_construction(row, registry, journal):
    """A non-zero init code: LibraryInitError with the code and message, the
    library released, the service not registered (those its load list made
    stay), the working directory restored."""
    seen = []

    def load(self):
        seen.append(self)
        return impl(row)._load_required_services(self)

    Spy = type("Spy", (impl(row),), {"_load_required_services": load})
    cwd = os.getcwd()
    journal.force_int(row.init, 5)
    journal.set_last_error("no parameters")
    with pytest.raises(LibraryInitError) as e:
        Spy()
    assert (e.value.export, e.value.code, e.value.message) == (row.init, 5, "no parameters")
    assert os.getcwd() == cwd
    assert registry._service_list == [DllMainService()] + [front_class(n)() for n in row.load]
    journal.reset()
    with pytest.raises(NotBoundError):
        row.calls[1](seen[0])  # the released library is not called
    assert journal.lines() == []
    front(row)()  # the next attempt works
    assert journal.lines() == ["%s(%d)" % (row.init, HANDLE)]


@pytest.mark.parametrize("row", SERVICES, ids=IDS)
def test_unbound_and_torn_down_services_raise(row, registry, journal):
    cls = impl(row)
    never = cls.__new__(cls)
    restore, args = never.__reduce__()
    restored = restore(*args)  # a state holding no binding
    service = front(row)()
    registry.deinitialize()
    journal.reset()
    way_out = r"call Services\(\)\.initialize\(folder\) and use a new %s\(\) object$" % row.front
    for obj, message in ((never, way_out), (restored, way_out), (service, way_out)):
        for call in row.calls:
            with pytest.raises(NotBoundError, match=message):
                call(obj)
    for lifecycle in ("initialize", "deinitialize", "_load_required_services"):
        with pytest.raises(NotBoundError, match=way_out):
            getattr(never, lifecycle)()
    assert journal.lines() == []


# A folder of the stand-in's library files in which the batch correction file
# is missing or lacks an export.
MISSING = r"""
import json, os, sys
from korvane import standin
from korvane.services.services import Services
from korvane.services.library_main_front import DllMainService
from korvane.services.orbit_fit_front import BatchDCService
folder, case = sys.argv[1], sys.argv[2]
own = standin.library_file("BatchDC")
for name in os.listdir(standin.folder()):
    if name == own:
        if case == "no export":
            os.symlink(os.path.join(standin.variant_folder("no_BatchDCSolve"), name), os.path.join(folder, name))
    elif os.path.isfile(os.path.join(standin.folder(), name)):
        os.symlink(os.path.join(standin.folder(), name), os.path.join(folder, name))
cwd = os.getcwd()
Services().initialize(folder)
DllMainService()
try:
    BatchDCService()
    error = None
except Exception as e:
    error = type(e).__name__
print(json.dumps([error, os.getcwd() == cwd, [type(s).__name__ for s in Services()._service_list]]))
"""


@pytest.mark.parametrize("case, error", [("no file", "OSError"), ("no export", "AttributeError")])
def test_missing_library_file_or_export_restores_the_directory(tmp_path, case, error):
    assert run_fresh(MISSING, tmp_path, case) == [error, True, ["DllMainService"]]


# -- pickling ----------------------------------------------------------------------------------

@pytest.mark.parametrize("row", SERVICES, ids=IDS)
def test_pickling_refused_with_the_bindings_message(row, registry, through_table):
    service = front(row)()
    names = [n for n, _, _ in through_table.tables[row.cls][3:]]
    message = ",".join(sorted("self.fp_" + n for n in names)) + \
        " cannot be converted to a Python object for pickling"
    with pytest.raises(TypeError) as e:
        pickle.dumps(service)
    assert str(e.value) == message
    restore, (cls, checksum, _), *_ = service.__reduce__()
    assert checksum == int(hashlib.md5(row.field.encode()).hexdigest()[:7], 16)
    with pytest.raises(pickle.PickleError, match=r"^Incompatible checksums \("):
        restore(cls, checksum + 1, None)


def every_implementation_class():
    import pkgutil
    import korvane.services as package
    for info in pkgutil.iter_modules(package.__path__):
        if info.name.startswith("_") and info.name.endswith("_core"):
            module = importlib.import_module("korvane.services." + info.name)
            yield from (c for n, c in vars(module).items()
                        if n.startswith("_") and n.endswith("Service") and isinstance(c, type))


@pytest.mark.parametrize("cls", list(every_implementation_class()), ids=lambda c: c.__name__)
def test_a_service_never_constructed_creates_no_service(cls, registry, journal):
    """The load list of a service without a binding would create and
    register services for a library it never loads: it raises instead."""
    never = cls.__new__(cls)
    with pytest.raises(NotBoundError, match=r"use a new %s\(\) object$" % cls.__name__[1:]):
        never._load_required_services()
    assert registry._service_list == [] and journal.lines() == []


def test_tuple_results_are_documented_in_one_pair_of_parentheses():
    seen = 0
    for cls in every_implementation_class():
        for name, method in vars(cls).items():
            returns = [line for line in (getattr(method, "__doc__", None) or "").splitlines()
                       if line.startswith("Returns: (")]
            for line in returns:
                assert line.count("(") == 1 and line.endswith(")") and line.count(")") == 1, (cls.__name__, name)
                seen += "," in line
    assert seen > 20  # the tuple results are among them
