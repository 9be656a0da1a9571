"""The registry: folder checks, the working-directory switch, registration
order and teardown in reverse."""

import os
import traceback

import pytest

from korvane.metasingleton import Metasingleton
from korvane.services import services as services_module
from korvane.services.services import Services


class Recorder:
    """A service of the lifecycle protocol that notes what happens to it."""

    def __init__(self, name, log, on_init=None, fail_init=False, fail_deinit=False):
        self.name, self.log = name, log
        self.on_init, self.fail_init, self.fail_deinit = on_init, fail_init, fail_deinit
        self.cwd_at_init = None

    def initialize(self):
        self.cwd_at_init = os.getcwd()
        if self.on_init:
            self.on_init()
        self.log.append(("init", self.name))
        if self.fail_init:
            raise RuntimeError("cannot load " + self.name)

    def deinitialize(self):
        self.log.append(("deinit", self.name))
        if self.fail_deinit:
            raise RuntimeError("cannot release " + self.name)


def test_class_is_a_singleton_made_by_the_metaclass():
    assert type(Services) is Metasingleton
    assert Services.__dict__["__metaclass__"] is Metasingleton
    assert Services.__module__ == "korvane.services.services"
    assert Services.__bases__ == (object,)
    assert Services() is Services()
    assert services_module.os is os


def test_documentation_strings():
    assert Services.__doc__ == "\n    Singleton Class used to initialize and load the library Dlls.\n    "
    assert Services.initialize.__doc__ == (
        "\n        Initializes the library services using the path to the dlls.\n        ")
    assert Services.is_initialized.__doc__ == (
        "\n        True if the services have been initialized successfully\n        ")
    assert Services._set_service_bin_path.__doc__ == (
        "\n        Sets the service bin path as the current path."
        "\n        This is necessary to load the library dlls. Dlls"
        "\n        don't appear to load consistently when the directory the dlls"
        "\n        are located in is not the current directory.\n        ")
    assert Services.deinitialize.__doc__ is None
    assert Services.initialize.__qualname__ == "Services.initialize"


def test_state_before_and_after(tmp_path):
    r = Services()
    assert (r.is_initialized, r.service_bin_path) == (False, None)
    r.initialize(tmp_path)
    assert (r.is_initialized, r.service_bin_path) == (True, str(tmp_path))
    assert r._current_path == os.getcwd()
    r.deinitialize()
    assert (r.is_initialized, r.service_bin_path, r._current_path) == (False, None, None)


def test_deinitialize_when_never_initialised():
    r = Services()
    r.deinitialize()
    assert (r._is_initialized, r._service_bin_path, r._current_path) == (False, None, None)


@pytest.mark.parametrize("make_path", [
    lambda tmp: tmp / "missing",
    lambda tmp: (tmp / "file.txt").write_text("x") and tmp / "file.txt",
])
def test_bad_folder_is_printed_and_raised(tmp_path, capsys, make_path):
    r = Services()
    with pytest.raises(Exception) as e:
        r.initialize(make_path(tmp_path))
    assert type(e.value) is Exception and e.value.args == ("TODO: No Bin Found",)
    assert capsys.readouterr().out == "TODO: No Bin Found\n"
    assert r.is_initialized is False
    assert "korvane.services.services.Services.initialize" in "".join(traceback.format_tb(e.value.__traceback__))


def test_second_initialize_keeps_the_first_folder(tmp_path, capsys):
    r = Services()
    first = tmp_path / "a"
    first.mkdir()
    r.initialize(service_bin_path=first)
    with pytest.raises(Exception, match="^TODO: Already Init$"):
        r.initialize(tmp_path)
    assert capsys.readouterr().out == "TODO: Already Init\n"
    assert r.service_bin_path == str(first)


def test_relative_folder_resolves_against_the_current_directory(tmp_path):
    (tmp_path / "bin").mkdir()
    os.chdir(tmp_path)
    r = Services()
    r.initialize("bin")
    assert r.service_bin_path == str(tmp_path / "bin")


