"""The error record keys keep: its three values and the caller trace."""

import os

from korvane.data.zured_error import ZuredError


def test_arguments_are_kept():
    e = ZuredError(-3, "trace", "message")
    assert isinstance(e, Exception)
    assert e.args == (-3, "trace", "message")
    assert (e.error_value, e.caller_trace, e.message) == (-3, "trace", "message")


def inner(n):
    return ZuredError.get_caller_trace(n)


def test_caller_trace_lists_the_innermost_frames_first():
    lines = inner(2).splitlines()
    here = os.path.basename(__file__)
    assert len(lines) == 2
    assert here in lines[0] and lines[0].endswith(" in inner")
    assert here in lines[1] and lines[1].endswith(" in test_caller_trace_lists_the_innermost_frames_first")
    assert type(inner(4)) is str and len(inner(4).splitlines()) == 4


def test_caller_trace_of_a_short_stack():
    assert inner(0) == ""
    deep = inner(100000).splitlines()
    assert 2 <= len(deep) < 100000
