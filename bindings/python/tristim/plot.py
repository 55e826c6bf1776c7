"""Figures of the library's data (matplotlib, an optional extra).

Each function returns a matplotlib Figure; save() writes it as SVG or PNG.
Figures are deterministic: no date in the file, a fixed SVG hash salt, glyphs
as paths, so that the same data gives the same bytes with the same matplotlib.
"""

from __future__ import annotations

import functools
from typing import Any, Callable, Dict, List, Sequence, Tuple

from ._api import cmf as _cmf
from ._api import spectrum as _spectrum
from ._api import weights as _weights
from .colour import xyz_on_weights, xyz_to_srgb, xyz_to_xyy

__all__ = ["OBSERVER_NAMES", "ILLUMINANT_NAMES", "weights", "cmf", "spectra", "samples", "save"]

try:
    import matplotlib
    from matplotlib.figure import Figure
except ImportError as error:  # pragma: no cover - depends on the machine
    raise ImportError("tristim.plot needs matplotlib (Debian: apt-get install python3-matplotlib; "
                      "pip: pip install 'tristim[plot]')") from error

_STYLE = {
    "svg.hashsalt": "tristim",
    "svg.fonttype": "path",
    "font.size": 9,
    "axes.grid": True,
    "grid.alpha": 0.3,
}


def _styled(draw: Callable[..., Figure]) -> Callable[..., Figure]:
    # The style applies to this module's figures only; the caller's
    # matplotlib settings stay as they are.
    @functools.wraps(draw)
    def styled(*args: Any, **kwargs: Any) -> Figure:
        with matplotlib.rc_context(_STYLE):
            return draw(*args, **kwargs)
    return styled

OBSERVER_NAMES: Dict[int, str] = {1: "CIE 1931 2°", 2: "CIE 1964 10°"}
# The light sources of the built-in range. Id 11 holds the tables of a
# three-band lamp at pitch 10 and the CIE F12 spectrum; id 14 another lamp.
ILLUMINANT_NAMES: Dict[int, str] = {
    1: "A", 2: "C", 3: "D50", 4: "D65", 5: "F2", 6: "F6", 7: "F7", 8: "F8", 9: "F10", 10: "F11",
    12: "D55", 13: "D75", 15: "ID50", 16: "ID65", 17: "B", 18: "E", 19: "daylight 9500 K",
    20: "LED-B1", 21: "LED-B2", 22: "LED-B3", 23: "LED-B4", 24: "LED-B5", 25: "LED-BH1",
    26: "LED-RGB1", 27: "LED-V1", 28: "LED-V2",
}
_CHANNEL_COLOURS = ("#c0392b", "#27ae60", "#2e5fa8")


def observer_name(observer: int) -> str:
    return OBSERVER_NAMES.get(observer, f"observer {observer}")


def illuminant_name(illuminant: int, pitch: int = 1) -> str:
    if illuminant == 11:
        return "F12 (id 11)" if pitch == 1 else "three-band lamp (id 11)"
    if illuminant == 14:
        return "three-band lamp (id 14)"
    return ILLUMINANT_NAMES.get(illuminant, f"illuminant {illuminant}")


def _figure(width: float = 6.4, height: float = 4.0) -> Figure:
    return Figure(figsize=(width, height), layout="constrained")


@_styled
def weights(observer: int, illuminant: int, pitch: int = 10) -> Figure:
    """The three channels of a weight set against wavelength."""
    w = _weights(observer, illuminant, pitch)
    fig = _figure()
    ax = fig.add_subplot()
    for name, values, colour in zip("xyz", (w.x, w.y, w.z), _CHANNEL_COLOURS):
        ax.plot(w.wavelengths, values, color=colour, marker="." if pitch == 10 else None,
                label=f"{name}  (sum {sum(values):.3f})")
    ax.set_title(f"Weights: {observer_name(observer)}, {illuminant_name(illuminant, pitch)}, {pitch} nm")
    ax.set_xlabel("wavelength (nm)")
    ax.set_ylabel("weighting factor (ȳ adds up to 100)")
    ax.legend()
    return fig


