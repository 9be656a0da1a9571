"""What each record module imports when it loads, in order, and that a
missing or smaller class fails its import.  Each case runs in a fresh
interpreter, where nothing is imported yet."""

import pytest

from fresh import run_fresh

GEOMKIT = ["geomkit.vector2", "geomkit.quaternionf", "geomkit.matrix4f", "geomkit.vector3f", "geomkit.vector4f",
           "geomkit.vector4", "geomkit.quaternion", "geomkit.matrix4"]

ORDERS = [
    ("korvane.data.elements.frame_state", GEOMKIT + ["geomkit.vector3"]),
    ("korvane.data.sat.special_prop_result", GEOMKIT + ["geomkit.vector3"]),
    ("korvane.data.sat.analytic_prop_result", GEOMKIT + ["geomkit.vector3", "korvane.data.geodetic_point"]),
    ("korvane.data.sat.satellite_state_result", GEOMKIT + ["geomkit.vector3", "korvane.data.geodetic_point"]),
    ("korvane.data.sat.covariance_message", GEOMKIT + ["geomkit.vector3", "korvane.data.time.timing_constants"]),
    ("korvane.data.geodetic_point", ["geomkit.vector3"] + GEOMKIT),
    ("korvane.data.elements.mean_orbit_elements",
     ["korvane.data.elements.keplarian_elements", "korvane.data.elements.zured_elements"]),
    ("korvane.data.geodetic_state", []),
    ("korvane.data.time.timing_constants", []),
    ("korvane.data.integer_block", []),
    ("korvane.data.double_data_buffer", []),
    ("korvane.data.sat.twoline_general", []),
    ("korvane.data.sat.twoline_special", []),
    ("korvane.cards.propagator_card", []),
    ("korvane.data.lamod.lookangle_record", ["korvane.data.geodetic_state"]),
    ("korvane.data.lamod.orbit_sensor_view", GEOMKIT + ["geomkit.vector3"]),
    ("korvane.data.lamod.pass_event_table", []),
    ("korvane.data.lamod.joint_view_settings", []),
    ("korvane.data.fov.fov_target_table", []),
    ("korvane.data.rotas.assoc_factor_table", []),
    ("korvane.data.zured_func.topocentric_table", []),
    ("korvane.data.zured_func.range_azel_table", []),
    ("korvane.data.combo.conjunction_table", []),
]
PACKAGES = ("korvane.data.sat", "korvane.data.elements", "korvane.data.time", "korvane.data.lamod", "korvane.data.fov",
            "korvane.data.rotas", "korvane.data.zured_func", "korvane.data.combo")

RECORD = """
import importlib, json, sys
seen = []
class Recorder:
    def find_spec(self, name, path=None, target=None):
        seen.append(name)
sys.meta_path.insert(0, Recorder())
target = sys.argv[1]
importlib.import_module(target)
print(json.dumps([n for n in seen if n.startswith(("geomkit.", "korvane.data.", "korvane.cards."))
                  and n != target and not n.endswith("__init__")]))
"""


@pytest.mark.parametrize("module, imports", ORDERS, ids=[m for m, _ in ORDERS])
def test_import_order(module, imports):
    seen = run_fresh(RECORD, module)
    assert [n for n in seen if n.count(".") >= 1 and n not in PACKAGES] == imports


FAKE = """
import json, sys, types
fake = types.ModuleType("geomkit.vector2")
exec(sys.argv[2], fake.__dict__)
sys.modules["geomkit.vector2"] = fake
try:
    __import__(sys.argv[1])
except Exception as e:
    print(json.dumps([type(e).__name__, str(e)]))
else:
    print(json.dumps(None))
"""


@pytest.mark.parametrize("module", ["korvane.data.elements.frame_state", "korvane.data.geodetic_point",
                                    "korvane.data.sat.covariance_message", "korvane.data.lamod.orbit_sensor_view"])
def test_a_smaller_or_tableless_class_fails_the_import(module):
    kind, message = run_fresh(FAKE, module, "class Vector2: pass")
    assert kind == "ValueError" and message.startswith(
        "geomkit.vector2.Vector2 size changed, may indicate binary incompatibility. Expected 40 from C header, got ")
    kind, message = run_fresh(FAKE, module, "from geomkit.vector3 import Vector3\nclass Vector2(Vector3): pass")
    assert kind == "AttributeError" and message.endswith("has no published method table")


FAKE_STATE = """
import json, sys, types
fake = types.ModuleType("korvane.data.geodetic_state")
exec(sys.argv[1], fake.__dict__)
sys.modules["korvane.data.geodetic_state"] = fake
try:
    import korvane.data.lamod.lookangle_record
except Exception as e:
    print(json.dumps([type(e).__name__, str(e)]))
else:
    print(json.dumps(None))
"""


@pytest.mark.parametrize("code, kind, message", [
    ("class PosVelLLH: __slots__ = ('a',)", "ValueError",
     "korvane.data.geodetic_state.PosVelLLH size changed, may indicate binary incompatibility. "
     "Expected 96 from C header, got 24 from PyObject"),
    ("class PosVelLLH: __slots__ = tuple('abcdefghij')", "AttributeError", "has no published method table"),
    ("PosVelLLH = 5", "TypeError", "korvane.data.geodetic_state.PosVelLLH is not a type object"),
    ("", "AttributeError", "PosVelLLH"),
])
def test_the_look_record_needs_the_state_record_it_was_built_against(code, kind, message):
    got_kind, got = run_fresh(FAKE_STATE, code)
    assert got_kind == kind and (got == message or got.endswith(message) or message in got)
