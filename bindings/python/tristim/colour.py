"""Colorimetry of reflectance spectra with the library's weight sets.

xyz() brings reflectance spectra to the weight set's wavelengths and sums in
wavelength order, as the tristim program does, to the same bits: a wavelength
on a measured one takes its value; one between two is interpolated by the
program's rules (Sprague for uniform data, a natural spline for irregular
data, linear on request); one outside the measured range takes the nearest
measured value (ASTM E308 practice). What was done is said as the program
says it, in the result's notes (and to the logger "tristim" at debug level);
data that is truly unusual (negative values, percent that looks like factors)
is warned of as well, as a Note.
"""

from __future__ import annotations

import logging
import math
import warnings
from functools import reduce
from operator import add, mul
from typing import Any, Callable, List, Optional, Sequence, Tuple, Union

from . import _grid, _route
from ._api import WeightSet, Xyz, _floats, readable

__all__ = ["Note", "xyz", "factors", "xyz_on_weights", "xyz_to_xyy", "xyz_to_lab", "xyz_to_srgb"]


class Note(UserWarning):
    """Data that is truly unusual: negative values, or data in percent whose largest value looks
    like a factor. Warned once a call has its results, and said in its notes too."""


_log = logging.getLogger(__package__)


class _NotedXyz(Xyz):
    """An Xyz with the notes of the call that gave it: which weights and why, what was done to
    the data, what is unusual in it, in the program's words."""
    notes: Tuple[str, ...] = ()

    def __repr__(self) -> str:
        return "Xyz(X=%r, Y=%r, Z=%r)" % tuple(self)


class _NotedList(list):  # type: ignore[type-arg]
    """The results of several spectra, with the notes of the call."""
    notes: Tuple[str, ...] = ()


def _array_class() -> type:
    """The numpy array of results with the notes of the call (numpy imported only by callers who
    pass arrays); pickled as a plain array."""
    global _NotedArray
    if _NotedArray is None:
        import numpy

        class NotedArray(numpy.ndarray):
            notes: Tuple[str, ...] = ()

            def __reduce_ex__(self, protocol: Any) -> Any:
                return self.view(numpy.ndarray).__reduce_ex__(protocol)

        _NotedArray = NotedArray
    return _NotedArray


_NotedArray: Optional[type] = None


def _told(result: Any, notes: Tuple[str, ...], unusual: Sequence[str]) -> Any:
    """result with its notes, logged, and the unusual ones warned of to the caller's caller."""
    if hasattr(result, "ndim"):
        result = result.view(_array_class())
    elif isinstance(result, list):
        result = _NotedList(result)
    else:
        result = tuple.__new__(_NotedXyz, result)
    result.notes = notes
    if _log.isEnabledFor(logging.DEBUG):
        for note in notes:
            _log.debug(note)
    for text in unusual:
        warnings.warn(text, Note, stacklevel=3)
    return result


def _wavelengths(values: Any) -> List[float]:
    nm = _floats("wavelengths", values)
    if len(nm) < 2 or any(b <= a for a, b in zip(nm, nm[1:])):
        raise ValueError("wavelengths must hold at least two values, strictly increasing")
    return nm


def _plan(nm: List[float], w: WeightSet, interpolation: str) -> Tuple[_grid.Plan, List[str]]:
    """How data at nm reaches the weights' grid, and its notes."""
    if interpolation not in _grid.METHODS:
        raise ValueError(f"interpolation must be one of {', '.join(_grid.METHODS)}, got {interpolation!r}")
    first, last, step = w.wavelengths[0], w.wavelengths[-1], w.pitch
    if nm[-1] < first or nm[0] > last:
        raise ValueError(f"the data covers {_grid.shortest(nm[0])}-{_grid.shortest(nm[-1])} nm, nothing of "
                         f"the {first}-{last} nm the weights need")
    plan = _grid.plan_grid(nm, interpolation, first, step, last)
    return plan, _grid.notes(plan, nm, first, step, last)