@_styled
def cmf(observers: Sequence[int] = (1, 2), pitch: int = 1) -> Figure:
    """Colour-matching functions of one or more observers."""
    fig = _figure()
    ax = fig.add_subplot()
    for k, observer in enumerate(observers):
        c = _cmf(observer, pitch)
        for name, values, colour in zip("xyz", (c.x, c.y, c.z), _CHANNEL_COLOURS):
            ax.plot(c.wavelengths, values, color=colour, linestyle=("-", "--", ":", "-.")[k % 4],
                    label=f"{name}̄  {observer_name(observer)}")
    ax.set_title(f"Colour-matching functions, {pitch} nm")
    ax.set_xlabel("wavelength (nm)")
    ax.set_ylabel("tristimulus value" + (" (× 100)" if pitch == 5 else ""))
    ax.legend(ncol=max(1, len(observers)))
    return fig


@_styled
def spectra(illuminants: Sequence[int]) -> Figure:
    """Relative spectral power of stored illuminant spectra."""
    fig = _figure()
    ax = fig.add_subplot()
    for illuminant in illuminants:
        s = _spectrum(illuminant)
        ax.plot(s.wavelengths, s.values, label=illuminant_name(illuminant))
    ax.set_title("Illuminant spectra")
    ax.set_xlabel("wavelength (nm)")
    ax.set_ylabel("relative spectral power")
    ax.legend()
    return fig


@_styled
def samples(names: Sequence[str], wavelengths: Sequence[int], reflectances: Sequence[Sequence[float]],
            observer: int = 1, illuminant: int = 4, pitch: int = 10) -> Figure:
    """Reflectance curves in each sample's sRGB colour, and their chromaticities
    on the CIE 1931 x, y diagram with the spectrum locus of observer 1."""
    w = _weights(observer, illuminant, pitch)
    values = [xyz_on_weights(r, wavelengths, w) for r in reflectances]
    colours = [xyz_to_srgb(v) for v in values]
    fig = _figure(10.0, 4.4)
    curves, diagram = fig.subplots(1, 2, width_ratios=(1.4, 1))
    for name, r, colour in zip(names, reflectances, colours):
        curves.plot(wavelengths, r, color=colour, linewidth=1.6, label=name)
    curves.set_title(f"Reflectance, coloured as seen under {illuminant_name(illuminant, pitch)}")
    curves.set_xlabel("wavelength (nm)")
    curves.set_ylabel("reflectance factor")
    curves.legend(ncol=2, fontsize=7)

    locus = _locus()
    diagram.plot([p[0] for p in locus] + [locus[0][0]], [p[1] for p in locus] + [locus[0][1]],
                 color="0.3", linewidth=1)
    for nm, (x, y) in zip(range(380, 781, 1), locus):
        if nm in (460, 480, 500, 520, 540, 560, 580, 600, 620):
            diagram.annotate(str(nm), (x, y), fontsize=6, color="0.4", xytext=(3, 0),
                             textcoords="offset points")
    white = xyz_to_xyy(w.white_point)
    diagram.plot([white[0]], [white[1]], marker="+", color="black", linestyle="none",
                 label=f"white point, {illuminant_name(illuminant, pitch)}")
    for name, v, colour in zip(names, values, colours):
        x, y, _ = xyz_to_xyy(v, w.white_point)
        diagram.plot([x], [y], marker="o", markersize=6, color=colour, markeredgecolor="0.2",
                     linestyle="none")
        diagram.annotate(name, (x, y), fontsize=6, xytext=(4, 2), textcoords="offset points")
    diagram.set_title(f"Chromaticity, {observer_name(observer)}")
    diagram.set_xlabel("x")
    diagram.set_ylabel("y")
    diagram.set_xlim(0, 0.8)
    diagram.set_ylim(0, 0.9)
    diagram.set_aspect("equal")
    diagram.legend(fontsize=7, loc="upper right")
    return fig


def _locus() -> List[Tuple[float, float]]:
    c = _cmf(1, 1)
    points = []
    for x, y, z in zip(c.x, c.y, c.z):
        total = x + y + z
        points.append((x / total, y / total))
    return points


def save(fig: Figure, path: str) -> None:
    """Writes fig as SVG or PNG (by the file's extension), without a date."""
    lower = path.lower()
    if not lower.endswith((".svg", ".png")):
        raise ValueError(f"the figure's file must end in .svg or .png, got {path}")
    with matplotlib.rc_context(_STYLE):
        if lower.endswith(".svg"):
            fig.savefig(path, format="svg", metadata={"Date": None})
        else:
            fig.savefig(path, format="png", dpi=120, metadata={"Software": None})
