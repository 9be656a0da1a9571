"""Fixtures of the binding tests; the shared tables live in wrapper_support."""

import os
import sys

import pytest

# The test modules import wrapper_support from this folder.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))


@pytest.fixture(autouse=True)
def same_working_directory():
    """Every test leaves the working directory where it found it."""
    before = os.getcwd()
    yield
    after = os.getcwd()
    os.chdir(before)
    assert after == before, "test changed the working directory"
