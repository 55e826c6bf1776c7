"""python3 -m tristim plot weights|cmf|spectrum|samples ... -o FILE.svg|.png"""

from __future__ import annotations

import argparse
import csv
import sys
from typing import List, Optional, Sequence, Tuple

_OBSERVER_WORDS = {"1931": 1, "2deg": 1, "2°": 1, "1964": 2, "10deg": 2, "10°": 2}


def _observer(text: str) -> int:
    word = text.lower()
    if word in _OBSERVER_WORDS:
        return _OBSERVER_WORDS[word]
    try:
        return int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"unknown observer {text!r} (1931, 1964, or a library id)") from None


def _illuminant(text: str) -> int:
    from .plot import ILLUMINANT_NAMES
    for id_, name in ILLUMINANT_NAMES.items():
        if name.lower() == text.lower():
            return id_
    if text.lower() == "f12":
        return 11
    try:
        return int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"unknown illuminant {text!r} (a name such as D65, or a library id)") \
            from None


def read_samples(path: str, percent: bool = False) -> Tuple[List[str], List[int], List[List[float]]]:
    """Sample names, wavelengths and one reflectance list per sample from a CSV file
    laid out as the tristim program reads it (a header row, then nm and one value per sample)."""
    with open(path, newline="", encoding="utf-8-sig") as stream:
        rows = [row for row in csv.reader(stream) if any(cell.strip() for cell in row)]
    if len(rows) < 3:
        raise ValueError(f"{path}: needs a header row and at least two rows of data")
    names = [cell.strip() for cell in rows[0][1:]]
    wavelengths: List[int] = []
    columns: List[List[float]] = [[] for _ in names]
    scale = 100.0 if percent else 1.0
    for line, row in enumerate(rows[1:], start=2):
        if len(row) != len(names) + 1:
            raise ValueError(f"{path}:{line}: {len(row)} cells, the header has {len(names) + 1}")
        try:
            wavelengths.append(int(row[0]))
            for column, cell in zip(columns, row[1:]):
                column.append(float(cell) / scale)
        except ValueError:
            raise ValueError(f"{path}:{line}: not a number") from None
    return names, wavelengths, columns


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(prog="python3 -m tristim", description=__doc__)
    commands = parser.add_subparsers(dest="command", required=True)
    plot = commands.add_parser("plot", help="draw the library's data into an SVG or PNG file")
    kinds = plot.add_subparsers(dest="kind", required=True)

    def output(p: argparse.ArgumentParser) -> None:
        p.add_argument("-o", "--output", required=True, help="FILE.svg or FILE.png")

    w = kinds.add_parser("weights", help="a weight set's three channels against wavelength")
    w.add_argument("--observer", type=_observer, default=1)
    w.add_argument("--illuminant", type=_illuminant, default=4)
    w.add_argument("--pitch", type=int, default=10, choices=(10, 1))
    output(w)
    c = kinds.add_parser("cmf", help="colour-matching functions")
    c.add_argument("--observer", type=_observer, action="append", help="repeat for several (default 1 and 2)")
    c.add_argument("--pitch", type=int, default=1, choices=(1, 5))
    output(c)
    s = kinds.add_parser("spectrum", help="illuminant spectra")
    s.add_argument("--illuminant", type=_illuminant, action="append", required=True, help="repeat for several")
    output(s)
    r = kinds.add_parser("samples", help="reflectance curves in sRGB colours and their x, y chromaticities")
    r.add_argument("file", help="reflectance CSV: a header row, then nm and one value per sample")
    r.add_argument("--observer", type=_observer, default=1)
    r.add_argument("--illuminant", type=_illuminant, default=4)
    r.add_argument("--pitch", type=int, default=10, choices=(10, 1))
    r.add_argument("--percent", action="store_true", help="the file holds percent")
    output(r)
    return parser


def main(argv: Optional[Sequence[str]] = None) -> int:
    args = _parser().parse_args(argv)
    try:
        from . import plot
    except ImportError as error:
        print(f"tristim: {error}", file=sys.stderr)
        return 2
    try:
        if args.kind == "weights":
            fig = plot.weights(args.observer, args.illuminant, args.pitch)
        elif args.kind == "cmf":
            fig = plot.cmf(args.observer or [1, 2], args.pitch)
        elif args.kind == "spectrum":
            fig = plot.spectra(args.illuminant)
        else:
            names, wavelengths, reflectances = read_samples(args.file, args.percent)
            fig = plot.samples(names, wavelengths, reflectances, args.observer, args.illuminant, args.pitch)
        plot.save(fig, args.output)
    except (ValueError, OSError) as error:
        print(f"tristim: {error}", file=sys.stderr)
        return 2
    except LookupError as error:
        print(f"tristim: {error.args[0] if error.args else error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
