"""An example session: initialise the registry with a library folder, use the
services, tear everything down.

    python3 examples/session.py              # the stand-in library
    python3 examples/session.py /opt/lib     # a folder holding the real library files
"""

import pickle
import sys

from korvane import standin
from korvane.data.keys.observation_key_pair import ThreeObsKeyArray
from korvane.data.keys.satellite_key import SatKey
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
    finally:
        registry.deinitialize()
    print("torn down; registry initialised:", registry.is_initialized)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else standin.folder())
