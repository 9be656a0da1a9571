"""An example session: initialise the registry with a library folder, use the
services, tear everything down.

    python3 examples/session.py              # the stand-in library
    python3 examples/session.py /opt/lib     # a folder holding the real library files
"""

import sys

from korvane import standin
from korvane.services.library_main_front import DllMainService
from korvane.services.services import Services


def main(folder):
    registry = Services()
    registry.initialize(folder)
    print("library folder:", registry.service_bin_path)
    try:
        main_library = DllMainService()
        print("library handle: 0x%x" % main_library.apptr)
        print("main library:", main_library.DllMainGetInfo().rstrip("\0 "))
    finally:
        registry.deinitialize()
    print("torn down; registry initialised:", registry.is_initialized)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else standin.folder())
