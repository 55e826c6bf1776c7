"""The chromaticity diagram of plot.samples, by its geometry: every wavelength
label stands outside the spectrum locus, clear of its line, and the white
point is drawn over the samples."""

from __future__ import annotations

import pytest

from conftest import SAMPLES

pytest.importorskip("matplotlib")

# The white point lies on a neutral sample's chromaticity: the marker must show over it.
NEUTRAL = ("neutral", 0.5)


def _chart(observer, illuminant):
    from tristim import plot
    from tristim.__main__ import read_samples
    names, nm, values = read_samples(str(SAMPLES))
    fig = plot.samples(names + [NEUTRAL[0]], nm, values + [[NEUTRAL[1]] * len(nm)], observer, illuminant)
    fig.canvas.draw()
    return fig, fig.axes[1]


@pytest.mark.parametrize("observer", ["1931", "1964"])
@pytest.mark.parametrize("illuminant", ["D65", "A"])
def test_every_wavelength_label_stands_outside_the_locus(observer, illuminant):
    from matplotlib.path import Path
    fig, ax = _chart(observer, illuminant)
    locus = ax.lines[0]
    outline = Path(ax.transData.transform(locus.get_xydata()))  # in pixels, as the labels' boxes
    renderer = fig.canvas.get_renderer()
    labels = [t for t in ax.texts if t.get_text().isdigit()]
    assert [t.get_text() for t in labels] == ["460", "480", "500", "520", "540", "560", "580", "600", "620"]
    for label in labels:
        box = label.get_window_extent(renderer)
        anchor = ax.transData.transform(label.xy) + [v * fig.dpi / 72 for v in label.xyann]
        corners = [(box.x0, box.y0), (box.x0, box.y1), (box.x1, box.y0), (box.x1, box.y1)]
        assert not outline.contains_point(anchor), label.get_text()
        assert not any(outline.contains_point(c) for c in corners), label.get_text()
        assert not outline.intersects_bbox(box, filled=False), f"{label.get_text()} meets the locus line"


@pytest.mark.parametrize("observer", ["1931", "1964"])
@pytest.mark.parametrize("illuminant", ["D65", "A"])
def test_the_white_point_is_drawn_over_the_samples(observer, illuminant):
    fig, ax = _chart(observer, illuminant)
    white = next(line for line in ax.lines if line.get_label().startswith("white point"))
    samples = [line for line in ax.lines[1:] if line is not white and line.get_marker() == "o"]
    assert len(samples) == 15
    assert white.get_zorder() > max(s.get_zorder() for s in samples)
    assert white.get_marker() != "o" and white.get_markersize() > samples[0].get_markersize()
