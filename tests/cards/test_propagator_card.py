"""The 4P card: defaults, the 80-column line written and read back, values
too wide for their columns, all-or-nothing reading, overridable methods."""

import copy
import ctypes
import pickle

import pytest

from korvane.cards.propagator_card import Card4p
from record_support import c_fields, c_layout, grows, slot, vtab_field

INTS = ["geo_model", "geo_pert", "drag_pert", "solar_rad_pert", "lunar_solar_pert", "f10", "f10_avg", "ap",
        "geo_trunc", "step_conv", "og_pert", "tide_pert", "coord_sys", "out_coord_sys", "n_terms", "reeval",
        "integ_step_mode", "interp_mode", "input_vector", "_decay_control", "step_size_method"]
FILES = ["dca_file", "flux_file", "geo_file", "jpl_file", "jpl_start", "jpl_stop"]
FIELDS = (INTS[:14] + ["reference_offset"] + INTS[14:] + ["init_step_size", "card_type"] + FILES)
LINE_FIELDS = [f for f in FIELDS if f not in FILES]

DEFAULT_LINE = ("12" "0000" "  0" "  0" " " "  0" "     " " 0" " 0" "0" "0" "    " "0" "0" + " " * 15 + "    "
                "  4" " " "0" "    " "0" "0" "  " "0" "      " "0" "0" " " "1.0" "4P")


def values(card):
    return {f: getattr(card, f) for f in FIELDS}


def test_fields_in_order():
    assert [n for n, v in vars(Card4p).items() if type(v).__name__ == "getset_descriptor"] == FIELDS


def test_defaults():
    card = Card4p()
    want = dict.fromkeys(INTS, 0)
    want.update(geo_model=12, n_terms=4, reference_offset=" " * 15, init_step_size=1.0, card_type="4P")
    want.update(dict.fromkeys(FILES, " " * 512))
    assert values(card) == want
    assert type(card.init_step_size) is float
    assert values(Card4p(None)) == want and values(Card4p(line_4p=None)) == want


def test_default_line_exactly():
    line = Card4p().to_line_4p()
    assert len(DEFAULT_LINE) == 80
    assert line == DEFAULT_LINE
    col = lambda a, b=None: line[a - 1:(b or a)]
    assert col(1, 2) == "12" and col(55) == "4" and col(53, 54) == "  "
    assert all(col(c) == "0" for c in (3, 4, 5, 6, 26, 27, 32, 33, 57, 62, 63, 66, 73, 74))
    assert col(76, 78) == "1.0" and col(79, 80) == "4P" and col(34, 48) == " " * 15


FITTING = [
    {},
    dict(geo_model=99, geo_pert=9, drag_pert=1, solar_rad_pert=2, lunar_solar_pert=3, f10=150, f10_avg=-99,
         ap=999, geo_trunc=-9, step_conv=12, og_pert=4, tide_pert=5, coord_sys=6, out_coord_sys=7,
         reference_offset="OFFSET 12345678", n_terms=-12, reeval=8, integ_step_mode=9, interp_mode=3,
         input_vector=4, _decay_control=5, step_size_method=6, init_step_size=9.9, card_type="XY"),
    dict(geo_model=-9, reference_offset="ab", init_step_size=0.04, card_type="4p"),
    dict(reference_offset="é" * 15, init_step_size=0.0, f10=0),
]


@pytest.mark.parametrize("settings", FITTING)
def test_round_trip_of_every_field(settings):
    card = Card4p()
    for k, v in settings.items():
        setattr(card, k, v)
    line = card.to_line_4p()
    assert len(line) == 80
    back = Card4p(line)
    want = {f: getattr(card, f) for f in LINE_FIELDS}
    if "init_step_size" in settings:
        want["init_step_size"] = float("%.1f" % settings["init_step_size"])
    want["reference_offset"] = card.reference_offset.rjust(15)  # read back as its 15 columns
    assert {f: getattr(back, f) for f in LINE_FIELDS} == want
    assert back.to_line_4p() == line
    # an existing card reads the same line into every field it writes
    other = Card4p()
    other.interp_mode, other.input_vector, other._decay_control = 7, 7, 7
    other.load_line_4p(line)
    assert {f: getattr(other, f) for f in LINE_FIELDS} == want


def test_formatting_follows_the_host():
    card = Card4p()
    card.reference_offset = "ab"
    card.init_step_size = 0.25  # rounds half to even, as str.format does
    line = card.to_line_4p()
    assert line[33:48] == " " * 13 + "ab" and line[75:78] == "0.2"
    card.card_type = None
    assert card.to_line_4p().endswith("0.2None")
    card.card_type = "4P-LONG"
    assert card.to_line_4p()[78:] == "4P-LONG"
    card.card_type = ""
    assert len(card.to_line_4p()) == 78


