"""The stand-in tests import the shared export tables from the tests folder
and their own helpers (obs_support) from this one."""

import os
import sys

_HERE = os.path.dirname(os.path.abspath(__file__))
for _folder in (os.path.dirname(_HERE), _HERE):
    if _folder not in sys.path:
        sys.path.insert(0, _folder)
