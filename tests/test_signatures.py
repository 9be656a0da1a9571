"""Signatures: inspect.signature and help() give the parameters of every
service operation, of the planners and of every record and key constructor,
and the parameters they give are the ones the argument parsing takes."""

import importlib
import inspect
import pkgutil
import pydoc
import re

import pytest

import korvane
from korvane.services.services import Services
from korvane.services.timekeeping_front import TimeFuncService
from korvane.zured import maneuver

HEAPTYPE = 1 << 9
# Helper modules of the tests themselves, not part of the interface.
HELPERS = {"korvane.data._typed_view", "korvane.data.lamod._addresses"}
# Errors about the shape of a call, as the parsers word them.
SHAPE = re.compile(r"positional argument|keyword argument|takes no arguments|takes exactly one argument|"
                   r"needs an argument")


def extension_modules():
    for info in pkgutil.walk_packages(korvane.__path__, "korvane."):
        if info.name in HELPERS or info.name.endswith("standin"):
            continue
        module = importlib.import_module(info.name)
        if module.__file__.endswith((".so", ".pyd")):
            yield module


def compiled_classes():
    for module in extension_modules():
        for obj in vars(module).values():
            if isinstance(obj, type) and obj.__module__ == module.__name__ and not obj.__flags__ & HEAPTYPE:
                yield obj


def methods_of(cls):
    for name, obj in vars(cls).items():
        if type(obj).__name__ == "korvane_method":
            yield name, obj


CLASSES = sorted(set(compiled_classes()), key=lambda c: (c.__module__, c.__qualname__))
SERVICES = [c for c in CLASSES if c.__module__.startswith("korvane.services.")]
METHODS = [(cls, name, m) for cls in CLASSES for name, m in methods_of(cls)]
PLANNERS = [maneuver.plan_lambert, maneuver.plan_lambert_omfes, maneuver.plan_lambert_pykep]
REGISTRY = [Services.initialize, Services.initialize_service, Services.deinitialize, TimeFuncService.deinitialize]


def blank(cls):
    """An instance made without its constructor's work where the class
    allows it; one made from the fewest arguments otherwise."""
    try:
        return cls.__new__(cls)
    except TypeError:
        names = list(inspect.signature(cls).parameters)
        return cls(0) if names in (["size"], ["count"]) else None


def ids(items):
    return [getattr(i, "__qualname__", repr(i)) for i in items]


def test_every_service_operation_is_found():
    operations = [name for cls, name, _ in METHODS if cls in SERVICES and not name.startswith("_")]
    assert len(SERVICES) == 18 and {"TimeComps2ToUTC", "LamodGenObs", "ObsGetAllFields"} <= set(operations)


@pytest.mark.parametrize("callable_", [m for _, _, m in METHODS] + PLANNERS + REGISTRY + CLASSES,
                         ids=ids([m for _, _, m in METHODS] + PLANNERS + REGISTRY + CLASSES))
def test_signature_and_documentation_as_the_host_splits_them(callable_):
    inspect.signature(callable_)
    doc = callable_.__doc__
    assert doc is None or "\n--\n\n" not in doc


@pytest.mark.parametrize("cls,name", [(c, n) for c, n, _ in METHODS], ids=[f"{c.__name__}.{n}" for c, n, _ in METHODS])
def test_method_objects_agree_with_their_bound_form(cls, name):
    # The bound form is the host's own built-in method: it splits the same text.
    unbound = vars(cls)[name]
    obj = blank(cls)
    if obj is None:
        pytest.skip("made only from a solved problem")
    bound = getattr(obj, name)
    assert (unbound.__doc__, unbound.__text_signature__) == (bound.__doc__, bound.__text_signature__)
    assert list(inspect.signature(unbound).parameters.values())[1:] == \
        list(inspect.signature(bound).parameters.values())


def call_from(sig, value, extra=0):
    """Arguments for every parameter of `sig` (positional-only ones by
    position, the others by keyword), and `extra` more by position."""
    args, kwargs = [], {}
    for p in sig.parameters.values():
        if p.kind is p.POSITIONAL_ONLY:
            args.append(value)
        else:
            kwargs[p.name] = value
    if extra:
        args += [value] * (len(sig.parameters) - len(args) + extra)
        kwargs = {}
    return args, kwargs


def shape_error(call):
    try:
        call()
    except TypeError as e:
        return str(e) if SHAPE.search(str(e)) else None
    except Exception:
        return None
    return None