def test_card_type_is_looked_up_on_subclasses():
    class Fixed(Card4p):
        card_type = "ZZ"

    assert Fixed().to_line_4p()[78:] == "ZZ"


WIDE = [
    ("geo_model", 123, "geo_model formats as '123', wider than its columns 1-2"),
    ("geo_pert", -1, "geo_pert formats as '-1', wider than its column 3"),
    ("f10", 1000, "f10 formats as '1000', wider than its columns 7-9"),
    ("init_step_size", 12.5, "init_step_size formats as '12.5', wider than its columns 76-78"),
    ("init_step_size", 9.96, "init_step_size formats as '10.0', wider than its columns 76-78"),
    ("init_step_size", -1.0, "init_step_size formats as '-1.0', wider than its columns 76-78"),
    ("reference_offset", "X" * 16, "reference_offset formats as 'XXXXXXXXXXXXXXXX', wider than its columns 34-48"),
    ("_decay_control", 10, "_decay_control formats as '10', wider than its column 73"),
]


@pytest.mark.parametrize("name, value, message", WIDE)
def test_values_wider_than_their_columns_are_refused(name, value, message):
    card = Card4p()
    setattr(card, name, value)
    with pytest.raises(ValueError) as e:
        card.to_line_4p()
    assert str(e.value) == message


def test_reference_offset_none_fails_formatting():
    card = Card4p()
    card.reference_offset = None
    with pytest.raises(TypeError):
        card.to_line_4p()


def changed_card():
    card = Card4p()
    for i, f in enumerate(INTS):
        setattr(card, f, i + 1)
    card.reference_offset, card.init_step_size, card.card_type = "before", 3.5, "QQ"
    card.dca_file = "file.dca"
    return card


def _message_of(call):
    try:
        call()
    except Exception as e:
        return str(e)


# The host's own wording for int() of a list differs between versions.
INT_OF_LIST = _message_of(lambda: int(["1"]))

BAD_LINES = [
    (DEFAULT_LINE[:13] + "   " + DEFAULT_LINE[16:], ValueError, "invalid literal for int() with base 10: '   '"),
    ("12", IndexError, "string index out of range"),
    ("", ValueError, "invalid literal for int() with base 10: ''"),
    (DEFAULT_LINE[:61], IndexError, "string index out of range"),
    (DEFAULT_LINE[:75] + "x.0" + "4P", ValueError, "could not convert string to float: 'x.0'"),
    (DEFAULT_LINE[:62] + "x" + DEFAULT_LINE[63:], ValueError, "invalid literal for int() with base 10: 'x'"),
    (DEFAULT_LINE[:73] + " " + DEFAULT_LINE[74:], ValueError, "invalid literal for int() with base 10: ' '"),
    (12, TypeError, "'int' object is unsliceable"),
    (DEFAULT_LINE.encode(), TypeError, "Expected str, got bytes"),
    (["1", "2"] * 40, TypeError, INT_OF_LIST),
]


@pytest.mark.parametrize("line, exc, message", BAD_LINES)
def test_failed_load_changes_nothing(line, exc, message):
    card = changed_card()
    before = values(card)
    with pytest.raises(exc) as e:
        card.load_line_4p(line)
    assert str(e.value) == message
    assert values(card) == before
    with pytest.raises(exc):
        Card4p(line)


def test_lines_without_the_three_later_settings_still_load():
    line = DEFAULT_LINE[:62] + " " + DEFAULT_LINE[63:65] + " " + DEFAULT_LINE[66:72] + " " + DEFAULT_LINE[73:]
    card = changed_card()
    card.load_line_4p(line)
    assert (card.interp_mode, card.input_vector, card._decay_control) == (0, 0, 0)
    assert card.dca_file == "file.dca"  # the file fields are not part of the line


def test_short_lines():
    assert Card4p(DEFAULT_LINE[:78]).card_type == ""
    assert Card4p(DEFAULT_LINE[:79]).card_type == "4"
    assert Card4p(DEFAULT_LINE + "ignored").card_type == "4P"


def test_load_default_keeps_the_file_names():
    card = changed_card()
    assert card.load_default() is None
    assert card.dca_file == "file.dca" and card.geo_model == 12 and card.reference_offset == " " * 15


PROPERTY_CASES = [
    ("geo_model", 7.9, 7),
    ("geo_model", True, 1),
    ("geo_model", "7", (TypeError, "an integer is required")),
    ("geo_model", 2**31, (OverflowError, "Python int too large to convert to C long")),
    ("init_step_size", 3, 3.0),
    ("init_step_size", "1.0", (TypeError, "must be real number, not str")),
    ("card_type", b"4P", (TypeError, "Expected str, got bytes")),
    ("card_type", type("S", (str,), {})("4P"), (TypeError, "Expected str, got S")),
    ("card_type", None, None),
    ("dca_file", "x", "x"),
]


