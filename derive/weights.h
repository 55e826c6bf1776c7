// Weighting factors from a 1 nm spectrum and 1 nm colour-matching functions:
// the 10 nm factors of the ASTM E2022 Lagrange-interpolation weighting and the
// plain normalised 1 nm products, both normalised so the y factors add to 100.
#pragma once

#include "include/tristim.h"

namespace tristim::derive {

constexpr int kNodes10nm = 43;  // 360, 370, ..., 780 nm

// Caller-owned output arrays of the three channels.
struct FactorArrays {
    double* x;
    double* y;
    double* z;
};

// Coefficient tables of the 10 nm weighting: entry j is the coefficient of
// the 1 nm point j - 20 nm away from the node. Tables for the nodes 360, 370,
// 380, the interior nodes 390..750, 760, 770 and 780 nm, in that order.
extern const double kCoefficientTables[7][41];

// The coefficient table of node b (360 + 10 b nm), b in 0..42; null otherwise.
const double* CoefficientTableOfNode(int b);

// spectrum: 421 values at 360..780 nm; cmf: three arrays of 421 values at
// 360..780 nm. Write 43 (10 nm) or 421 (1 nm) factors per channel and the
// white point, the sums of the factors. Return 1, or 0 when the spectrum's
// y-weighted sum is zero or not finite: then nothing is written.
int ComputeWeights10nm(const double* spectrum, const XyzArrays& cmf, const FactorArrays& out,
                       XyzTriple* white);
int ComputeWeights1nm(const double* spectrum, const XyzArrays& cmf, const FactorArrays& out,
                      XyzTriple* white);

}  // namespace tristim::derive
