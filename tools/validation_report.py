#!/usr/bin/env python3
"""Writes docs/validation.md and its figures: the library's tables checked
against published data and against computations made here, independently of
the library's code.

    python3 tools/validation_report.py --library build/dev/libtristim.so.1 [--out docs]

Needs the tristim Python package (bindings/python; taken from there when it is
not installed) and matplotlib for the figures. The output holds no date and
its figures are deterministic, so a test can regenerate it and compare.
"""

from __future__ import annotations

import argparse
import csv
import math
import os
import re
import sys
from pathlib import Path
from typing import Dict, List, Sequence, Tuple

REPO = Path(__file__).resolve().parents[1]
PUBLISHED = REPO / "data" / "published"
CATALOGUE_SOURCE = REPO / "tools" / "gentables" / "gentables.cpp"

OBSERVERS = {1: ("CIE 1931 2°", "2", "cmf_1931_2deg_1nm.csv"), 2: ("CIE 1964 10°", "10", "cmf_1964_10deg_1nm.csv")}
# Built-in ids with a spectrum, and the name of each spectrum.
SPECTRA = {1: "A", 17: "B", 2: "C", 3: "D50", 12: "D55", 4: "D65", 13: "D75", 19: "daylight near 9500 K",
           18: "E", 5: "F2", 6: "F6", 7: "F7", 8: "F8", 9: "F10", 10: "F11", 11: "F12"}
ASTM_TABLES = {1: "A", 2: "C", 3: "D50", 12: "D55", 4: "D65", 13: "D75", 5: "F2", 7: "F7", 10: "F11"}
USER_ID = 40  # the user illuminant the report stores spectra under


def read_columns(path: Path) -> Dict[str, List[str]]:
    with open(path, newline="", encoding="utf-8") as stream:
        rows = [row for row in csv.reader(stream) if row]
    return {name: [row[i] for row in rows[1:]] for i, name in enumerate(rows[0])}


def read_catalogue() -> List[Tuple[int, str, Dict[int, Tuple[float, float, float]]]]:
    """The white points of the 25 weight tables, in table order, as the table
    generator carries them (the one place where the catalogue is written)."""
    pattern = re.compile(r'^\s*\{(\d+),\s*"([^"]+)",\s*Source::\w+,\s*"[^"]*",\s*([\d.]+),\s*([\d.]+),'
                         r'\s*([\d.]+),\s*([\d.]+)\},', re.M)
    found = pattern.findall(CATALOGUE_SOURCE.read_text(encoding="utf-8"))
    if len(found) != 25:
        raise SystemExit(f"{CATALOGUE_SOURCE}: expected the 25 white points of kWeightSources, found {len(found)}")
    return [(int(i), name, {1: (float(x1), 100.0, float(z1)), 2: (float(x2), 100.0, float(z2))})
            for i, name, x1, z1, x2, z2 in found]


def in_order(values: Sequence[float]) -> float:
    total = 0.0
    for v in values:
        total = total + v
    return total


def largest(a: Sequence[float], b: Sequence[float], wavelengths: Sequence[int]) -> Tuple[float, int]:
    d = [abs(x - y) for x, y in zip(a, b)]
    i = max(range(len(d)), key=lambda k: (d[k], -k))
    return d[i], wavelengths[i]


def fmt(v: float, digits: int = 4) -> str:
    text = f"{v:.{digits}f}"
    return "0" if float(text) == 0 else text


def sci(v: float) -> str:
    return "0" if v == 0 else f"{v:.1e}"


# ---- Sections ------------------------------------------------------------------