@pytest.mark.parametrize("path_type", [str, bytes, lambda p: p])
def test_folder_may_be_any_path_value(tmp_path, path_type):
    r = Services()
    r.initialize(path_type(os.fsencode(tmp_path) if path_type is bytes else str(tmp_path))
                 if path_type is not str else str(tmp_path))
    assert r.is_initialized


def test_initialize_service_needs_an_initialised_registry(tmp_path):
    log = []
    os.chdir(tmp_path)
    with pytest.raises(Exception) as e:
        Services().initialize_service(Recorder("a", log))
    assert e.value.args == ("Services is not initialized, Call Services().initialize(...) first",)
    assert log == [] and os.getcwd() == str(tmp_path)


def registry_in(tmp_path, home):
    """The registry initialised with tmp_path/dll while tmp_path/home is current."""
    dll, home = tmp_path / "dll", tmp_path / home
    dll.mkdir()
    home.mkdir(exist_ok=True)
    os.chdir(home)
    r = Services()
    r.initialize(dll)
    return r, dll, home


def test_services_initialise_in_the_folder_and_tear_down_in_reverse(tmp_path):
    r, dll, home = registry_in(tmp_path, "home")
    log = []
    a, b, c = (Recorder(n, log) for n in "abc")
    r.initialize_service(a)
    r.initialize_service(service=b)
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    os.chdir(elsewhere)
    r.initialize_service(c)
    # back to the directory saved by initialize, not the one current before
    assert os.getcwd() == str(home)
    assert {s.cwd_at_init for s in (a, b, c)} == {str(dll)}
    assert r._service_list == [a, b, c]
    r.deinitialize()
    assert log[3:] == [("deinit", "c"), ("deinit", "b"), ("deinit", "a")]
    assert r._service_list == [] and r.is_initialized is False


def test_a_required_service_registers_first_and_tears_down_last(tmp_path):
    r = Services()
    r.initialize(tmp_path)
    log = []
    required = Recorder("required", log)
    outer = Recorder("outer", log, on_init=lambda: r.initialize_service(required))
    r.initialize_service(outer)
    assert r._service_list == [required, outer]
    r.deinitialize()
    assert log[-2:] == [("deinit", "outer"), ("deinit", "required")]


def test_failing_initialize_restores_the_directory_and_does_not_register(tmp_path):
    r, dll, home = registry_in(tmp_path, ".")
    log = []
    bad = Recorder("bad", log, fail_init=True)
    with pytest.raises(RuntimeError, match="cannot load bad") as e:
        r.initialize_service(bad)
    assert bad.cwd_at_init == str(dll)
    assert os.getcwd() == str(tmp_path)
    assert r._service_list == []
    assert "Services.initialize_service" in "".join(traceback.format_tb(e.value.__traceback__))


def test_an_object_without_initialize_fails_after_the_switch(tmp_path):
    os.chdir(tmp_path)
    r = Services()
    r.initialize(tmp_path)
    with pytest.raises(AttributeError):
        r.initialize_service(object())
    assert os.getcwd() == str(tmp_path) and r._service_list == []


def test_failing_deinitialize_leaves_the_rest_listed(tmp_path):
    r = Services()
    r.initialize(tmp_path)
    log = []
    a, b, c = Recorder("a", log), Recorder("b", log, fail_deinit=True), Recorder("c", log)
    for s in (a, b, c):
        r.initialize_service(s)
    with pytest.raises(RuntimeError, match="cannot release b"):
        r.deinitialize()
    assert r._service_list == [a] and r.is_initialized is True
    r.deinitialize()
    assert [e for e in log if e[0] == "deinit"] == [("deinit", "c"), ("deinit", "b"), ("deinit", "a")]
    assert r.is_initialized is False


@pytest.mark.parametrize("name", ["is_initialized", "service_bin_path"])
def test_properties_are_read_only(name):
    with pytest.raises(AttributeError):
        setattr(Services(), name, 1)
    with pytest.raises(AttributeError):
        delattr(Services(), name)


def test_state_is_read_by_attribute_at_each_use(tmp_path):
    r = Services()
    r._is_initialized = 1
    r._service_bin_path = str(tmp_path)
    r._current_path = os.getcwd()
    log = []
    s = Recorder("a", log)
    r.initialize_service(s)
    assert s.cwd_at_init == str(tmp_path)
