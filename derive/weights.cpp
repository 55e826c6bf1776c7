// Weighting factors for tristimulus integration (ASTM E308 / CIE 15 practice):
// the 10 nm factors of the Lagrange-interpolation weighting of ASTM E2022 and
// the normalised 1 nm products, both scaled so that the y factors add to 100.
//
// Every sum keeps its own order of additions, so results agree to the last bit
// with the plain one-channel-at-a-time loops. The sums of the three channels
// (and of the nodes) are independent of each other, though, so they run side
// by side in one loop: the processor then overlaps their chains of dependent
// additions instead of waiting for one addition after the other.
#include "derive/weights.h"

#include <algorithm>
#include <cmath>

#include "derive/resample.h"

namespace tristim::derive {
namespace {

constexpr int kWindow = 41;  // 1 nm points from 20 nm below a node to 20 nm above

// Adds the y-weighted products of the spectrum at 1 nm points [first, end) to
// sum: the normaliser of both forms, always the plain 1 nm products without
// coefficients, accumulated from 360 nm up.
double AddNormalisingTerms(double sum, const double* spectrum, const double* ybar, int first,
                           int end) {
    for (int k = first; k < end; ++k) sum = sum + ybar[k] * spectrum[k];
    return sum;
}

// Zero has no normalisation and a non-finite sum would fill every factor with
// NaN or inf; the caller then stores no set.
bool Normalisable(double sum) { return sum != 0.0 && std::isfinite(sum); }

// The totals of the N nodes from b: channel c of node b + n gets the sum over
// the points j = first .. end - 1 of its window, in ascending order, of
// (S[k] * t[j]) * cbar[k]. The 3 N sums are independent chains of additions.
template <int N>
void WindowTotals(int b, int first, int end, const double* spectrum, const XyzArrays& cmf,
                  double total[3][kNodes10nm]) {
    const double* t[N];
    double tx[N], ty[N], tz[N];
    for (int n = 0; n < N; ++n) {
        t[n] = CoefficientTableOfNode(b + n);
        tx[n] = ty[n] = tz[n] = 0.0;
    }
    const int origin = 10 * b - 20;  // the 1 nm point of t[0][0]
    for (int j = first; j < end; ++j) {
        for (int n = 0; n < N; ++n) {
            const int k = origin + 10 * n + j;
            const double weighted = spectrum[k] * t[n][j];
            tx[n] = tx[n] + weighted * cmf.x[k];
            ty[n] = ty[n] + weighted * cmf.y[k];
            tz[n] = tz[n] + weighted * cmf.z[k];
        }
    }
    for (int n = 0; n < N; ++n) {
        total[0][b + n] = tx[n];
        total[1][b + n] = ty[n];
        total[2][b + n] = tz[n];
    }
}

// Writes the factors of point i and adds each to its channel's sum, the white
// point, which so runs from the first point up in each channel.
void PutFactors(const FactorArrays& out, int i, double fx, double fy, double fz, XyzTriple& sums) {
    out.x[i] = fx;
    out.y[i] = fy;
    out.z[i] = fz;
    sums.X = sums.X + fx;
    sums.Y = sums.Y + fy;
    sums.Z = sums.Z + fz;
}

// One node. The windows of 360, 370, 770 and 780 nm reach outside the data;
// those points carry nothing and are left out.
void NodeTotals(int b, const double* spectrum, const XyzArrays& cmf, double total[3][kNodes10nm]) {
    const int origin = 10 * b - 20;
    WindowTotals<1>(b, std::max(0, -origin), std::min(kWindow, kPoints1nm - origin), spectrum, cmf,
                    total);
}

}  // namespace

const double* CoefficientTableOfNode(int b) {
    if (b < 0 || b >= kNodes10nm) return nullptr;
    if (b <= 2) return kCoefficientTables[b];        // 360, 370, 380 nm
    if (b >= 40) return kCoefficientTables[b - 36];  // 760, 770, 780 nm
    return kCoefficientTables[3];                    // 390..750 nm
}

int ComputeWeights10nm(const double* spectrum, const XyzArrays& cmf, const FactorArrays& out,
                       XyzTriple* white) {
    // The node totals do not depend on the normaliser: they are formed first,
    // with the normaliser's additions spread over them (still from 360 nm up),
    // and divided once the normaliser is known.
    double total[3][kNodes10nm];
    double sum = 0.0;
    // Each step adds the normaliser's terms of its own nodes' 10 nm.
    const auto add_terms = [&](int b, int nodes) {
        sum = AddNormalisingTerms(sum, spectrum, cmf.y, 10 * b, std::min(10 * (b + nodes), kPoints1nm));
    };
    int b = 0;
    for (; b < 2; ++b) {  // 360, 370 nm
        NodeTotals(b, spectrum, cmf, total);
        add_terms(b, 1);
    }
    for (; b + 1 < 40; b += 2) {  // 380..750 nm
        WindowTotals<2>(b, 0, kWindow, spectrum, cmf, total);  // windows inside the data
        add_terms(b, 2);
    }
    for (; b < kNodes10nm; ++b) {  // 760, 770, 780 nm
        NodeTotals(b, spectrum, cmf, total);
        add_terms(b, 1);
    }
    if (!Normalisable(sum)) return 0;
    const double d = sum / 100.0;

    XyzTriple sums{0.0, 0.0, 0.0};
    for (int b = 0; b < kNodes10nm; ++b)
        PutFactors(out, b, total[0][b] / d, total[1][b] / d, total[2][b] / d, sums);
    *white = sums;
    return 1;
}

int ComputeWeights1nm(const double* spectrum, const XyzArrays& cmf, const FactorArrays& out,
                      XyzTriple* white) {
    // The sum is taken first so that nothing is written for a spectrum without
    // normalisation; each factor is still a * (cbar * S), as when the products
    // are stored first and scaled afterwards.
    const double sum = AddNormalisingTerms(0.0, spectrum, cmf.y, 0, kPoints1nm);
    if (!Normalisable(sum)) return 0;
    const double a = 100.0 / sum;

    XyzTriple sums{0.0, 0.0, 0.0};
    for (int k = 0; k < kPoints1nm; ++k) {
        PutFactors(out, k, a * (cmf.x[k] * spectrum[k]), a * (cmf.y[k] * spectrum[k]),
                   a * (cmf.z[k] * spectrum[k]), sums);
    }
    *white = sums;
    return 1;
}

}  // namespace tristim::derive