def _sums(r: Sequence[float], w: WeightSet) -> Xyz:
    """X, Y, Z of values on w's wavelengths, added one wavelength after another from 0, as the
    program adds them (not sum(), which compensates its additions from Python 3.12 on)."""
    v = Xyz(reduce(add, map(mul, r, w.x), 0.0), reduce(add, map(mul, r, w.y), 0.0),
            reduce(add, map(mul, r, w.z), 0.0))
    if not (math.isfinite(v.X) and math.isfinite(v.Y) and math.isfinite(v.Z)):
        raise ValueError("a value is too large to give a finite result")
    return v


def xyz_on_weights(reflectance: Sequence[float], wavelengths: Sequence[float], w: WeightSet,
                   interpolation: str = "auto") -> Xyz:
    """X, Y, Z of one reflectance spectrum (factors, 0 to 1) with the weight set w."""
    nm = _wavelengths(wavelengths)
    values = _floats("reflectance", reflectance, len(nm))
    plan, notes = _plan(nm, w, interpolation)
    result = _sums(_grid.on_grid(plan, nm, values, w.wavelengths[0], w.pitch, w.wavelengths[-1]), w)
    unusual = _unusual(min(values), 0.0, False)
    return _told(result, tuple(unusual + notes), unusual)


def _unusual(lowest: float, largest: float, percent: bool, negative: bool = True) -> List[str]:
    """What is unusual in data of these extremes, as given (negative values where asked);
    ValueError for what is no reflectance. The largest value's checks are the program's, which
    tell percent from factors."""
    if not percent and largest > 5:
        raise ValueError(f"the largest value is {largest:.6g}, which is no reflectance factor (0 to 1): "
                         "if the data is in percent, pass percent=True")
    said = []
    if percent and largest < 1.5:
        said.append(f"the values are read in percent, but the largest is {largest:.6g}: they look like "
                    "factors (0 to 1)")
    if negative and lowest < 0:
        said.append(f"the lowest value is {lowest:.6g}: a reflectance is never negative (summed as given)")
    return said


def factors(spectra: Sequence[Sequence[float]], percent: bool = False) -> List[List[float]]:
    """Reflectance spectra as factors, checked as the tristim program checks a file.

    Without percent a largest value above 5 is refused: such data is in
    percent. With percent every value is divided by 100, and a largest value
    below 1.5 (data that looks like factors) is warned of as a Note.
    """
    rows, unusual = _scaled([_finite(s) for s in _listed(spectra)], percent, negative=False)  # xyz() says those
    for text in unusual:
        _log.debug(text)
        warnings.warn(text, Note, stacklevel=2)
    return rows


def _listed(spectra: Any) -> List[Any]:
    """A list of the items of spectra, which a string's characters are not."""
    if isinstance(spectra, (str, bytes, bytearray)):
        readable("reflectance", spectra)  # refused
    return list(spectra)


def _finite(values: Any) -> List[float]:
    """values as floats, all finite (the quick test first: a sum of finite values that overflows
    is looked at value by value, as is one that is not finite)."""
    values = readable("reflectance", values)
    try:
        out = list(map(float, values))
    except (TypeError, ValueError):
        raise ValueError("reflectance must be a sequence of numbers") from None
    if not math.isfinite(sum(out)):
        _floats("reflectance", out)
    return out


def _scaled(rows: List[List[float]], percent: bool, negative: bool = True) -> Tuple[List[List[float]], List[str]]:
    """rows as factors, and what is unusual in them."""
    largest = max((max(row) for row in rows if row), default=None)
    unusual = [] if largest is None else _unusual(min(min(row) for row in rows if row), largest, percent, negative)
    return ([[v / 100 for v in row] for row in rows] if percent else rows), unusual


# Spectra of a numpy array are summed this many at a time: a block's values
# at one wavelength lie side by side, in the processor's caches.
_BLOCK = 16384


