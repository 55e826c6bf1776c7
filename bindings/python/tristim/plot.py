"""Figures of the library's data (matplotlib, an optional extra).

Each function returns a matplotlib Figure; save() writes it as SVG or PNG.
Figures are deterministic: no date in the file, a fixed SVG hash salt, glyphs
as paths, so that the same data gives the same bytes with the same matplotlib.
"""

from __future__ import annotations

import functools
import math
from typing import Any, Callable, List, Sequence, Tuple, Union

from ._api import cmf as _cmf
from ._api import spectrum as _spectrum
from ._api import weights as _weights
from ._names import ILLUMINANT_NAMES, OBSERVER_NAMES, illuminant_name, observer_name
from .colour import factors, xyz_to_srgb, xyz_to_xyy
from .colour import xyz as _xyz

__all__ = ["OBSERVER_NAMES", "ILLUMINANT_NAMES", "weights", "cmf", "spectra", "samples", "save"]

try:
    import matplotlib
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.figure import Figure
    from matplotlib.path import Path
    from matplotlib.patheffects import withStroke
    from matplotlib.transforms import Bbox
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

_CHANNEL_COLOURS = ("#c0392b", "#27ae60", "#2e5fa8")
_BARS = (r"$\bar{x}$", r"$\bar{y}$", r"$\bar{z}$")
_NORMAL_NM = 560  # spectra are drawn relative to their value here, as 100
Id = Union[int, str]


def _figure(width: float = 6.4, height: float = 4.0) -> Figure:
    return Figure(figsize=(width, height), layout="constrained")


def _ten_degree(observer: int) -> bool:
    return observer_name(observer).endswith("10°")


@_styled
def weights(observer: Id, illuminant: Id, pitch: int = 10) -> Figure:
    """The three channels of a weight set against wavelength."""
    w = _weights(observer, illuminant, pitch)
    fig = _figure()
    ax = fig.add_subplot()
    for name, values, colour in zip(_BARS, (w.x, w.y, w.z), _CHANNEL_COLOURS):
        ax.plot(w.wavelengths, values, color=colour, marker="." if pitch == 10 else None,
                label=f"{name}  (sum {sum(values):.3f})")
    ax.set_title(f"Weights: {observer_name(w.observer)}, {illuminant_name(w.illuminant, pitch)}, {pitch} nm")
    ax.set_xlabel("wavelength (nm)")
    ax.set_ylabel(r"weighting factor per band ($\bar{y}$ adds up to 100)")
    ax.legend()
    return fig


@_styled
def cmf(observers: Sequence[Id] = (1, 2), pitch: int = 1) -> Figure:
    """Colour-matching functions of one or more observers."""
    fig = _figure()
    ax = fig.add_subplot()
    for k, observer in enumerate(observers):
        c = _cmf(observer, pitch)
        for name, values, colour in zip(_BARS, (c.x, c.y, c.z), _CHANNEL_COLOURS):
            ax.plot(c.wavelengths, values, color=colour, linestyle=("-", "--", ":", "-.")[k % 4],
                    label=f"{name}  {observer_name(c.observer)}")
    ax.set_title(f"Colour-matching functions, {pitch} nm")
    ax.set_xlabel("wavelength (nm)")
    ax.set_ylabel(r"tristimulus value (relative, $\bar{y}$ peaks at " + ("100)" if pitch == 5 else "1)"))
    ax.legend(ncol=max(1, len(observers)))
    return fig


@_styled
def spectra(illuminants: Sequence[Id]) -> Figure:
    """Relative spectral power of stored illuminant spectra, each 100 at 560 nm."""
    fig = _figure()
    ax = fig.add_subplot()
    for illuminant in illuminants:
        s = _spectrum(illuminant)
        if _NORMAL_NM not in s.wavelengths or s.values[s.wavelengths.index(_NORMAL_NM)] == 0:
            raise ValueError(f"the spectrum of {illuminant_name(s.illuminant)} has no value at {_NORMAL_NM} nm "
                             "to draw it relative to")
        scale = 100 / s.values[s.wavelengths.index(_NORMAL_NM)]
        ax.plot(s.wavelengths, [v * scale for v in s.values], label=illuminant_name(s.illuminant))
    ax.set_title("Illuminant spectra")
    ax.set_xlabel("wavelength (nm)")
    ax.set_ylabel(f"relative spectral power ({_NORMAL_NM} nm = 100)")
    ax.legend()
    return fig


