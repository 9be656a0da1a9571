"""Fakes of what add_error calls, bound in the key base module's namespace,
where add_error looks them up at each call."""

import pytest

import korvane.data.keys.base_key as base_key


class FakeLibrary:
    """Records every call add_error makes, in order; `fail` names a step that raises."""

    def __init__(self):
        self.calls = []
        self.fail = None
        self.message = "last message"
        lib = self

        class FakeError:
            def __init__(self, *args):
                lib._step("ZuredError", args)
                self.args = args

            @staticmethod
            def get_caller_trace(n):
                lib._step("get_caller_trace", n)
                return "trace"

        class FakeMain:
            def __init__(self):
                lib._step("DllMainService")

            def GetLastErrMsg(self):
                lib._step("GetLastErrMsg")
                return lib.message

        self.ZuredError = FakeError
        self.DllMainService = FakeMain

    def _step(self, name, *args):
        self.calls.append((name,) + args)
        if name == self.fail:
            raise RuntimeError("failed in " + name)


@pytest.fixture
def fake_library(monkeypatch):
    lib = FakeLibrary()
    monkeypatch.setattr(base_key, "ZuredError", lib.ZuredError)
    monkeypatch.setattr(base_key, "DllMainService", lib.DllMainService)
    return lib
