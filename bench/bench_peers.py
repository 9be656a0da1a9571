"""korvane against the peer a performance-minded user would build instead: a
Cython extension of the same calls over the same stand-in files, measured in
one run.

    .venv/bin/python bench/bench_peers.py [repeats]

Needs Cython, the bench extra (from the repository's root:
.venv/bin/python -m pip install -v --no-build-isolation '.[bench]'), and a C
compiler; without Cython it says so and exits.  The peer (_cy_peers.pyx
beside this file) is built once into build/bench_peers/ under the repository
and rebuilt when its source, the interpreter or Cython changes.

Each row times the korvane call and the peer's call taking turns and keeps
each one's best run; the ratio is korvane over Cython (at or below 1.0: no
slower than the Cython build).  The stand-in's journal is off.
"""

import hashlib
import importlib.util
import os
import shlex
import subprocess
import sys
import sysconfig
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _common import best_ns, stand_in, table  # noqa: E402

from geomkit.vector3 import Vector3  # noqa: E402
from korvane import standin  # noqa: E402
from korvane.data.elements.frame_state import ECI_Date  # noqa: E402
from korvane.data.geodetic_state import PosVelLLH  # noqa: E402
from korvane.data.keys.satellite_key import SatKey  # noqa: E402
from korvane.data.keys.sensor_key import SenKey  # noqa: E402
from korvane.data.lamod.lookangle_record import LamodLook  # noqa: E402
from korvane.services.lookangle_front import LamodService  # noqa: E402
from korvane.services.observation_front import ObsService  # noqa: E402
from korvane.services.timekeeping_front import TimeFuncService  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "_cy_peers.pyx")
CACHE = os.path.join(os.path.dirname(HERE), "build", "bench_peers")
MODULE = "_cy_peers"
OBSERVATIONS = 10
DS50 = 25000.5