def refuses_pickling(obj):
    try:
        obj.__reduce__()
    except TypeError:
        return True
    return False


def targets():
    """(callable, bound signature) for everything whose parsing refuses a
    call of the wrong shape, bound to an object that reaches no library."""
    out = []
    for cls, name, _ in METHODS:
        obj = blank(cls)
        # A refusal to pickle refuses whatever it is given.
        if obj is not None and not (name in ("__reduce__", "__setstate__") and refuses_pickling(obj)):
            out.append(pytest.param(getattr(obj, name), id=f"{cls.__name__}.{name}"))
    for f in PLANNERS:
        out.append(pytest.param(f, id=f.__name__))
    for cls in CLASSES:
        if inspect.signature(cls).parameters:
            out.append(pytest.param(cls, id=cls.__name__))
    out.append(pytest.param(Services().initialize, id="Services.initialize"))
    out.append(pytest.param(Services().initialize_service, id="Services.initialize_service"))
    out.append(pytest.param(Services.deinitialize, id="Services.deinitialize"))
    out.append(pytest.param(TimeFuncService.deinitialize, id="TimeFuncService.deinitialize"))
    return out


class Sentinel:
    """A value no parameter converts: every call fails after its parsing."""


@pytest.mark.parametrize("callable_", targets())
def test_the_parsing_takes_the_parameters_the_signature_gives(callable_):
    sig = inspect.signature(callable_)
    if sig.parameters:
        args, kwargs = call_from(sig, Sentinel())
        assert shape_error(lambda: callable_(*args, **kwargs)) is None, sig
        keyword_only_by_position = [p for p in sig.parameters.values() if p.kind is p.POSITIONAL_ONLY]
        if keyword_only_by_position:
            named = {p.name: Sentinel() for p in sig.parameters.values()}
            assert shape_error(lambda: callable_(**named)), sig
    # One argument too many is refused by the parsing itself.
    args, _ = call_from(sig, Sentinel(), extra=1)
    assert shape_error(lambda: callable_(*args)), sig


@pytest.mark.parametrize("callable_,text", [
    (TimeFuncService.TimeComps2ToUTC, "(self, /, year, mon, dayOfMonth, hh, mm, sss)"),
    (TimeFuncService.__new__(TimeFuncService).UTCToDTG20, "(ds50UTC, /)"),
    (maneuver.plan_lambert,
     "(r_initial, v_initial, time_sec, r_final, v_final, deltat_sec, is_prograde=True, max_revs=10)"),
    (maneuver.plan_lambert_pykep, "(start, end)"),
    (importlib.import_module("korvane.data.keys.satellite_key_table").SatKeyList, "(size)"),
    (importlib.import_module("korvane.data.keys.satellite_key").SatKey, "()"),
    (importlib.import_module("korvane.data.zured_func.range_azel_table").RngAzElArray,
     "(rng=0.0, az=0.0, el=0.0, rng_rate=0.0, az_rate=0.0, el_rate=0.0)"),
    (importlib.import_module("korvane.data.lamod.pass_event_table").RiseCulmSetTime,
     "(rise_tai, culm_tai, set_tai)"),
    (importlib.import_module("korvane.data.elements.frame_state").ECI_Date, "(time=0.0, pos=Ellipsis, vel=Ellipsis)"),
    (importlib.import_module("korvane.cards.propagator_card").Card4p, "(line_4p=None)"),
    (Services().initialize, "(service_bin_path)"),
])
def test_signatures_read_as_declared(callable_, text):
    assert str(inspect.signature(callable_)) == text


def test_help_shows_the_parameters_and_the_documentation_unchanged():
    text = pydoc.render_doc(TimeFuncService, renderer=pydoc.plaintext)
    assert "TimeComps2ToUTC(self, /, year, mon, dayOfMonth, hh, mm, sss)" in text
    assert "(...)" not in text
    assert TimeFuncService.TimeComps2ToUTC.__doc__.startswith("TimeComps2ToUTC\n\nConverts time components")
    ECI_Date = importlib.import_module("korvane.data.elements.frame_state").ECI_Date
    assert ECI_Date.__doc__ == "ECI_Date\n\nA satellite state in the ECI coordinate frame of TEME of Date.\n"
    Card4p = importlib.import_module("korvane.cards.propagator_card").Card4p
    assert Card4p.__doc__ is None and Card4p().__doc__ is None
