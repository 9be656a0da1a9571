"""The stand-in EnvConst library file, driven through ctypes, and the FK data
it shares with TimeFunc's ThetaGrnwch by address."""
import ctypes
import math
from pathlib import Path

import pytest
from korvane import standin

STANDIN = Path(standin.folder())

D, I, L, S = ctypes.c_double, ctypes.c_int32, ctypes.c_int64, ctypes.c_char_p

SIGNATURES = {
    "EnvInit": (I, [L]),
    "EnvGetInfo": (None, [S]),
    "EnvLoadFile": (I, [S]),
    "EnvSaveFile": (I, [S, I, I]),
    "EnvGetFkIdx": (I, []),
    "EnvSetFkIdx": (None, [I]),
    "EnvGetGeoIdx": (I, []),
    "EnvSetGeoIdx": (None, [I]),
    "EnvGetGeoStr": (None, [S]),
    "EnvSetGeoStr": (None, [S]),
    "EnvGetGeoConst": (D, [I]),
    "EnvGetFkConst": (D, [I]),
    "EnvGetFkPtr": (L, []),
}


def _bind(lib, names):
    for name in names:
        fn = getattr(lib, name)
        fn.restype, fn.argtypes = SIGNATURES[name]
    return lib


core = standin.journal()._lib  # the journal's exports, typed once there
env = _bind(ctypes.CDLL(str(STANDIN / "libenvconst.so")), SIGNATURES)
tf = ctypes.CDLL(str(STANDIN / "libtimefunc.so"))
for _name in ("ThetaGrnwch", "ThetaGrnwchFK4", "ThetaGrnwchFK5"):
    getattr(tf, _name).restype = D
tf.ThetaGrnwch.argtypes = [D, L]
tf.ThetaGrnwchFK4.argtypes = tf.ThetaGrnwchFK5.argtypes = [D]


class FkData(ctypes.Structure):
    """The FK data block whose address EnvGetFkPtr gives."""
    _fields_ = [("fkIdx", ctypes.c_int32), ("c1", D), ("c1dot", D), ("thgr70", D)]


@pytest.fixture(autouse=True)
def defaults():
    assert env.EnvInit(1) == 0
    core.kv_journal_reset()
    yield


def last_error():
    return core.kv_last_error().decode()


def geo_str(spare=2):
    buf = ctypes.create_string_buffer(b"#" * (6 + spare), 6 + spare)
    env.EnvGetGeoStr(buf)
    assert buf.raw[6:] == b"#" * spare, "wrote past six bytes"
    return buf.raw[:6]


def settings():
    return env.EnvGetFkIdx(), env.EnvGetGeoIdx(), geo_str()


def test_init_resets_to_wgs72_and_fk5():
    env.EnvSetFkIdx(4)
    env.EnvSetGeoIdx(96)
    assert env.EnvInit(1) == 0
    assert settings() == (5, 72, b"WGS-72")


@pytest.mark.parametrize(
    "idx,name,spellings", [(84, b"WGS-84", [b"WGS-84", b"wgs-84", b" WGS-84 "]), (96, b"EGM-96", [b"EGM-96"]),
                           (72, b"WGS-72", [b"Wgs-72"])]
)
def test_geo_model_by_index_and_by_name(idx, name, spellings):
    env.EnvSetGeoIdx(idx)
    assert (env.EnvGetGeoIdx(), geo_str()) == (idx, name)
    for text in spellings:
        env.EnvSetGeoIdx(84 if idx != 84 else 96)
        env.EnvSetGeoStr(text)
        assert (env.EnvGetGeoIdx(), geo_str()) == (idx, name)


@pytest.mark.parametrize(
    "change",
    [lambda: env.EnvSetGeoIdx(85), lambda: env.EnvSetGeoStr(b"WGS-99"), lambda: env.EnvSetGeoStr(b"WGS-8"),
     lambda: env.EnvSetGeoStr(None), lambda: env.EnvSetFkIdx(3), lambda: env.EnvSetFkIdx(0)],
    ids=["geo 85", "name WGS-99", "name WGS-8", "no name", "fk 3", "fk 0"],
)
def test_unknown_settings_keep_the_current_ones(change):
    env.EnvSetGeoIdx(84)
    env.EnvSetFkIdx(4)
    core.kv_set_last_error(b"")
    change()
    assert settings() == (4, 84, b"WGS-84")
    assert last_error()