@pytest.mark.parametrize("name, value, result", PROPERTY_CASES)
def test_property_writes(name, value, result):
    card = Card4p()
    before = getattr(card, name)
    if isinstance(result, tuple):
        with pytest.raises(result[0]) as e:
            setattr(card, name, value)
        assert str(e.value) == result[1]
        assert getattr(card, name) == before
    else:
        setattr(card, name, value)
        assert getattr(card, name) == result
    with pytest.raises(NotImplementedError, match="^__del__$"):
        delattr(card, name)


def test_argument_messages():
    cases = [
        (lambda: Card4p(None, None), "__init__() takes at most 1 positional argument (2 given)"),
        (lambda: Card4p(line=None), "__init__() got an unexpected keyword argument 'line'"),
        (lambda: Card4p(None, line_4p=None), "__init__() got multiple values for keyword argument 'line_4p'"),
        (lambda: Card4p().load_line_4p(), "load_line_4p() takes exactly one argument (0 given)"),
        (lambda: Card4p().to_line_4p(1), "to_line_4p() takes no arguments (1 given)"),
    ]
    for call, message in cases:
        with pytest.raises(TypeError) as e:
            call()
        assert str(e.value) == message


def test_construction_compares_with_none():
    class LikeNone:
        def __eq__(self, other):
            return other is None

    assert Card4p(LikeNone()).geo_model == 12


def test_overrides_run_from_the_constructor():
    calls = []

    class Mine(Card4p):
        def load_default(self):
            calls.append("default")
            self.geo_model = 77
            return "ignored"

        def load_line_4p(self, line):
            calls.append(line)

    assert Mine().geo_model == 77
    assert Mine("line").geo_model == 0  # nothing read: the override did not call the base
    assert calls == ["default", "line"]
    assert Mine().dca_file == " " * 512


def test_to_line_4p_through_the_method_table():
    to_line = slot(Card4p, 1, ctypes.py_object)
    load_line = slot(Card4p, 2, ctypes.py_object, ctypes.py_object)
    assert to_line(Card4p()) == DEFAULT_LINE
    card = Card4p()
    assert load_line(card, DEFAULT_LINE.replace("12", "33", 1)) is None and card.geo_model == 33

    class Mine(Card4p):
        def to_line_4p(self):
            return self.result

    m = Mine()
    m.result = "custom"
    assert to_line(m) == "custom"
    m.result = None
    assert to_line(m) is None
    m.result = b"bytes"
    with pytest.raises(TypeError, match="^Expected str, got bytes$"):
        to_line(m)


def test_overrides_of_the_two_loads_give_none_through_the_method_table():
    """Their results are discarded: the table's slots 0 and 2 give None
    whatever an override returns (a Python caller gets the override's own
    answer, as for any method)."""
    load_default = slot(Card4p, 0, ctypes.py_object)
    load_line = slot(Card4p, 2, ctypes.py_object, ctypes.py_object)

    class Mine(Card4p):
        def load_default(self):
            self.geo_model = 5
            return 42

        def load_line_4p(self, line):
            self.geo_model = 6
            return "kept"

    m = Mine()
    assert load_default(m) is None and m.geo_model == 5
    assert load_line(m, DEFAULT_LINE) is None and m.geo_model == 6
    assert m.load_default() == 42 and m.load_line_4p("x") == "kept"
    with pytest.raises(ValueError):
        load_line(Card4p(), "")  # the base's failure still comes through


def test_pickling_refused_and_no_docs():
    for action in (pickle.dumps, copy.copy):
        with pytest.raises(TypeError, match="non-trivial"):
            action(Card4p())
    assert Card4p.__doc__ is None and Card4p.to_line_4p.__doc__ is None and Card4p.geo_model.__doc__ is None


def test_no_memory_growth():
    assert not grows(Card4p)
    assert not grows(lambda: Card4p(DEFAULT_LINE).to_line_4p(), count=20_000)


def test_c_layout():
    kinds = [(f, "i" if f in INTS else "d" if f == "init_step_size" else "s") for f in FIELDS]
    assert ctypes.sizeof(c_layout(kinds, vtab=True)) == Card4p.__basicsize__
    card = changed_card()
    got = c_fields(card, kinds, vtab=True)
    assert got == {f: (id(getattr(card, f)) if k == "s" else getattr(card, f)) for f, k in kinds}
    assert vtab_field(card) == vtab_field(Card4p())