@_styled
def samples(names: Sequence[str], wavelengths: Sequence[float], reflectances: Sequence[Sequence[float]],
            observer: Id = 1, illuminant: Id = 4, pitch: int = 10, percent: bool = False) -> Figure:
    """Reflectance curves in each sample's sRGB colour, and their chromaticities on the
    observer's chromaticity diagram with its spectrum locus (x, y; x10, y10 for 10 degrees).

    reflectances are factors (0 to 1), or percent with percent=True."""
    w = _weights(observer, illuminant, pitch)
    reflectances = factors(reflectances, percent)
    values = _xyz(reflectances, wavelengths, w.observer, w.illuminant, pitch)
    colours = [xyz_to_srgb(v) for v in values]
    lit = illuminant_name(w.illuminant, pitch)
    fig = _figure(9.6, 4.6)
    curves, diagram = fig.subplots(1, 2, width_ratios=(1.3, 1))
    for name, r, colour in zip(names, reflectances, colours):
        curves.plot(wavelengths, r, color=colour, linewidth=1.6, label=name)
    curves.set_title(f"Reflectance, coloured as seen under {lit}")
    curves.set_xlabel("wavelength (nm)")
    curves.set_ylabel("reflectance factor (0 to 1)")
    curves.legend(ncol=2, fontsize=7)

    locus = _locus(w.observer)
    diagram.plot([p[1] for p in locus] + [locus[0][1]], [p[2] for p in locus] + [locus[0][2]],
                 color="0.3", linewidth=1)
    white = xyz_to_xyy(w.white_point)
    # Over the samples (a neutral one lies on it), outlined in white to show on dark ones.
    diagram.plot([white[0]], [white[1]], marker="+", markersize=_WHITE_SIZE, markeredgewidth=1.8, color="black",
                 linestyle="none", zorder=2.5, path_effects=[withStroke(linewidth=3.5, foreground="white")],
                 label=f"white point, {lit}")
    points = [xyz_to_xyy(v, w.white_point)[:2] for v in values]
    for (x, y), colour in zip(points, colours):
        diagram.plot([x], [y], marker="o", markersize=6, color=colour, markeredgecolor="0.2", linestyle="none")
    suffix = "_{10}" if _ten_degree(w.observer) else ""
    diagram.set_title(f"Chromaticity, {observer_name(w.observer)}")
    diagram.set_xlabel(f"$x{suffix}$ (chromaticity coordinate)")
    diagram.set_ylabel(f"$y{suffix}$ (chromaticity coordinate)")
    diagram.set_xlim(0, 0.8)
    diagram.set_ylim(0, 0.9)
    diagram.set_aspect("equal")
    legend = diagram.legend(fontsize=7, loc="upper right")
    _label_without_overlap(fig, diagram, legend, locus, white[:2], names, points)
    return fig


_LOCUS_MARKS = (460, 480, 500, 520, 540, 560, 580, 600, 620)
_WHITE_SIZE = 11  # points