def method_against_tables(t, figures: Path, out: List[str]) -> None:
    out += ["## 10 nm tables against the library's 10 nm method", "",
            "For every built-in 10 nm table whose illuminant also has a spectrum in the library, the",
            "spectrum was stored as a user illuminant, so that the library's own 10 nm method (ASTM E2022",
            "weighting of the 1 nm products) made a weight set from it; the table below gives the largest",
            "difference of each channel between the built-in table and that set, and where it lies.",
            "The tables have three decimals, so differences up to 0.0005 are rounding.", "",
            "The differences beyond rounding come from the spectra, not from the method. The library's",
            "1 nm spectra are formed as published: the CIE 5 nm tables (B, C, the F lamps) and the 10 nm",
            "daylight components are interpolated linearly, and every spectrum starts at 380 nm, so the",
            "360 and 370 nm nodes collect less. The ASTM tables were made from spectra interpolated by",
            "Lagrange polynomials over 360-780 nm, which follow the emission lines of the F lamps",
            "differently (up to 0.8 in single entries near the lines); for A, whose spectrum the library",
            "computes at every nanometre from Planck's law, the differences stay at the rounding of the",
            "tables except at 380 nm.", "",
            "Id 11 is two different lamps: its tables are those of a three-band lamp, its spectrum is",
            "CIE F12, so its row compares two light sources and its differences are not errors.", "",
            "| Observer | Id | Illuminant | Largest Δx̄ (nm) | Largest Δȳ (nm) | Largest Δz̄ (nm) | ΔX, ΔY, ΔZ of the white point |",
            "|---|---|---|---|---|---|---|"]
    worst: Dict[int, Dict[str, float]] = {1: {}, 2: {}}
    for observer in (1, 2):
        for illuminant in sorted(i for i in SPECTRA if i <= 16):
            s = t.spectrum(illuminant)
            t.set_illuminant(USER_ID, s.wavelengths, s.values)
            table, method = t.weights(observer, illuminant, 10), t.weights(observer, USER_ID, 10)
            cells = []
            for channel in "xyz":
                d, nm = largest(getattr(table, channel), getattr(method, channel), table.wavelengths)
                cells.append(f"{fmt(d)} ({nm})")
            worst[observer][SPECTRA[illuminant]] = max(
                largest(getattr(table, c), getattr(method, c), table.wavelengths)[0] for c in "xyz")
            white = ", ".join(fmt(a - b) for a, b in zip(table.white_point, method.white_point))
            name = SPECTRA[illuminant] if illuminant != 11 else "lamp of id 11 / F12"
            out.append(f"| {observer} | {illuminant} | {name} | " + " | ".join(cells) + f" | {white} |")
    out += ["", "![Largest difference per table](figures/method-vs-tables.svg)", ""]

    from tristim import plot as _plot  # noqa: F401  (the package's figure style)
    from matplotlib.figure import Figure
    import matplotlib
    with matplotlib.rc_context(_plot._STYLE):
        fig = Figure(figsize=(7.0, 3.2), layout="constrained")
        ax = fig.add_subplot()
        names = [n for n in worst[1] if n != "F12"]
        for k, observer in enumerate((1, 2)):
            ax.bar([i + 0.4 * k for i in range(len(names))], [worst[observer][n] for n in names], width=0.4,
                   label=OBSERVERS[observer][0])
        ax.axhline(0.0005, color="0.4", linestyle="--", linewidth=0.8, label="half the last decimal")
        ax.set_xticks([i + 0.2 for i in range(len(names))], names)
        ax.set_yscale("log")
        ax.set_ylabel("largest |table − method|")
        ax.set_title("Built-in 10 nm tables against the library's 10 nm method on the same spectrum")
        ax.legend(fontsize=7)
        _plot.save(fig, str(figures / "method-vs-tables.svg"))


def white_points_and_sums(t, out: List[str]) -> None:
    out += ["## White points and column sums of every table", "",
            "Each built-in 10 nm table's white point as the library hands it out, against the catalogue",
            "(the white points `tools/gentables` stores), and the sums of its three columns against that",
            "white point. Published tables sum to their white point within a few thousandths; F11 under",
            "the 10° observer is known to sum to 65.629 against its published Z 65.607.", "",
            "| Observer | Id | Illuminant | White point X, Y, Z | Against the catalogue | Σx̄ − X | Σȳ − Y | Σz̄ − Z |",
            "|---|---|---|---|---|---|---|---|"]
    for observer in (1, 2):
        for illuminant, name, whites in read_catalogue():
            w = t.weights(observer, illuminant, 10)
            catalogue = whites[observer]
            same = "equal" if tuple(w.white_point) == catalogue else \
                ", ".join(fmt(a - b) for a, b in zip(w.white_point, catalogue))
            sums = [in_order(c) - white for c, white in zip((w.x, w.y, w.z), w.white_point)]
            out.append(f"| {observer} | {illuminant} | {name} | {', '.join(fmt(v, 3) for v in w.white_point)} | "
                       f"{same} | " + " | ".join(fmt(v, 3) for v in sums) + " |")
    out.append("")


