"""An example session: initialise the registry with a library folder, use the
services, tear everything down; then plan a transfer between two orbits,
which needs no library.

    .venv/bin/python examples/session.py              # the stand-in library
    .venv/bin/python examples/session.py /opt/lib     # a folder holding the real library files
"""

import math
import os
import pickle
import sys
import tempfile

from geomkit.vector3 import Vector3
from korvane import standin
from korvane.cards.propagator_card import Card4p
from korvane.data.double_data_buffer import DoubleDataBuffer128
from korvane.data.elements.frame_state import ECI_Date
from korvane.data.geodetic_point import LLH
from korvane.data.keys.observation_key_pair import ThreeObsKeyArray
from korvane.data.keys.satellite_key import SatKey
from korvane.data.keys.sensor_key import SenKey
from korvane.data.lamod.lookangle_record import LamodLook
from korvane.data.zured_func.range_azel_table import RngAzElArray
from korvane.data.zured_func.topocentric_table import TopocentricComponentsArray
from korvane.services.earth_model_front import EnvConstService
from korvane.services.library_main_front import DllMainService
from korvane.services.lookangle_front import LamodService
from korvane.services.observation_front import ObsService
from korvane.services.observation_ops_front import ObsOpsService
from korvane.services.orbit_fit_front import BatchDCService
from korvane.services.services import Services
from korvane.services.timekeeping_front import TimeFuncService
from korvane.zured.maneuver import plan_lambert, plan_lambert_pykep

MU = 398600.4418  # km^3/s^2
LOOK_ANGLE_INPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lookangles.txt")


