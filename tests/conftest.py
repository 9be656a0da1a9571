"""Shared fixtures: the stand-in library folder, its journal, and a registry
that every test finds not initialised, in the directory it started in."""

import os

import pytest

from korvane import standin
from korvane.metasingleton import Metasingleton
from korvane.services.services import Services


@pytest.fixture(autouse=True)
def clean_process():
    """Each test starts and ends with the registry torn down and the working
    directory where it was."""
    cwd = os.getcwd()
    yield
    registry = Services()
    for _ in range(10):
        if not registry._service_list:
            break
        try:
            registry.deinitialize()
        except Exception:
            pass
    registry._service_list = []
    # a front whose teardown failed stays remembered: forget it too
    for cls in list(Metasingleton._instances):
        if cls is not Services:
            Metasingleton._deleteInstance(cls)
    registry._is_initialized = False
    registry._service_bin_path = None
    registry._current_path = None
    os.chdir(cwd)


@pytest.fixture
def journal():
    j = standin.journal()
    j.reset()
    yield j
    j.reset()


@pytest.fixture
def library_folder():
    return standin.folder()


@pytest.fixture
def registry(library_folder):
    """The registry, initialised with the stand-in folder."""
    r = Services()
    r.initialize(library_folder)
    return r


# Helpers shared by test folders (tests/fresh.py, export tables) import by name.
import sys as _sys

_TESTS_DIR = os.path.dirname(os.path.abspath(__file__))
if _TESTS_DIR not in _sys.path:
    _sys.path.insert(0, _TESTS_DIR)
