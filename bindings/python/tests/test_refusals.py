"""Every refusal path: bad input raises ValueError before the library is called,
missing data raises LookupError, a missing library names what was tried."""

from __future__ import annotations

import math

import pytest

import tristim
from conftest import run_python

GRID_1NM = list(range(360, 781))
ONES_1NM = [1.0] * 421
TEN = [1.0] * 43

BAD_INPUT = [
    ("observer above 16 bits", lambda: tristim.weights(65537, 4)),
    ("illuminant below 16 bits", lambda: tristim.weights(1, -32769)),
    ("id not a whole number", lambda: tristim.weights(1.0, 4)),
    ("id a bool", lambda: tristim.weights(True, 4)),
    ("weights at pitch 5", lambda: tristim.weights(1, 4, 5)),
    ("cmf at pitch 10", lambda: tristim.cmf(1, 10)),
    ("capability list at pitch 0", lambda: tristim.illuminants(0)),
    ("spectrum id above 16 bits", lambda: tristim.spectrum(40000)),
    ("illuminant id outside the stores", lambda: tristim.set_illuminant(29, GRID_1NM, ONES_1NM)),
    ("spectrum one value short", lambda: tristim.set_illuminant(40, GRID_1NM, ONES_1NM[1:])),
    ("spectrum not finite", lambda: tristim.set_illuminant(40, GRID_1NM, ONES_1NM[:-1] + [math.inf])),
    ("spectrum a NaN", lambda: tristim.set_illuminant(40, GRID_1NM, [math.nan] + ONES_1NM[1:])),
    ("spectrum at 10 nm", lambda: tristim.set_illuminant(40, range(360, 781, 10), TEN)),
    ("spectrum from 365 nm", lambda: tristim.set_illuminant(40, range(365, 781), [1.0] * 416)),
    ("spectrum ending at 700 nm", lambda: tristim.set_illuminant(40, range(360, 701), [1.0] * 341)),
    ("wavelengths unevenly spaced", lambda: tristim.set_illuminant(40, [360, 361, 363], [1.0] * 3)),
    ("observer id not a user one", lambda: tristim.set_observer(3, GRID_1NM, ONES_1NM, ONES_1NM, ONES_1NM)),
    ("observer at 1 nm from 380", lambda: tristim.set_observer(10, range(380, 781), *[[1.0] * 401] * 3)),
    ("observer channel short", lambda: tristim.set_observer(10, GRID_1NM, ONES_1NM, ONES_1NM, ONES_1NM[1:])),
    ("weights of the wrong length", lambda: tristim.set_weights(1, 40, 10, (1, 1, 1), TEN, TEN, TEN[1:])),
    ("weights at pitch 5", lambda: tristim.set_weights(1, 40, 5, (1, 1, 1), TEN, TEN, TEN)),
    ("weights for illuminant 0", lambda: tristim.set_weights(1, 0, 10, (1, 1, 1), TEN, TEN, TEN)),
    ("white point of two values", lambda: tristim.set_weights(1, 40, 10, (1, 1), TEN, TEN, TEN)),
    ("white point not finite", lambda: tristim.register_white_point(7, (1, math.inf, 1))),
    ("white point key above 16 bits", lambda: tristim.register_white_point(1 << 16, (1, 1, 1))),
    ("reflectance wavelengths at 2 nm", lambda: tristim.xyz([0.5] * 3, [500, 502, 504], 1, 4)),
    ("reflectance outside 360-780 nm", lambda: tristim.xyz([0.5] * 3, [800, 810, 820], 1, 4)),
    ("reflectance one value short", lambda: tristim.xyz([0.5] * 2, [500, 510, 520], 1, 4)),
    ("lab of a black white", lambda: tristim.xyz_to_lab((1, 1, 1), (0, 100, 100))),
    ("xy of a black without white", lambda: tristim.xyz_to_xyy((0, 0, 0))),
]


@pytest.mark.parametrize("call", [c for _, c in BAD_INPUT], ids=[n for n, _ in BAD_INPUT])
def test_bad_input_raises_value_error(call):
    with pytest.raises(ValueError):
        call()


MISSING = [
    ("no set at pitch 1 for a table-only id", lambda: tristim.weights(1, 14, 1)),
    ("unknown observer", lambda: tristim.weights(3, 4)),
    ("illuminant outside the stores", lambda: tristim.weights(1, 29)),
    ("user illuminant never stored", lambda: tristim.weights(1, 42)),
    ("observer without colour-matching functions", lambda: tristim.cmf(12)),
    ("id without a spectrum", lambda: tristim.spectrum(14)),
    ("no white point registered", lambda: tristim.white_point(1, 0)),
]


@pytest.mark.parametrize("call", [c for _, c in MISSING], ids=[n for n, _ in MISSING])
def test_missing_data_raises_lookup_error(call):
    with pytest.raises(LookupError):
        call()


def test_refused_input_leaves_the_library_alone():
    before = tristim.spectrum(4)
    with pytest.raises(ValueError):
        tristim.set_illuminant(4, GRID_1NM, ONES_1NM[:-1] + [math.nan])
    assert tristim.spectrum(4) == before


@pytest.mark.parametrize("setting, says", [
    ({"TRISTIM_LIBRARY": "/nonexistent/libtristim.so.1"}, "/nonexistent/libtristim.so.1"),
    ({"TRISTIM_LIBRARY": "", "LD_LIBRARY_PATH": ""}, "find_library"),
])
def test_a_missing_library_says_what_was_tried(setting, says):
    run = run_python("import tristim\ntry:\n    tristim.observers()\n"
                     "except tristim.LibraryNotFoundError as e:\n    print(e)\n", setting)
    assert run.returncode == 0, run.stderr
    assert says in run.stdout
    if not setting["TRISTIM_LIBRARY"]:
        assert "TRISTIM_LIBRARY: not set" in run.stdout and "libtristim.so.1: not there" in run.stdout


def test_the_library_next_to_the_package_is_found(tmp_path):
    import os
    import shutil
    package = os.path.dirname(tristim.__file__)
    shutil.copytree(package, tmp_path / "tristim", ignore=shutil.ignore_patterns("__pycache__"))
    shutil.copy(os.environ["TRISTIM_LIBRARY"], tmp_path / "tristim" / "libtristim.so.1")
    code = "import tristim\nfrom tristim import _native\nprint(tristim.observers(), _native.library()._name)\n"
    run = run_python(code, {"TRISTIM_LIBRARY": "", "PYTHONPATH": str(tmp_path)}, cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    assert run.stdout.split() == ["(1,", "2)", str(tmp_path / "tristim" / "libtristim.so.1")]
