"""The singleton fronts of the library areas and of the observation service:
one table of fronts drives the common behaviour (one instance, re-creation
after teardown, the class namespace, the module namespace, deinitialize),
then the cases of the template that matter (a raising base teardown, a
subclass, a rebound or deleted class name, a missing imported class)."""

import importlib

import pytest

from fresh import run_fresh
from korvane.errors import NotBoundError
from korvane.metasingleton import Metasingleton
from korvane.services.library_main_front import DllMainService

HANDLE = 0x5A5A0000C0DE

# module stem, front class, implementation class, init export
FRONTS = [
    ("zured_math", "ZuredFuncService", "_ZuredFuncService", "ZuredFuncInit"),
    ("satellite_state", "SatStateService", "_SatStateService", "SatStateInit"),
    ("special_prop", "SpPropService", "_SpPropService", "SpPropInit"),
    ("conjunction", "ComboService", "_ComboService", "ComboInit"),
    ("covariance_msg", "VcmService", "_VcmService", "VcmInit"),
    ("external_ephemeris", "ExtEphemService", "_ExtEphemService", "ExtEphemInit"),
    ("state_vector", "SpVecService", "_SpVecService", "SpVecInit"),
    ("sensor", "SensorService", "_SensorService", "SensorInit"),
    ("association", "RotasService", "_RotasService", "RotasInit"),
    ("twoline", "TleService", "_TleService", "TleInit"),
    ("analytic_prop", "Sgp4PropService", "_Sgp4PropService", "Sgp4PropInit"),
]
AREA_IDS = [f[1] for f in FRONTS]


def front_of(stem, cls):
    return getattr(importlib.import_module("korvane.services.%s_front" % stem), cls)


def impl_of(stem, impl):
    return getattr(importlib.import_module("korvane.services._%s_core" % stem), impl)


@pytest.mark.parametrize("stem, cls, impl, init", FRONTS, ids=AREA_IDS)
def test_one_instance_made_again_after_teardown(registry, journal, library_folder, stem, cls, impl, init):
    front = front_of(stem, cls)
    first = front()
    assert front() is first and type(first) is front
    assert registry._service_list == [DllMainService(), first]
    assert journal.lines() == ["DllMainInit()", "%s(%d)" % (init, HANDLE)]
    registry.deinitialize()
    registry.initialize(library_folder)
    journal.reset()
    second = front()
    assert second is not first
    assert journal.lines() == ["DllMainInit()", "%s(%d)" % (init, HANDLE)]


@pytest.mark.parametrize("stem, cls, impl, init", FRONTS, ids=AREA_IDS)
def test_class_and_module_namespace(stem, cls, impl, init):
    module = importlib.import_module("korvane.services.%s_front" % stem)
    front = getattr(module, cls)
    assert type(front) is Metasingleton and front.__bases__ == (impl_of(stem, impl),)
    # the host keeps __qualname__ apart from the class dictionary
    assert list(front.__dict__)[:3] == ["__module__", "__metaclass__", "deinitialize"]
    assert front.__module__ == module.__name__ and front.__qualname__ == cls and front.__doc__ is None
    assert {n for n in vars(module) if not n.startswith("__")} == {"Metasingleton", cls}
    assert module.__test__ == {} and module.__doc__ is None
    d = front.__dict__["deinitialize"]
    assert (d.__name__, d.__qualname__, d.__module__, d.__doc__) == \
        ("deinitialize", cls + ".deinitialize", module.__name__, None)


@pytest.mark.parametrize("stem, cls, impl, init", FRONTS + [("library_main", "DllMainService", "_DllMainService", None)],
                         ids=AREA_IDS + ["DllMainService"])
def test_an_unbound_service_names_its_front(stem, cls, impl, init):
    # The way out of a service without a binding is a new object from its front.
    front = front_of(stem, cls)
    base = impl_of(stem, impl)
    assert front.__bases__ == (base,)
    with pytest.raises(NotBoundError) as e:
        base.__new__(base).initialize()
    assert str(e.value) == ("%s is not bound to its library (never constructed, or torn down): "
                            "call Services().initialize(folder) and use a new %s() object" % (impl, cls))


NAMESPACE = r"""
import json, sys
import korvane.metasingleton as ms
seen = []
class Recording(ms.Metasingleton):
    def __new__(meta, name, bases, ns, **kw):
        seen.append([list(ns), type(ns).__name__, ns["__module__"], ns["__qualname__"],
                     ns["__metaclass__"] is Recording, ns["deinitialize"].__qualname__])
        return super().__new__(meta, name, bases, ns)
ms.Metasingleton = Recording
import importlib
importlib.import_module(sys.argv[1])
print(json.dumps(seen))
"""


@pytest.mark.parametrize("stem, cls, impl, init", FRONTS, ids=AREA_IDS)
def test_namespace_the_metaclass_receives(stem, cls, impl, init):
    module = "korvane.services.%s_front" % stem
    seen = run_fresh(NAMESPACE, module)
    assert seen[-1] == [["__module__", "__qualname__", "__metaclass__", "deinitialize"], "dict", module, cls, True,
                        cls + ".deinitialize"]


