"""An example session: initialise the registry with a library folder, use the
services, tear everything down.

    python3 examples/session.py              # the stand-in library
    python3 examples/session.py /opt/lib     # a folder holding the real library files
"""

import pickle
import sys

from geomkit.vector3 import Vector3
from korvane import standin
from korvane.cards.propagator_card import Card4p
from korvane.data.elements.frame_state import ECI_Date
from korvane.data.geodetic_point import LLH
from korvane.data.keys.observation_key_pair import ThreeObsKeyArray
from korvane.data.keys.satellite_key import SatKey
from korvane.data.lamod.lookangle_record import LamodLook
from korvane.data.zured_func.range_azel_table import RngAzElArray
from korvane.data.zured_func.topocentric_table import TopocentricComponentsArray
from korvane.services.earth_model_front import EnvConstService
from korvane.services.library_main_front import DllMainService
from korvane.services.services import Services
from korvane.services.timekeeping_front import TimeFuncService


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
        # with the library's last error message.
        sat = SatKey()
        sat.set_key_and_verify(42)
        print("satellite key:", sat.key, "loaded:", sat.is_loaded)
        sat.set_key_and_verify(-1)
        (error,) = sat.errors
        print("after -1: key %d, loaded %s, errors %d: value %r, library message %r"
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
    finally:
        registry.deinitialize()
    print("torn down; registry initialised:", registry.is_initialized)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else standin.folder())
