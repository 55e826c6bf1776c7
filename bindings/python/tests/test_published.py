"""The binding's answers against published values: ASTM E308 white points and
weights, CIE colour-matching functions and illuminant spectra."""

from __future__ import annotations

import math

import pytest

import tristim
from conftest import ASTM, REPO, read_csv_columns

CIE = REPO / "data" / "published" / "cie"

# White points published with the ASTM E308 10 nm tables.
WHITE_POINTS = [
    # observer, illuminant, X, Y, Z
    (1, 4, 95.047, 100.0, 108.883),    # D65 2°
    (2, 4, 94.811, 100.0, 107.304),    # D65 10°
    (1, 1, 109.850, 100.0, 35.585),    # A 2°
    (2, 1, 111.144, 100.0, 35.200),    # A 10°
    (1, 3, 96.422, 100.0, 82.521),     # D50 2°
    (2, 10, 103.863, 100.0, 65.607),   # F11 10°, whose z column sums to 65.629
]


@pytest.mark.parametrize("observer, illuminant, X, Y, Z", WHITE_POINTS)
def test_white_points_are_the_published_ones(observer, illuminant, X, Y, Z):
    assert tristim.white_point(observer, illuminant) == (X, Y, Z)


@pytest.mark.parametrize("file, observer, illuminant", [
    ("e308_10nm_D65_2.csv", 1, 4), ("e308_10nm_D65_10.csv", 2, 4),
    ("e308_10nm_A_2.csv", 1, 1), ("e308_10nm_F11_10.csv", 2, 10),
])
def test_ten_nm_weights_are_the_published_tables(file, observer, illuminant):
    table = read_csv_columns(ASTM / file)
    w = tristim.weights(observer, illuminant, 10)
    assert w.wavelengths == tuple(int(nm) for nm in table["nm"])
    for channel in "xyz":
        assert getattr(w, channel) == tuple(float(v) for v in table[channel]), channel


@pytest.mark.parametrize("observer, file", [(1, "cmf_1931_2deg_1nm.csv"), (2, "cmf_1964_10deg_1nm.csv")])
def test_colour_matching_functions_are_the_cie_tables(observer, file):
    table = read_csv_columns(CIE / file)
    one = tristim.cmf(observer, 1)
    five = tristim.cmf(observer, 5)
    assert one.wavelengths == tuple(range(380, 781)) and five.wavelengths == tuple(range(380, 781, 5))
    for channel in "xyz":
        published = [float(v) for v in table[channel][20:]]  # the table starts at 360 nm
        assert list(getattr(one, channel)) == published, channel
    if observer == 2:  # the 5 nm record of the 10° observer is the 1 nm table times 100
        assert five.y == pytest.approx([v * 100 for v in one.y[::5]], rel=1e-15)
    assert five.y[35] == 100 * one.y[175] == (100.0 if observer == 1 else 99.911)  # 555 nm


def test_illuminant_a_is_plancks_law():
    # CIE 15: S(λ) = 100 (560/λ)^5 (exp(c2 / (2848 K · 560 nm)) − 1) / (exp(c2 / (2848 K · λ)) − 1),
    # c2 = 1.435e-2 m K; the library holds it to seven digits.
    s = tristim.spectrum(1)
    assert s.wavelengths == tuple(range(380, 781)) and s.kind == 3
    c = 1.435e7 / 2848  # nm
    for nm, value in zip(s.wavelengths, s.values):
        planck = 100 * (560 / nm) ** 5 * math.expm1(c / 560) / math.expm1(c / nm)
        assert value == pytest.approx(planck, rel=6e-7), nm


def test_five_nm_spectra_keep_their_published_nodes():
    table = read_csv_columns(CIE / "illuminants_5nm.csv")
    for illuminant, column in ((2, "C"), (17, "B"), (5, "F2")):
        s = dict(zip(tristim.spectrum(illuminant).wavelengths, tristim.spectrum(illuminant).values))
        for nm, value in zip(table["nm"], table[column]):
            assert s[int(nm)] == pytest.approx(float(value), abs=1e-12), (column, nm)


@pytest.mark.parametrize("observer", [1, 2])
@pytest.mark.parametrize("illuminant", [1, 4, 11, 17, 18])
def test_one_nm_sets_add_up_to_their_white_point(observer, illuminant):
    w = tristim.weights(observer, illuminant, 1)
    assert len(w.x) == 421 and w.wavelengths[0] == 360 and w.wavelengths[-1] == 780
    assert w.white_point.Y == pytest.approx(100, abs=1e-9)
    for channel, white in zip((w.x, w.y, w.z), w.white_point):
        assert math.fsum(channel) == pytest.approx(white, rel=1e-12)


def test_lists():
    assert tristim.observers() == (1, 2)
    assert len(tristim.illuminants(10)) == 28
    # At 1 nm the ids with a spectrum, which the library derives sets from.
    assert sorted(tristim.illuminants(1)) == [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 18, 19]
    assert tristim.illuminants(5) == ()