def _numpy_xyz(reflectance: Any, route: _route.Route, percent: bool) -> Tuple[Any, List[str]]:
    import numpy
    if isinstance(reflectance, numpy.ma.MaskedArray):
        readable("reflectance", reflectance)  # refused: its mask would be lost
    rows = readable("reflectance", numpy.asarray(reflectance)).astype(float, copy=False)
    if rows.ndim == 1:
        rows = rows[None, :]
    if rows.ndim != 2 or rows.shape[1] != len(route.nm):
        raise ValueError(f"reflectance must hold {len(route.nm)} values per spectrum, got shape {rows.shape}")
    unusual: List[str] = []
    if rows.size:
        largest, lowest = float(rows.max()), float(rows.min())  # NaN where there is one
        if not (math.isfinite(largest) and math.isfinite(lowest)):
            raise ValueError("reflectance holds a value that is not a finite number")
        unusual = _unusual(lowest, largest, percent)
    w, plan = route.w, route.plan
    # Weight i of x, y and z as a column, to scale one wavelength's values of a block at once.
    weights = numpy.array([w.x, w.y, w.z]).T[:, :, None]
    sums = numpy.zeros((3, len(rows)))
    for start in range(0, len(rows), _BLOCK):
        bands = rows[start:start + _BLOCK].T  # a view: one row per wavelength
        if percent:
            bands = bands / 100
        if route.direct is not None and not route.stearns:
            grid: Any = numpy.ascontiguousarray(bands[route.direct])
        else:
            measured = list(numpy.ascontiguousarray(bands))
            if route.stearns:
                measured = _route.stearns(measured)
            grid = ([measured[i] for i in route.direct] if route.direct is not None else
                    _grid.on_grid(plan, route.nm, measured, w.wavelengths[0], w.pitch, w.wavelengths[-1]))
        # One wavelength after another, as the program sums: never a matrix
        # product, whose order of additions is the BLAS's.
        block = sums[:, start:start + _BLOCK]
        product = numpy.empty_like(block)
        for i in range(len(w.y)):
            numpy.multiply(weights[i], grid[i], out=product)
            block += product
    if not numpy.isfinite(sums).all():
        raise ValueError("a value is too large to give a finite result")
    result = numpy.ascontiguousarray(sums.T)
    return (result[0] if numpy.ndim(reflectance) == 1 else result), unusual


def _wavelength_key(values: Any) -> Tuple[float, ...]:
    values = readable("wavelengths", values)
    try:
        return tuple(map(float, values.tolist() if hasattr(values, "tolist") else values))
    except (TypeError, ValueError):
        raise ValueError("wavelengths must be a sequence of numbers") from None


def xyz(reflectance: Any, wavelengths: Sequence[float], observer: Union[int, str], illuminant: Union[int, str],
        pitch: Union[int, str] = "auto", percent: bool = False, interpolation: str = "auto",
        bandpass: str = "corrected") -> Union[Xyz, List[Xyz], Any]:
    """X, Y, Z (Y = 100 for a perfect white) of reflectance spectra, as the tristim program gives them.

    reflectance: one spectrum (a sequence of factors, one per wavelength) or
    several (a sequence of such sequences, or a 1-D or 2-D numpy array with
    one spectrum per row); percent=True for data in percent (0 to 100), which
    is refused otherwise. wavelengths: nm, strictly increasing, any spacing.
    pitch: "auto" (the data's interval picks the weights: data every 10 nm on
    the 10 nm grid the 10 nm sets, every 5 nm the 5 nm weights formed from
    the 1 nm set, every 1 nm the 1 nm sets, any other brought to 1 nm), or
    10, 5 (data every 5 nm only) or 1. interpolation: "auto" (Sprague for
    uniform data, a natural spline for irregular), "sprague", "spline" or
    "linear", as the program's --interpolation. bandpass: "corrected" (the
    data is corrected for bandpass), "uncorrected" (the ASTM E308 table for
    uncorrected data where there is one, for 10 nm data at pitch 10, else as
    "stearns") or "stearns" (every measured point corrected by the Stearns and
    Stearns formula), as the program's --bandpass. observer and illuminant:
    ids or names as weights() takes them. Returns an Xyz, a list of them, or
    for numpy input a numpy array of shape (3,) or (samples, 3), each with
    the attribute notes: the program's notes (which weights and why, bandpass,
    range completed, interpolation), also logged at debug level to the logger
    "tristim", and what is unusual in the data (negative values, percent that
    looks like factors), which is also warned of as a Note. Complex, boolean,
    string, object and masked arrays (or items) raise TypeError.
    """
    nm = _wavelength_key(wavelengths)
    key: Optional[Tuple[Any, ...]] = (nm, type(observer), observer, type(illuminant), illuminant, type(pitch),
                                      pitch, interpolation, bandpass)
    try:
        route = _route.lookup(key)  # type: ignore[arg-type]
    except TypeError:  # an option no id or name can be: refused below
        route, key = None, None
    if route is None:
        route = _route.route(nm, observer, illuminant, pitch, interpolation, bandpass)
        if key is not None:
            _route.kept(key, route)
    if hasattr(reflectance, "ndim"):  # numpy, used when the caller has it
        result, unusual = _numpy_xyz(reflectance, route, percent)
        return _told(result, route.head + tuple(unusual) + route.tail, unusual)
    samples = reflectance if isinstance(reflectance, list) else _listed(reflectance)
    # A spectrum's items are numbers (or what is refused as one); several spectra's, sequences.
    one = not samples or isinstance(samples[0], (str, bytes, bytearray)) or not hasattr(samples[0], "__iter__")
    spectra, unusual = _scaled([_finite(s) for s in ([samples] if one else samples)], percent)
    w, plan, direct = route.w, route.plan, route.direct
    results = []
    for values in spectra:
        if len(values) != len(nm):
            raise ValueError(f"reflectance must hold {len(nm)} values per spectrum, got {len(values)}")
        if route.stearns:
            values = _route.stearns(values)
        r = (values if route.as_measured else [values[i] for i in direct] if direct is not None else
             _grid.on_grid(plan, route.nm, values, w.wavelengths[0], w.pitch, w.wavelengths[-1]))
        results.append(_sums(r, w))
    return _told(results[0] if one else results, route.head + tuple(unusual) + route.tail, unusual)