def _label_without_overlap(fig: Figure, ax: Any, legend: Any, locus: List[Tuple[int, float, float]],
                           white: Tuple[float, float], names: Sequence[str],
                           points: Sequence[Tuple[float, float]]) -> None:
    """Labels the locus outside it, then each sample at the nearest place around its point
    where the label meets no other label, point, the white point or the legend, inside the
    axes.

    The layout is settled first and then kept, so that the places found are where the
    labels are drawn.
    """
    FigureCanvasAgg(fig)
    fig.canvas.draw()
    fig.set_layout_engine("none")
    renderer = fig.canvas.get_renderer()
    to_display = ax.transData.transform
    taken: List[Bbox] = [legend.get_window_extent(renderer)]
    dot = 3.5 * fig.dpi / 72  # half a marker, in pixels
    for px, py in (to_display(p) for p in points):
        taken.append(Bbox.from_extents(px - dot, py - dot, px + dot, py + dot))
    wx, wy = to_display(white)
    half = _WHITE_SIZE / 2 * fig.dpi / 72
    taken.append(Bbox.from_extents(wx - half, wy - half, wx + half, wy + half))
    inside = ax.get_window_extent(renderer)
    outline = Path(to_display([(x, y) for _, x, y in locus]), closed=True)
    # A label that leaves the axes (the locus runs along their left edge) keeps off the ticks' labels.
    ticks = [t.get_window_extent(renderer) for t in ax.get_xticklabels() + ax.get_yticklabels() if t.get_text()]
    for k, (nm, x, y) in enumerate(locus):
        if nm in _LOCUS_MARKS:
            text = ax.annotate(str(nm), (x, y), xytext=(0, 0), fontsize=6, color="0.4", textcoords="offset points")
            normal = _outward(locus[k - 1][1:], (x, y), locus[k + 1][1:], white, to_display)
            # Along the locus's normal, away from white, as near as clears the line; turned a
            # little where that place is taken.
            for turn, distance in ((t, 2 + 0.5 * i) for t in (0, 25, -25, 50, -50) for i in range(40)):
                dx, dy = _turned(normal, turn)
                text.xyann = (distance * dx, distance * dy)
                text.set_ha("left" if dx > 0.3 else "right" if dx < -0.3 else "center")
                text.set_va("bottom" if dy > 0.3 else "top" if dy < -0.3 else "center")
                box = text.get_window_extent(renderer)
                corners = ((box.x0, box.y0), (box.x0, box.y1), (box.x1, box.y0), (box.x1, box.y1))
                if not (outline.intersects_bbox(box, filled=False) or any(map(outline.contains_point, corners))
                        or any(box.overlaps(other) for other in taken + ticks)):
                    break
            taken.append(text.get_window_extent(renderer))
    for name, point in zip(names, points):
        text = ax.annotate(name, point, xytext=(0, 0), fontsize=7, textcoords="offset points")
        for placing in _places():
            text.xyann, (ha, va), far = placing
            text.set_ha(ha)
            text.set_va(va)
            box = text.get_window_extent(renderer)
            if _within(box, inside) and not any(box.overlaps(other) for other in taken):
                break
        if far:  # a leader from the point to where the label starts, under the points
            px, py = to_display(point)
            ox, oy = (v * fig.dpi / 72 for v in text.xyann)
            end = ax.transData.inverted().transform((px + 0.8 * ox, py + 0.8 * oy))
            ax.plot([point[0], end[0]], [point[1], end[1]], color="0.5", linewidth=0.5, zorder=1.5)
        taken.append(text.get_window_extent(renderer))


def _outward(before: Sequence[float], at: Tuple[float, float], after: Sequence[float],
             white: Tuple[float, float], to_display: Callable[[Any], Any]) -> Tuple[float, float]:
    """The unit normal of the locus at a point (from its neighbours, on the screen), on the side
    away from white."""
    (bx, by), (px, py), (ax_, ay), (wx, wy) = (to_display(p) for p in (before, at, after, white))
    nx, ny = ay - by, bx - ax_  # the tangent turned a quarter
    length = math.hypot(nx, ny) or 1.0
    side = 1 if nx * (px - wx) + ny * (py - wy) >= 0 else -1
    return side * nx / length, side * ny / length


def _turned(v: Tuple[float, float], degrees: float) -> Tuple[float, float]:
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    return c * v[0] - s * v[1], s * v[0] + c * v[1]


def _places() -> List[Tuple[Tuple[float, float], Tuple[str, str], bool]]:
    """Offsets (points) around a point, nearest first, with the alignment that keeps the
    label on that side, and whether it is far enough to want a leader line."""
    places = []
    for radius in (4, 8, 13, 19, 26, 34):
        for angle in (20, -20, 160, 200, 70, 290, 110, 250, 45, 315, 135, 225):
            dx, dy = math.cos(math.radians(angle)), math.sin(math.radians(angle))
            ha = "left" if dx > 0.3 else "right" if dx < -0.3 else "center"
            va = "bottom" if dy > 0.3 else "top" if dy < -0.3 else "center"
            places.append(((radius * dx, radius * dy), (ha, va), radius >= 13))
    return places


def _within(box: Bbox, outer: Bbox) -> bool:
    return outer.x0 <= box.x0 and box.x1 <= outer.x1 and outer.y0 <= box.y0 and box.y1 <= outer.y1


def _locus(observer: int) -> List[Tuple[int, float, float]]:
    """(nm, x, y) of the spectrum locus of observer, 380-780 nm; wavelengths where the
    functions are all 0 (CIE 2015 below 390 nm) have no chromaticity and are left out."""
    c = _cmf(observer, 1)
    points = []
    for nm, x, y, z in zip(c.wavelengths, c.x, c.y, c.z):
        total = x + y + z
        if total > 0:
            points.append((nm, x / total, y / total))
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
