"""Whether the library derives weight sets from a spectrum.

SetIlluminant stores any spectrum it can read, but its derivation pass stores
no set of an observer when the spectrum's y-weighted sum over 360-780 nm (the
normaliser) is zero or not finite, or when a factor comes out not finite; the
id then keeps the sets of its previous spectrum. set_illuminant refuses such
a spectrum before storing it. To decide exactly as the pass does, this module
repeats the pass's arithmetic operation for operation (derive/resample.cpp,
derive/weights.cpp; the library is built with -ffp-contract=off, so each
product and sum is rounded on its own, as in Python).
"""

from __future__ import annotations

import math
from fractions import Fraction
from typing import List, Optional, Sequence, Tuple

Channels = Tuple[Sequence[float], Sequence[float], Sequence[float]]
Factors = Tuple[List[float], List[float], List[float]]

POINTS = 421        # the 1 nm grid, 360..780 nm
NODES = 43          # the 10 nm nodes, 360..780 nm
_WINDOW = 41        # 1 nm points from 20 nm below a node to 20 nm above
_POINTS_5NM = 85    # 360, 365, ..., 780 nm

# The CIE 1931 2 degree and CIE 1964 10 degree functions from 360 to 379 nm
# (CIE 1 nm tables), which the library holds but GetCMF does not hand out (it
# hands out the built-in sets from 380 nm).
CIE_360_TO_379 = {
    1: ((0.0001299, 0.000145847, 0.0001638021, 0.0001840037, 0.0002066902, 0.0002321, 0.000260728,
         0.000293075, 0.000329388, 0.000369914, 0.0004149, 0.0004641587, 0.000518986, 0.000581854,
         0.0006552347, 0.0007416, 0.0008450296, 0.0009645268, 0.001094949, 0.001231154),
        (0.000003917, 0.000004393581, 0.000004929604, 0.000005532136, 0.000006208245, 0.000006965,
         0.000007813219, 0.000008767336, 0.000009839844, 0.00001104323, 0.00001239, 0.00001388641,
         0.00001555728, 0.00001744296, 0.00001958375, 0.00002202, 0.00002483965, 0.00002804126,
         0.00003153104, 0.00003521521),
        (0.0006061, 0.0006808792, 0.0007651456, 0.0008600124, 0.0009665928, 0.001086, 0.001220586,
         0.001372729, 0.001543579, 0.001734286, 0.001946, 0.002177777, 0.002435809, 0.002731953,
         0.003078064, 0.003486, 0.003975227, 0.00454088, 0.00515832, 0.005802907)),
    2: ((0.0000001222, 0.000000185138, 0.00000027883, 0.00000041747, 0.00000062133, 0.00000091927,
         0.00000135198, 0.00000197654, 0.0000028725, 0.0000041495, 0.0000059586, 0.0000085056,
         0.0000120686, 0.0000170226, 0.000023868, 0.000033266, 0.000046087, 0.000063472, 0.000086892,
         0.000118246),
        (0.000000013398, 0.000000020294, 0.00000003056, 0.00000004574, 0.00000006805, 0.00000010065,
         0.00000014798, 0.00000021627, 0.0000003142, 0.0000004537, 0.0000006511, 0.0000009288,
         0.0000013175, 0.0000018572, 0.000002602, 0.000003625, 0.000005019, 0.000006907, 0.000009449,
         0.000012848),
        (0.000000535027, 0.00000081072, 0.0000012212, 0.0000018287, 0.0000027222, 0.0000040283,
         0.0000059257, 0.0000086651, 0.000012596, 0.000018201, 0.0000261437, 0.00003733, 0.000052987,
         0.000074764, 0.00010487, 0.00014622, 0.00020266, 0.00027923, 0.00038245, 0.00052072)),
}


# ---- Placing a spectrum on the 1 nm grid -------------------------------------