def _triple(name: str, v: Sequence[float]) -> Tuple[float, float, float]:
    a, b, c = _floats(name, v, 3)
    return a, b, c


def xyz_to_xyy(value: Sequence[float], white: Optional[Sequence[float]] = None) -> Tuple[float, float, float]:
    """Chromaticity x, y and Y. A black (X + Y + Z = 0) takes the chromaticity of white."""
    X, Y, Z = _triple("xyz", value)
    source = (X, Y, Z)
    if X + Y + Z == 0:
        if white is None:
            raise ValueError("a black (X + Y + Z = 0) has no chromaticity: give white")
        source = _triple("white", white)
    total = source[0] + source[1] + source[2]
    return source[0] / total, source[1] / total, Y


# The C library's cbrt, as the tristim program uses; before Python 3.11 the
# power can differ from it in the last bit.
_cbrt: Callable[[float], float] = getattr(math, "cbrt", lambda t: math.copysign(abs(t) ** (1.0 / 3.0), t))


def _lab_f(t: float) -> float:
    epsilon = 216.0 / 24389.0  # (24/116)^3
    return _cbrt(t) if t > epsilon else (841.0 / 108.0) * t + 16.0 / 116.0


def xyz_to_lab(value: Sequence[float], white: Sequence[float]) -> Tuple[float, float, float]:
    """CIE 1976 L*, a*, b* relative to white (the white point of the weight set used)."""
    X, Y, Z = _triple("xyz", value)
    Xn, Yn, Zn = _triple("white", white)
    if Xn <= 0 or Yn <= 0 or Zn <= 0:
        raise ValueError("white must be positive in X, Y and Z")
    fx, fy, fz = _lab_f(X / Xn), _lab_f(Y / Yn), _lab_f(Z / Zn)
    return 116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)


def xyz_to_srgb(value: Sequence[float]) -> Tuple[float, float, float]:
    """sRGB (IEC 61966-2-1) components 0 to 1 of X, Y, Z on the Y = 100 scale, clipped.

    For drawing only: no chromatic adaptation, so colours under illuminants
    other than D65 keep that illuminant's cast.
    """
    X, Y, Z = (v / 100 for v in _triple("xyz", value))
    linear = (3.2406 * X - 1.5372 * Y - 0.4986 * Z,
              -0.9689 * X + 1.8758 * Y + 0.0415 * Z,
              0.0557 * X - 0.2040 * Y + 1.0570 * Z)

    def encode(c: float) -> float:
        c = min(max(c, 0.0), 1.0)
        return 12.92 * c if c <= 0.0031308 else 1.055 * math.pow(c, 1 / 2.4) - 0.055

    r, g, b = (encode(c) for c in linear)
    return r, g, b
