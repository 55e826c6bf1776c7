"""xyz() of the bundled samples against the tristim program, to the last digit."""

from __future__ import annotations

import subprocess

import pytest

import tristim
from conftest import SAMPLES, program, read_csv_columns


@pytest.mark.parametrize("observer, name, illuminant, pitch", [
    (1, "1931", 4, 10), (2, "1964", 1, 10), (1, "1931", 1, 1), (2, "1964", 4, 1),
])
def test_xyz_of_the_samples_is_the_programs(observer, name, illuminant, pitch):
    run = subprocess.run([program(), "xyz", str(SAMPLES), "--observer", name, "--illuminant",
                          str(illuminant), "--pitch", str(pitch), "--csv"],
                         capture_output=True, text=True, check=True, stdin=subprocess.DEVNULL)
    expected = run.stdout.splitlines()[1:]
    columns = read_csv_columns(SAMPLES)
    wavelengths = [int(nm) for nm in columns.pop("nm")]
    white = tristim.white_point(observer, illuminant, pitch)
    all_xyz = tristim.xyz([[float(v) for v in r] for r in columns.values()], wavelengths, observer,
                          illuminant, pitch)
    got = []
    for sample, xyz in zip(columns, all_xyz):
        x, y, _ = tristim.xyz_to_xyy(xyz, white)
        numbers = (*xyz, x, y, *tristim.xyz_to_lab(xyz, white))
        got.append(",".join([sample] + ["%.17g" % v for v in numbers]))
    assert got == expected


def test_numpy_arrays_give_the_same_bits():
    numpy = pytest.importorskip("numpy")
    columns = read_csv_columns(SAMPLES)
    wavelengths = numpy.array([int(nm) for nm in columns.pop("nm")])
    rows = numpy.array([[float(v) for v in r] for r in columns.values()])
    plain = tristim.xyz(rows.tolist(), wavelengths.tolist(), 1, 4)
    assert tristim.xyz(rows, wavelengths, 1, 4).tolist() == [list(v) for v in plain]
    assert tristim.xyz(rows[0], wavelengths, 1, 4).tolist() == list(plain[0])