def _interpolate(x: float, g: List[float], p: Sequence[float]) -> float:
    # Piecewise Lagrange interpolation of derive/resample.cpp with its
    # grouping of every product and order of every sum: quadratic over the
    # first and the last interval, cubic elsewhere.
    n = len(g)
    if x <= g[1]:
        a1 = (x - g[0]) * (x - g[2]) * p[1] / (g[1] - g[0]) / (g[1] - g[2])
        a0 = (x - g[1]) * (x - g[2]) * p[0] / (g[0] - g[1]) / (g[0] - g[2])
        a2 = (x - g[0]) * (x - g[1]) * p[2] / (g[2] - g[0]) / (g[2] - g[1])
        return (a1 + a0) + a2
    h0, h1, h2 = g[n - 3], g[n - 2], g[n - 1]
    if x >= h1:
        r0, r1, r2 = p[n - 3], p[n - 2], p[n - 1]
        b1 = (x - h2) * (x - h0) * r1 / (h1 - h0) / (h1 - h2)
        b0 = (x - h2) * (x - h1) * r0 / (h0 - h1) / (h0 - h2)
        b2 = (x - h0) * (x - h1) * r2 / (h2 - h0) / (h2 - h1)
        return (b1 + b0) + b2
    i = int((x - g[0]) // 5) - 1  # the interval g[i+1] <= x < g[i+2]; whole nm, so no rounding
    g0, g1, g2, g3 = g[i], g[i + 1], g[i + 2], g[i + 3]
    q0, q1, q2, q3 = p[i], p[i + 1], p[i + 2], p[i + 3]
    c0 = (x - g1) * (x - g2) * (x - g3) * q0 / (g0 - g1) / (g0 - g2) / (g0 - g3)
    c1 = (x - g0) * (x - g2) * (x - g3) * q1 / (g1 - g0) / (g1 - g2) / (g1 - g3)
    c2 = (x - g3) * ((x - g0) * (x - g1)) * q2 / (g2 - g0) / (g2 - g1) / (g2 - g3)
    c3 = (x - g0) * (x - g1) * (x - g2) * q3 / (g3 - g0) / (g3 - g1) / (g3 - g2)
    return ((c0 + c1) + c2) + c3


def place(first: int, step: int, values: Sequence[float]) -> List[float]:
    """The spectrum on the 1 nm grid 360..780 nm as the pass places it.

    step 5 from 360 nm: resampled from its first 85 values; step 1 from 360 or
    380 nm: copied, zero where it has no value.
    """
    if step == 5:
        g = [360.0 + 5 * i for i in range(_POINTS_5NM)]
        p = values[:_POINTS_5NM]
        return [_interpolate(float(nm), g, p) for nm in range(360, 781)]
    offset = first - 360
    placed = [0.0] * POINTS
    taken = list(values[:POINTS - offset])
    placed[offset:offset + len(taken)] = taken
    return placed


# ---- The weighting factors -------------------------------------------------

def _coefficient(b: int, d: int) -> float:
    """Coefficient of node b (360 + 10 b nm) for the 1 nm point d nm away.

    The 10 nm Lagrange-interpolation weighting (ASTM E2022): the point lies in
    one 10 nm interval, interpolated by the cubic through the nodes around it,
    by a quadratic in the first and the last interval; the coefficient is the
    node's basis polynomial there (0 for a node the interpolation does not
    use). The exact value rounded once, as the library's decimal literals are.
    """
    s = Fraction(10 * b + d, 10)  # the point in node units
    if s < 0 or s > NODES - 1:
        return 0.0
    interval = min(int(s), NODES - 2)
    if interval == 0:
        nodes = [0, 1, 2]
    elif interval == NODES - 2:
        nodes = [NODES - 3, NODES - 2, NODES - 1]
    else:
        nodes = [interval - 1, interval, interval + 1, interval + 2]
    if b not in nodes:
        return 0.0
    value = Fraction(1)
    for other in nodes:
        if other != b:
            value *= (s - other) / (b - other)
    return float(value)


_TABLES = [[_coefficient(b, j - 20) for j in range(_WINDOW)] for b in range(NODES)]


def _finite(values: List[float]) -> bool:
    return all(math.isfinite(v) for v in values)


def normaliser(spectrum: Sequence[float], ybar: Sequence[float]) -> float:
    """The sum of ybar * S over the grid from 360 nm up, as both forms take it."""
    total = 0.0
    for k in range(POINTS):
        total = total + ybar[k] * spectrum[k]
    return total


def weights_1nm(spectrum: Sequence[float], cmf: Channels) -> Optional[Factors]:
    """The 1 nm factors the pass stores, or None when it stores none.

    The normaliser, then each factor a * (cbar * S), as derive/weights.cpp forms
    them. None when the normaliser is zero or not finite, or a factor is not.
    """
    total = normaliser(spectrum, cmf[1])
    if total == 0.0 or not math.isfinite(total):
        return None
    a = 100.0 / total
    x, y, z = ([a * (c[k] * spectrum[k]) for k in range(POINTS)] for c in cmf)
    return (x, y, z) if _finite(x) and _finite(y) and _finite(z) else None


def weights_10nm(spectrum: Sequence[float], cmf: Channels) -> Optional[Factors]:
    """The 10 nm factors the pass stores, or None when it stores none.

    Node b of channel c is the sum over its window, in ascending order, of
    (S * t) * cbar, divided by the normaliser / 100.
    """
    total = normaliser(spectrum, cmf[1])
    if total == 0.0 or not math.isfinite(total):
        return None
    d = total / 100.0
    factors: Factors = ([], [], [])
    for b in range(NODES):
        t = _TABLES[b]
        origin = 10 * b - 20
        window = range(max(0, -origin), min(_WINDOW, POINTS - origin))
        for c, out in zip(cmf, factors):
            node = 0.0
            for j in window:
                k = origin + j
                node = node + spectrum[k] * t[j] * c[k]
            out.append(node / d)
    return factors if all(_finite(f) for f in factors) else None


def why_underivable(spectrum: Sequence[float], cmf: Channels) -> Optional[str]:
    """None when the pass derives both sets of an observer from the placed spectrum, else why not."""
    total = normaliser(spectrum, cmf[1])
    if total == 0.0:
        return "its y-weighted sum over 360-780 nm (the normaliser of the weights) is zero"
    if not math.isfinite(total):
        return f"its y-weighted sum over 360-780 nm (the normaliser of the weights) is {total!r}, not finite"
    if weights_1nm(spectrum, cmf) is None:
        return "its 1 nm weighting factors would not be finite"
    if weights_10nm(spectrum, cmf) is None:
        return "its 10 nm weighting factors would not be finite"
    return None
