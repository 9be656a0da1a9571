"""An example session: initialise the registry with a library folder, use the
services, tear everything down.

    python3 examples/session.py              # the stand-in library
    python3 examples/session.py /opt/lib     # a folder holding the real library files
"""

import sys

from korvane import standin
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
    finally:
        registry.deinitialize()
    print("torn down; registry initialised:", registry.is_initialized)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else standin.folder())