def main(folder):
    registry = Services()
    registry.initialize(folder)
    print("library folder:", registry.service_bin_path)
    try:
        main_library = DllMainService()
        print("library handle: 0x%x" % main_library.apptr)
        print("main library:", main_library.DllMainGetInfo().rstrip("\0 "))

        time = TimeFuncService()
        env = EnvConstService()
        now = time.TimeComps2ToUTC(2026, 12, 14, 6, 30, 0.0)
        print("2026-12-14 06:30 UTC is day %.6f since 1950" % now)
        print("and back:", time.UTCToTimeComps2(now))
        print("as date-time groups:", time.UTCToDTG20(now), "|", time.UTCToDTG15(now))
        print("year and day of year:", time.UTCToYrDays(now))
        print("earth model:", env.EnvGetGeoStr(), "FK%d" % env.EnvGetFkIdx())
        theta = time.ThetaGrnwch(time.UTCToUT1(now), env.EnvGetFkPtr())
        print("Greenwich angle: %.9f rad" % theta)

        # Keys: a positive library key loads, any other value is recorded
        # with the library's last error message (empty on the stand-in here,
        # as no library call before it failed).
        sat = SatKey()
        sat.set_key_and_verify(42)
        print("satellite key:", sat.key, "loaded:", sat.is_loaded)
        sat.set_key_and_verify(-1)
        (error,) = sat.errors
        print("after -1: key %d, loaded %s, errors %d: value %r, library's last error message %r"
              % (sat.key, sat.is_loaded, len(sat.errors), error.error_value, error.message.rstrip("\0")))

        # Key arrays pickle with their values.
        trio = ThreeObsKeyArray()
        trio.observation1, trio.observation2, trio.observation3 = 1001, 1002, 1003
        back = pickle.loads(pickle.dumps(trio))
        print("observation keys through pickle:", back.observation1, back.observation2, back.observation3)

        # The 4P card: its 80-column line, written and read back.
        card = Card4p()
        card.geo_model, card.init_step_size = 72, 0.5
        line = card.to_line_4p()
        print("4P card line: |%s|" % line)
        again = Card4p(line)
        print("read back: geo_model %d, init_step_size %.1f, card type %s"
              % (again.geo_model, again.init_step_size, again.card_type))

        # A state in the TEME-of-date frame holds the vectors it is given.
        state = ECI_Date(now, Vector3(7000.0, 0.0, 0.0), Vector3(0.0, 7.5, 0.0))
        point = LLH(40.0, -105.0, 1.6)
        print("ECI_Date at day %.6f: pos %r, vel %r" % (state.time, state.pos, state.vel))
        print("geodetic point: lat %.1f, lon %.1f, height %.1f km" % (point.lat, point.lon, point.height))

        # A look record: its properties and its look_array view share six doubles.
        look = LamodLook()
        look.look_array[3] = 123.5
        look.rng = 1500.0
        print("look: code %d, az %.1f, look_array %s, sensor state %s"
              % (look.look_code, look.az, list(look.look_array), type(look.sen_elts).__name__))
        rae = RngAzElArray(100.0, 45.0)
        print("range/azimuth/elevation: rng %.1f, az %.1f, el %.1f" % (rae.rng, rae.az, rae.el))
        topo = TopocentricComponentsArray()
        topo.ra, topo.dec, topo.rng_rate = 120.25, -15.5, 0.75
        back = pickle.loads(pickle.dumps(topo))
        print("topocentric through pickle: ra %.2f, dec %.2f, rng_rate %.2f" % (back.ra, back.dec, back.rng_rate))

        # Observations: three B3 cards made from fields (characters as their
        # codes), added to the library's set, listed in time order.
        obs = ObsService()
        pos = Vector3(7000.0, -1.5, 0.25)
        for hours in (2, 0, 1):
            card = obs.ObsFieldsToB3Card(ord("U"), 12345, 211, now + hours / 24.0, 10.0 + hours, 45.0, 1234.5,
                                         -0.125, 0.0, 0.0, 0.0, ord("2"), 3, 0, 0, 0, pos)
            obs.ObsAddFrB3Card(card)
        in_time = obs.ObsGetLoaded(-1)
        print("observation keys in time order:", [k.key for k in in_time.observation_keys])
        first = in_time.observation_keys[0]
        print("time of the first (field 4):", obs.ObsGetField(first, 4))
        print("its B3 card:", obs.ObsGetB3Card(first))
        with tempfile.TemporaryDirectory() as scratch:
            path = os.path.join(scratch, "observations.txt")
            print("saved:", obs.ObsSaveFile(path, 0, 0) == 0)
            obs.ObsRemoveAll()
            print("loaded into group 7:", obs.ObsLoadFileGID(path, 7) == 0, "- its count:", obs.ObsGetCountGID(7))

        # Initial orbits: two passes of one satellite over one sensor, each
        # position on a circular orbit; the keys in order -6 (sensor,
        # satellite, type, time) split into tracks, one orbit per track.
        obs.ObsRemoveAll()
        radius = 6778.0
        rate = math.sqrt(MU / radius ** 3)  # rad/s
        for minutes in (0, 4, 8, 12, 100, 105, 110):
            angle = rate * minutes * 60.0
            on_orbit = Vector3(radius * math.cos(angle), radius * math.sin(angle), 0.0)
            obs.ObsAddFrB3Card(obs.ObsFieldsToB3Card(ord("U"), 25544, 211, now + minutes / 1440.0, 20.0, 90.0, 900.0,
                                                     0.0, 0.0, 0.0, 0.0, ord("2"), 3, 0, 0, 0, on_orbit))
        ops = ObsOpsService()
        listing = obs.ObsGetLoaded(-6)
        count = len(listing.observation_keys)
        start = 0
        while start < count:
            code, length = ops.FindTrack(listing, count, start)
            code, t, pos, vel, used = ops.ATrackToPosVel(listing, start, length)
            print("track of %d observations from index %d: code %d, day %.6f, pos %r, vel %r (%.3f km/s)"
                  % (length, start, code, t, pos, vel, vel.magnitude()))
            print("  keys used:", used.observation1, used.observation2, used.observation3)
            start += length

        # The IOMOD parameters, set and read back (the designator comes back
        # in its 8 characters, zero-filled).
        ops.IomodSetIpAll(0, 1, 25544, -6, "98067A", 1, 0, DoubleDataBuffer128())
        print("IOMOD parameters:", ops.IomodGetIpAll()[:7])
        print("satellite number as text:", ops.IomodGetIpField(3).rstrip("\0"))

        # Batch differential correction: parameters set, then the correction
        # of one satellite (the stand-in echoes the parameters it used).
        fit = BatchDCService()
        ints, reals, _ = fit.BatchDCGetParams()
        ints.data[0], reals.data[0] = 1, 0.5
        fit.BatchDCSetParams(ints, reals, "orbit fit for 25544")
        satellite = SatKey()
        satellite.set_key_and_verify(25544)
        code, dc_ints, dc_reals, text = fit.BatchDCSolve(satellite)
        print("BatchDCSolve: code %d, %r, first results %d and %.1f"
              % (code, text.rstrip("\0"), dc_ints.data[0], dc_reals.data[0]))

        look_angles(now)
    finally:
        registry.deinitialize()
    print("torn down; registry initialised:", registry.is_initialized)