def derived_against_products(t, out: List[str]) -> None:
    out += ["## Derived 1 nm sets against the direct product", "",
            "Every 1 nm set the library derives, against the plain product computed here: the CIE 1 nm",
            "colour-matching functions (`data/published/cie/`) times the library's spectrum, normalised",
            "so that the ȳ products add up to 100. The library's spectra start at 380 nm; below, the",
            "product is 0.", "",
            "| Observer | Id | Illuminant | Largest relative difference | White point X, Y, Z | Its ΔX, ΔY, ΔZ |",
            "|---|---|---|---|---|---|"]
    for observer in (1, 2):
        cmf = read_columns(PUBLISHED / "cie" / OBSERVERS[observer][2])
        bars = [[float(v) for v in cmf[c]] for c in "xyz"]
        for illuminant, name in SPECTRA.items():
            s = t.spectrum(illuminant)
            power = dict(zip(s.wavelengths, s.values))
            spd = [power.get(nm, 0.0) for nm in range(360, 781)]
            products = [[b[k] * spd[k] for k in range(421)] for b in bars]
            scale = 100 / in_order(products[1])
            expected = [[scale * p for p in channel] for channel in products]
            w = t.weights(observer, illuminant, 1)
            worst = 0.0
            for mine, theirs in zip(expected, (w.x, w.y, w.z)):
                for a, b in zip(mine, theirs):
                    if a != b:
                        worst = max(worst, abs(a - b) / max(abs(a), abs(b)))
            white = [in_order(c) for c in expected]
            out.append(f"| {observer} | {illuminant} | {name} | {sci(worst)} | "
                       f"{', '.join(fmt(v) for v in w.white_point)} | "
                       f"{', '.join(sci(a - b) for a, b in zip(w.white_point, white))} |")
    out.append("")


def samples_under_astm_tables(t, out: List[str]) -> None:
    samples = read_columns(PUBLISHED / "samples" / "cie_tcs_5nm.csv")
    nm = [int(v) for v in samples.pop("nm")]
    out += ["## CIE test-colour samples under D65 and A", "",
            "X, Y, Z of the fourteen CIE test-colour samples (`data/published/samples/`), computed here",
            "from the published ASTM E308 tables (`data/published/astm/`: the sample's 10 nm values times",
            "the factors, added up from 360 to 780 nm) and by the library (`tristim.xyz`, 10 nm).", ""]
    summary = ["| Conditions | Largest \\|ΔX\\|, \\|ΔY\\|, \\|ΔZ\\| over the 14 samples |", "|---|---|"]
    detail: List[str] = []
    for illuminant, name in ((4, "D65"), (1, "A")):
        for observer in (1, 2):
            table = read_columns(PUBLISHED / "astm" / f"e308_10nm_{name}_{OBSERVERS[observer][1]}.csv")
            grid = [int(v) for v in table["nm"]]
            factors = [[float(v) for v in table[c]] for c in "xyz"]
            worst = [0.0, 0.0, 0.0]
            rows = []
            for sample, values in samples.items():
                r = dict(zip(nm, (float(v) for v in values)))
                published = [in_order([r[g] * f[i] for i, g in enumerate(grid)]) for f in factors]
                mine = t.xyz([float(v) for v in values], nm, observer, illuminant, 10)
                worst = [max(a, abs(b - c)) for a, b, c in zip(worst, mine, published)]
                rows.append(f"| {sample} | " + " | ".join(fmt(v) for v in published) + " | "
                            + " | ".join(fmt(v) for v in mine) + " |")
            summary.append(f"| {name}, {OBSERVERS[observer][0]} | {', '.join(sci(v) for v in worst)} |")
            if observer == 1:
                detail += [f"### {name}, {OBSERVERS[observer][0]}", "",
                           "| Sample | X (ASTM) | Y (ASTM) | Z (ASTM) | X (library) | Y (library) | Z (library) |",
                           "|---|---|---|---|---|---|---|"] + rows + [""]
    out += summary + [""] + detail


def read_daylight_coefficients() -> Dict[int, Tuple[float, float]]:
    """M1, M2 of the daylight spectra as the table generator carries them."""
    pattern = re.compile(r'^\s*\{(\d+),\s*"[^"]+",\s*Rule::kDaylight,\s*(-?[\d.]+),\s*(-?[\d.]+),', re.M)
    found = pattern.findall(CATALOGUE_SOURCE.read_text(encoding="utf-8"))
    if len(found) != 5:
        raise SystemExit(f"{CATALOGUE_SOURCE}: expected 5 daylight spectra in kSpectrumSources, found {len(found)}")
    return {int(i): (float(m1), float(m2)) for i, m1, m2 in found}