# (model, index, value): the models' published defining constants
DEFINING = [
    (72, 6, 6378.135), (72, 10, 398600.8), (72, 1, 1 / 298.26), (72, 2, 0.001082616), (72, 3, -0.00000253881),
    (72, 4, -0.00000165597), (72, 11, 7.292115147e-5),
    (84, 6, 6378.137), (84, 10, 398600.5), (84, 1, 1 / 298.257223563), (84, 2, 0.00108262998905),
    (84, 3, -0.00000253215306), (84, 4, -0.00000161098761), (84, 11, 7.292115e-5),
    (96, 6, 6378.1363), (96, 10, 398600.4415), (96, 2, 1.0826266835e-3), (96, 3, -2.5326564853e-6),
    (96, 4, -1.619621591e-6),
]


@pytest.mark.parametrize("geo,index,value", DEFINING)
def test_geo_constants_of_each_model(geo, index, value):
    env.EnvSetGeoIdx(geo)
    assert env.EnvGetGeoConst(index) == value


@pytest.mark.parametrize("geo", [72, 84, 96])
def test_derived_geo_constants_agree_with_the_defining_ones(geo):
    env.EnvSetGeoIdx(geo)
    c = {i: env.EnvGetGeoConst(i) for i in range(1, 12)}
    radius, mu, omega = c[6], c[10], c[11]
    assert c[5] == pytest.approx(60.0 / math.sqrt(radius ** 3 / mu), rel=1e-14)   # ke
    assert c[7] == pytest.approx(omega * 60.0, rel=1e-15)
    assert c[8] == c[2] / 2
    assert c[9] == -0.375 * c[4]
    if geo == 72:
        assert c[5] == pytest.approx(0.0743669161, abs=1e-10)


@pytest.mark.parametrize("getter,index", [("EnvGetGeoConst", 0), ("EnvGetGeoConst", 12), ("EnvGetFkConst", 0),
                                          ("EnvGetFkConst", 4)])
def test_unknown_constant_index_gives_zero_and_an_error(getter, index):
    core.kv_set_last_error(b"")
    assert getattr(env, getter)(index) == 0.0
    assert last_error().startswith(getter + ": ")


@pytest.mark.parametrize("fk,c1dot", [(5, 5.07551419432269442e-15), (4, 0.0)])
def test_fk_constants_and_the_fk_data_block(fk, c1dot):
    address = env.EnvGetFkPtr()
    env.EnvSetFkIdx(fk)
    assert env.EnvGetFkIdx() == fk
    consts = (env.EnvGetFkConst(1), env.EnvGetFkConst(2), env.EnvGetFkConst(3))
    assert consts == (1.72027916940703639e-2, c1dot, 1.7321343856509374)
    assert env.EnvGetFkPtr() == address   # one block that follows the setting
    block = FkData.from_address(address)
    assert (block.fkIdx, block.c1, block.c1dot, block.thgr70) == (fk,) + consts


@pytest.mark.parametrize("ds50", [1.0, 18263.5, 25000.25, 36524.75])
def test_theta_greenwich_through_the_fk_address_follows_the_setting(ds50):
    address = env.EnvGetFkPtr()
    env.EnvSetFkIdx(4)
    assert tf.ThetaGrnwch(ds50, address) == tf.ThetaGrnwchFK4(ds50)
    env.EnvSetFkIdx(5)
    assert tf.ThetaGrnwch(ds50, address) == tf.ThetaGrnwchFK5(ds50)
    if ds50 > 10000:
        assert tf.ThetaGrnwchFK4(ds50) != tf.ThetaGrnwchFK5(ds50)