def look_angles(now):
    # One sensor and one satellite from the look-angle input, half a day in
    # culmination mode, the pair's passes and a look at each culmination.
    lamod = LamodService()            # also brings up the twelve services the look-angle library needs
    print("look-angle input read:", lamod.LamodLoadFile(LOOK_ANGLE_INPUT) == 0,
          "- sensors and satellites:", lamod.LamodGetNumOfSensSats())
    lamod.LamodSet1pAll(1, now, now + 0.5, 1.0, 0, 0, 0, 0, ord("O"), 0, 0.0)
    # Here a key is the sensor's or satellite's number; with the real library
    # the sensor and two-line services hand the keys out.
    sensor, satellite = SenKey(), SatKey()
    sensor.set_key_and_verify(lamod.LamodGetSenNums()[0])
    satellite.set_key_and_verify(lamod.LamodGetSatNums()[0])
    pair = lamod.LamodInitSenSat(sensor, satellite)
    print("pair key %d, loaded %s; ever visible: %d"
          % (pair.key, pair.is_loaded, lamod.LamodSenSatVisible(sensor, satellite)))
    for p in lamod.LamodGetRiseCulmSetTimes(pair).rise_culm_set_times:
        top = lamod.LamodComputeLookAngle(pair, p.culm_tai)
        print("  pass: rise %.6f, culmination %.6f, set %.6f; at culmination el %.2f deg, az %.2f deg, range %.1f km"
              % (p.rise_tai, p.culm_tai, p.set_tai, top.el, top.az, top.rng))
    line1, _, lines = lamod.LamodGenObs(pair, 1, ord("U"))   # from the last look
    print("generated observation (%d line): %s" % (lines, line1.rstrip("\0")))
    print("pair errors:", len(pair.errors))


def plan_transfers():
    # From a 7000 km circular orbit to a point of a 9000 km one, a third of a
    # turn ahead, in three and a half hours: up to two revolutions on the way.
    r_start = Vector3(7000.0, 0.0, 0.0)
    v_start = Vector3(0.0, math.sqrt(MU / 7000.0), 0.0)
    angle = 2 * math.pi / 3
    r_end = Vector3(9000.0 * math.cos(angle), 9000.0 * math.sin(angle), 0.0)
    speed = math.sqrt(MU / 9000.0)
    v_end = Vector3(-speed * math.sin(angle), speed * math.cos(angle), 0.0)
    plan = plan_lambert(r_start, v_start, 0.0, r_end, v_end, 12600.0, True, 2)
    print("transfers in 3.5 hours:", len(plan.burns))
    for k, (first, second) in enumerate(plan.burns):
        dv1, dv2 = first.delta_v, second.delta_v
        print("  solution %d: burn at %6.0f s of %.4f km/s, burn at %6.0f s of %.4f km/s, total %.4f km/s"
              % (k, first.time, dv1.magnitude(), second.time, dv2.magnitude(), dv1.magnitude() + dv2.magnitude()))

    # The same transfer between two states (times in days since 1950); the
    # planner prints the number of solutions and the first one's two burns.
    start = ECI_Date(27000.25, r_start, v_start)
    end = ECI_Date(27000.25 + 12600.0 / 86400.0, r_end, v_end)
    first, second = plan_lambert_pykep(start, end)
    print("first solution's burns at days %.6f and %.6f" % (first.time, second.time))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else standin.folder())
    plan_transfers()