def daylight(m1: float, m2: float) -> Dict[int, float]:
    components = read_columns(PUBLISHED / "cie" / "daylight_components_10nm.csv")
    return {int(nm): float(s0) + m1 * float(s1) + m2 * float(s2)
            for nm, s0, s1, s2 in zip(components["nm"], components["S0"], components["S1"], components["S2"])}


def telling_values(t, out: List[str]) -> None:
    out += ["## The spectra's telling values", "",
            "Each spectrum at 380, 560 and 780 nm, against a value computed or read here: A from",
            "Planck's law (2848 K, c2 = 1.435 × 10⁷ nm K, 100 at 560 nm; the library stores 99.99999",
            "there); the daylight illuminants as S0 + M1 S1 + M2 S2 from the CIE daylight components",
            "(`daylight_components_10nm.csv`) with the catalogue's M1, M2 (given in the table, unrounded;",
            "CIE 15 rounds them to three decimals); B, C and the F lamps from the CIE 5 nm tables",
            "(`illuminants_5nm.csv`); E is 1 everywhere. The library keeps seven significant digits.", "",
            "| Id | Illuminant | 380 nm | 560 nm | 780 nm | Reference 380, 560, 780 nm | Largest difference |",
            "|---|---|---|---|---|---|---|"]
    table = read_columns(PUBLISHED / "cie" / "illuminants_5nm.csv")
    five = {name: dict(zip((int(v) for v in table["nm"]), (float(v) for v in table[name])))
            for name in table if name != "nm"}
    c = 1.435e7 / 2848
    coefficients = read_daylight_coefficients()
    for illuminant, name in SPECTRA.items():
        s = t.spectrum(illuminant)
        value = dict(zip(s.wavelengths, s.values))
        if illuminant == 1:
            reference = {nm: 100 * (560 / nm) ** 5 * math.expm1(c / 560) / math.expm1(c / nm) for nm in (380, 560, 780)}
        elif illuminant in coefficients:
            reference = daylight(*coefficients[illuminant])
            name = f"{name} (M1 {coefficients[illuminant][0]}, M2 {coefficients[illuminant][1]})"
        elif illuminant == 18:
            reference = {380: 1.0, 560: 1.0, 780: 1.0}
        else:
            reference = five[name]
        points = (380, 560, 780)
        diff = max(abs(value[p] - reference[p]) for p in points)
        out.append(f"| {illuminant} | {name} | " + " | ".join(f"{value[p]:.7g}" for p in points) + " | "
                   + ", ".join(f"{reference[p]:.7g}" for p in points) + f" | {diff:.2g} |")
    out.append("")


def main(argv: Sequence[str] = ()) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--library", help="the tristim shared library (default: $TRISTIM_LIBRARY)")
    parser.add_argument("--out", default=str(REPO / "docs"), help="folder for validation.md and figures/")
    args = parser.parse_args(list(argv) or None)
    if args.library:
        os.environ["TRISTIM_LIBRARY"] = args.library
    # A block of this process alone: no other host moves the pitch under the report.
    os.environ["TRISTIM_SHARED_BLOCK"] = "private"
    # This script's folder holds the tristim program's sources, which would
    # import as a namespace package of that name.
    sys.path[:] = [p for p in sys.path if Path(p or ".").resolve() != Path(__file__).resolve().parent]
    try:
        import tristim
        tristim.spectrum  # noqa: B018  (the binding, not another module of that name)
    except (ImportError, AttributeError):
        sys.modules.pop("tristim", None)
        sys.path.insert(0, str(REPO / "bindings" / "python"))
        import tristim

    out_dir = Path(args.out)
    figures = out_dir / "figures"
    figures.mkdir(parents=True, exist_ok=True)
    out = ["# Validation of the tristim tables", "",
           "Written by `tools/validation_report.py` from the library and the published data in",
           "`data/published/`; do not edit. The test of the Python binding writes it again and fails",
           "on any difference. Regenerate with", "",
           "```sh", "python3 tools/validation_report.py --library build/dev/libtristim.so.1", "```", "",
           "Every number the library gives is taken through the Python binding; everything it is",
           "compared with is read from the published files or computed in the script.", ""]
    method_against_tables(tristim, figures, out)
    white_points_and_sums(tristim, out)
    derived_against_products(tristim, out)
    samples_under_astm_tables(tristim, out)
    telling_values(tristim, out)
    (out_dir / "validation.md").write_text("\n".join(out).rstrip("\n") + "\n", encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