def test_settings_file_round_trip(tmp_path):
    path = tmp_path / "env.txt"
    env.EnvSetFkIdx(4)
    env.EnvSetGeoIdx(96)
    assert env.EnvSaveFile(str(path).encode(), 0, 0) == 0
    assert path.read_text() == "FK=4\nGEO=96\n"
    env.EnvInit(1)
    assert env.EnvLoadFile(str(path).encode()) == 0
    assert settings() == (4, 96, b"EGM-96")

    env.EnvSetGeoIdx(84)
    assert env.EnvSaveFile(str(path).encode(), 1, 0) == 0   # append: the later line wins
    assert path.read_text() == "FK=4\nGEO=96\nFK=4\nGEO=84\n"
    env.EnvInit(1)
    assert env.EnvLoadFile(str(path).encode()) == 0
    assert settings() == (4, 84, b"WGS-84")


@pytest.mark.parametrize(
    "content,expected",
    [
        ("# settings\n\n  geo = wgs-84  # by name\n", (5, 84, b"WGS-84")),
        ("FK=4\n", (4, 72, b"WGS-72")),
        ("GEO=96\nFK=4", (4, 96, b"EGM-96")),
    ],
)
def test_load_reads_our_format(tmp_path, content, expected):
    path = tmp_path / "env.txt"
    path.write_text(content)
    assert env.EnvLoadFile(str(path).encode()) == 0
    assert settings() == expected


@pytest.mark.parametrize("content,code", [(None, 1), ("FK=6\n", 2), ("FK=4\nGEO=WGS-99\n", 2), ("COLOUR=blue\n", 2),
                                          ("FK\n", 2), ("FK=4x\n", 2)])
def test_load_failures_change_nothing(tmp_path, content, code):
    path = tmp_path / "env.txt"
    if content is not None:
        path.write_text(content)
    core.kv_set_last_error(b"")
    assert env.EnvLoadFile(str(path).encode()) == code
    assert settings() == (5, 72, b"WGS-72")
    assert last_error().startswith("EnvLoadFile: ")


@pytest.mark.parametrize("where,mode,form,code", [("e.txt", 2, 0, 3), ("e.txt", 0, 1, 3), ("no/e.txt", 0, 0, 1)])
def test_save_failures(tmp_path, where, mode, form, code):
    core.kv_set_last_error(b"")
    assert env.EnvSaveFile(str(tmp_path / where).encode(), mode, form) == code
    assert not (tmp_path / where).exists()
    assert last_error().startswith("EnvSaveFile: ")


def test_info_forced_results_and_journal():
    info = ctypes.create_string_buffer(128)
    env.EnvGetInfo(info)
    assert 0 < len(info.value) < 128 and b"EnvConst" in info.value

    core.kv_force_int(b"EnvGetFkPtr", 2 ** 40 + 5)
    assert env.EnvGetFkPtr() == 2 ** 40 + 5
    core.kv_force_int(b"EnvInit", 3)
    assert env.EnvInit(9) == 3
    assert env.EnvGetFkIdx() == 5
    core.kv_force_double(b"EnvGetGeoConst", -1.5)
    assert env.EnvGetGeoConst(6) == -1.5

    core.kv_journal_reset()
    env.EnvSetGeoStr(b"WGS-84")
    geo_str()
    env.EnvSaveFile(None, 0, 0)
    env.EnvGetFkConst(2)
    lines = [core.kv_journal_line(i).decode() for i in range(core.kv_journal_count())]
    assert lines == ['EnvSetGeoStr("WGS-84")', "EnvGetGeoStr(out)", "EnvSaveFile(null, 0, 0)", "EnvGetFkConst(2)"]


def test_variant_without_env_get_geo_str():
    lib = ctypes.CDLL(str(STANDIN / "variants" / "no_EnvGetGeoStr" / "libenvconst.so"))
    assert not hasattr(lib, "EnvGetGeoStr")
    others = [n for n in SIGNATURES if n != "EnvGetGeoStr"]
    _bind(lib, others)   # every other export is there
    assert lib.EnvInit(1) == 0
    lib.EnvSetGeoStr(b"EGM-96")
    assert lib.EnvGetGeoIdx() == 96
    assert env.EnvGetGeoIdx() == 72   # a library of its own, with its own settings