@pytest.mark.parametrize("stem, cls, impl, init", FRONTS, ids=AREA_IDS)
def test_a_raising_base_teardown_keeps_the_instance(registry, stem, cls, impl, init):
    front = front_of(stem, cls)
    service = front()
    impl_of(stem, impl).deinitialize(service)  # released: the base's teardown now raises
    with pytest.raises(Exception, match="already released"):
        service.deinitialize()
    assert front() is service


def test_subclass_instance_forgets_the_front_class(registry):
    from korvane.services.sensor_front import SensorService

    class Mine(SensorService):
        pass

    mine = Mine()
    front = SensorService()
    assert mine is not front
    assert mine.deinitialize() is None
    # the front class's instance is forgotten, the subclass's stays
    assert Metasingleton._instances.get(Mine) is mine and SensorService not in Metasingleton._instances
    registry._service_list.remove(mine)  # released already


def test_rebound_class_name_is_used_in_all_three_lookups(registry):
    import korvane.services.sensor_front as module
    from korvane.services._sensor_core import _SensorService
    front = module.SensorService
    deleted = []

    class Rebound(_SensorService):
        @staticmethod
        def _deleteInstance(cls):
            deleted.append(cls)

    class Leaf(front, Rebound):  # the front's deinitialize, then Rebound, then the base
        pass

    leaf = Leaf()
    module.SensorService = Rebound
    try:
        assert leaf.deinitialize() is None
    finally:
        module.SensorService = front
    assert deleted == [Rebound]  # looked up, then called with the rebound class
    with pytest.raises(Exception, match="already released"):  # super(Rebound, leaf) reached the base
        _SensorService.deinitialize(leaf)
    registry._service_list.remove(leaf)


def test_deleted_class_name_raises_before_any_teardown(registry):
    import korvane.services.state_vector_front as module
    front = module.SpVecService
    service = front()
    del module.SpVecService
    try:
        with pytest.raises(NameError, match="^name 'SpVecService' is not defined$"):
            service.deinitialize()
    finally:
        module.SpVecService = front
    assert front() is service
    assert service.deinitialize() is None  # still loaded: the first attempt tore nothing down


@pytest.mark.parametrize("call, message", [
    (lambda f, s: f.deinitialize(), "deinitialize() takes exactly one argument (0 given)"),
    (lambda f, s: s.deinitialize(1), "deinitialize() takes exactly one argument (2 given)"),
    (lambda f, s: s.deinitialize(x=1), "deinitialize() takes no keyword arguments"),
])
def test_deinitialize_argument_messages(registry, call, message):
    from korvane.services.sensor_front import SensorService
    with pytest.raises(TypeError) as e:
        call(SensorService, SensorService())
    assert str(e.value) == message


MISSING_CLASS = r"""
import importlib, json, sys, traceback
module, holder, name = sys.argv[1:4]
for prime in sys.argv[4:]:
    importlib.import_module(prime)
delattr(importlib.import_module(holder), name)
try:
    importlib.import_module(module)
    print(json.dumps(None))
except Exception as e:
    names = [f.name for f in traceback.extract_tb(e.__traceback__)]
    print(json.dumps([type(e).__name__, str(e), "init " + module in names, module in sys.modules]))
"""


# Everything the sensor front imports before Metasingleton.
SENSOR_IMPORTS = ["korvane.services._sensor_core", "korvane.data.keys.sensor_key_table",
                  "korvane.data.keys.satellite_key"] + \
    ["geomkit." + m for m in ("vector2", "quaternionf", "matrix4f", "vector3f", "vector4f", "vector4", "quaternion",
                              "matrix4", "vector3")]


@pytest.mark.parametrize("module, holder, name, error, prime", [
    ("korvane.services.sensor_front", "korvane.data.keys.sensor_key_table", "SenKeyList", "AttributeError", []),
    ("korvane.services.state_vector_front", "korvane.data.sat.sp_vec", "SpVec", "AttributeError", []),
    ("korvane.services.sensor_front", "korvane.metasingleton", "Metasingleton", "ImportError", SENSOR_IMPORTS),
])
def test_a_missing_class_fails_the_import(module, holder, name, error, prime):
    kind, message, traced, kept = run_fresh(MISSING_CLASS, module, holder, name, *prime)
    assert kind == error and name in message and traced and not kept


SMALL_SGP4 = r"""
import json
import korvane.services._analytic_prop_core as core
import korvane.services._twoline_core as other
core._Sgp4PropService = other._TleService   # the two-field shape
try:
    import korvane.services.analytic_prop_front
    print(json.dumps(None))
except Exception as e:
    print(json.dumps([type(e).__name__, str(e)]))
"""


def test_the_analytic_front_needs_the_further_field():
    kind, message = run_fresh(SMALL_SGP4)
    assert kind == "ValueError" and "_Sgp4PropService size changed" in message