def build_peer():
    """The compiled peer module, built into the cache when needed; None
    (with the reason printed) when Cython is not installed."""
    try:
        import Cython
    except ImportError:
        print("bench_peers needs Cython to build its peer: install the bench extra from the repository's root, "
              ".venv/bin/python -m pip install -v --no-build-isolation '.[bench]', then run it again.")
        return None
    with open(SOURCE, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()[:16]
    folder = os.path.join(CACHE, "%s-cython%s-%s" % (sys.implementation.cache_tag, Cython.__version__, digest))
    target = os.path.join(folder, MODULE + sysconfig.get_config_var("EXT_SUFFIX"))
    if not os.path.exists(target):
        os.makedirs(folder, exist_ok=True)
        c_file = os.path.join(folder, MODULE + ".c")
        subprocess.run([sys.executable, "-m", "cython", "-3", "-o", c_file, SOURCE], check=True)
        cc = shlex.split(sysconfig.get_config_var("CC") or "cc")
        flags = shlex.split(sysconfig.get_config_var("CFLAGS") or "-O2") + shlex.split(
            sysconfig.get_config_var("CCSHARED") or "-fPIC")
        include = sysconfig.get_paths()["include"]
        # Built beside the target, then moved in place: a run cut short leaves no half-built module.
        fd, partial = tempfile.mkstemp(suffix=".so", dir=folder)
        os.close(fd)
        subprocess.run(cc + flags + ["-I" + include, "-shared", c_file, "-o", partial, "-ldl"], check=True)
        os.replace(partial, target)
    found = importlib.util.spec_from_file_location(MODULE, target)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    module.use(Vector3)
    return module


def load_observations(service, folder):
    pos = Vector3(7000.0, -1.5, 0.25)
    path = os.path.join(folder, "obs.txt")
    with open(path, "w") as f:
        for i in range(OBSERVATIONS):
            f.write(service.ObsFieldsToB3Card(ord("U"), 10000 + i, 211, 25000.5 + i * 1e-4, 10.25, -45.5, 1234.5,
                                              -0.125, 0.01, -0.02, 1e-7, ord("2"), 3, 1, 99999, -7, pos) + "\n")
    service.ObsRemoveAll()
    assert service.ObsLoadFile(path) == 0 and service.ObsGetCount() == OBSERVATIONS


def look_pair(service):
    assert service.LamodLoadCard("SENSOR 211 40.0 -75.0 0.1 5.0") == 0
    assert service.LamodLoadCard("SATELLITE 5 500.0 60.0 0.0 0.0 25000.0") == 0
    service.LamodSet1pAll(1, 25000.0, 25000.5, 1.0, 0, 0, 0, 0, 79, 0, 0.0)
    sen, sat = SenKey(), SatKey()
    sen.set_key_and_verify(211)
    sat.set_key_and_verify(5)
    pair = service.LamodInitSenSat(sen, sat)
    assert pair.is_loaded
    return pair


def peer_key(cy, value):
    key = cy.SatKey()
    key.set_key_and_verify(value)
    return key


# row, korvane statement, Cython statement, executions per run
ROWS = [
    ("ECI_Date(t, pos) (a new default vel)", "ECI_Date(t, pos)", "cy.ECI_Date(t, pos)", 20000),
    ("ECI_Date(t, pos, vel)", "ECI_Date(t, pos, vel)", "cy.ECI_Date(t, pos, vel)", 20000),
    ("SatKey()", "SatKey()", "cy.SatKey()", 20000),
    ("SatKey().set_key_and_verify(42)", "SatKey().set_key_and_verify(42)", "cy.SatKey().set_key_and_verify(42)",
     20000),
    ("PosVelLLH()", "PosVelLLH()", "cy.PosVelLLH()", 20000),
    ("LamodLook()", "LamodLook()", "cy.LamodLook()", 20000),
    ("LamodComputeLookAngle(pair, t) through the front", "lamod.LamodComputeLookAngle(pair, t)",
     "cs.LamodComputeLookAngle(cpair, t)", 5000),
    ("ObsGetField(key, 4)", "obs.ObsGetField(okey, 4)", "cs.ObsGetField(cokey, 4)", 5000),
    ("ObsGetLoaded(-8), %d keys" % OBSERVATIONS, "obs.ObsGetLoaded(-8)", "cs.ObsGetLoaded(-8)", 2000),
    ("TimeComps2ToUTC, 6 arguments, through the front", "tf.TimeComps2ToUTC(2018, 6, 12, 12, 0, 0.0)",
     "cs.TimeComps2ToUTC(2018, 6, 12, 12, 0, 0.0)", 20000),
    ("UTCToDTG20 through the front", "tf.UTCToDTG20(t)", "cs.UTCToDTG20(t)", 20000),
    ("UTCToTAI through the front", "tf.UTCToTAI(t)", "cs.UTCToTAI(t)", 20000),
]


def check_same(names):
    """The two sides give the same results before they are timed."""
    cy, cs = names["cy"], names["cs"]
    k, c = names["lamod"].LamodComputeLookAngle(names["pair"], DS50), cs.LamodComputeLookAngle(names["cpair"], DS50)
    assert (k.look_code, k.el, k.sat_elts.lat) == (c.look_code, c.el, c.sat_elts.lat)
    assert names["obs"].ObsGetField(names["okey"], 4) == cs.ObsGetField(names["cokey"], 4)
    kl, cl = names["obs"].ObsGetLoaded(-8).observation_keys, cs.ObsGetLoaded(-8).observation_keys
    assert [x.key for x in kl] == [x.key for x in cl] and len(kl) == OBSERVATIONS
    tf = names["tf"]
    assert tf.UTCToDTG20(DS50) == cs.UTCToDTG20(DS50) and tf.UTCToTAI(DS50) == cs.UTCToTAI(DS50)
    assert tf.TimeComps2ToUTC(2018, 6, 12, 12, 0, 0.0) == cs.TimeComps2ToUTC(2018, 6, 12, 12, 0, 0.0)
    pos, vel = names["pos"], names["vel"]
    for a, b in ((ECI_Date(DS50, pos), cy.ECI_Date(DS50, pos)), (ECI_Date(DS50, pos, vel), cy.ECI_Date(DS50, pos, vel))):
        assert (a.time, a.pos is pos, type(a.vel)) == (b.time, b.pos is pos, type(b.vel))


def main(argv):
    repeats = int(argv[1]) if len(argv) > 1 else 15
    cy = build_peer()
    if cy is None:
        return 0
    with stand_in(), tempfile.TemporaryDirectory() as folder:
        tf, obs, lamod = TimeFuncService(), ObsService(), LamodService()
        load_observations(obs, folder)
        pair = look_pair(lamod)
        okey = obs.ObsGetLoaded(-8).observation_keys[OBSERVATIONS // 2]
        cs = cy.Service(cy.Binding(standin.library_path("TimeFunc"), standin.library_path("Obs"),
                                   standin.library_path("Lamod")))
        names = {
            "cy": cy, "cs": cs, "tf": tf, "obs": obs, "lamod": lamod, "t": DS50,
            "pos": Vector3(7000.0, 0.0, 0.0), "vel": Vector3(0.0, 7.5, 0.0),
            "ECI_Date": ECI_Date, "SatKey": SatKey, "PosVelLLH": PosVelLLH, "LamodLook": LamodLook,
            "pair": pair, "cpair": peer_key(cy, pair.key), "okey": okey, "cokey": peer_key(cy, okey.key),
        }
        check_same(names)
        results = []
        for label, ours, theirs, number in ROWS:
            k, c = best_ns([ours, theirs], names, number, repeats=repeats)
            results.append((label, k, c, k / c))

    table("korvane against a Cython build of the same calls; ns per call, best of %d interleaved runs, "
          "stand-in journal off (CPython %s)" % (repeats, sys.version.split()[0]),
          ["path".ljust(max(len(r[0]) for r in results) - 8), "korvane", "Cython", "ratio"], results, ["%s", "%.0f", "%.0f", "%.2f"])
    above = [r[0] for r in results if r[3] > 1.0]
    print("rows above 1.0: %s" % (", ".join(above) if above else "none"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
