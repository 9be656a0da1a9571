"""The solver modules' recording hooks around a test."""

import pytest

from korvane.zured import lambert, lambert_pykep


@pytest.fixture
def recording():
    """Both solver modules record their calls from an empty record; nothing
    is recorded after the test."""
    lambert_pykep._reset_recording()
    lambert._reset_recording()
    yield
    lambert_pykep._stop_recording()
    lambert._stop_recording()
