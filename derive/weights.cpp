// Weighting factors for tristimulus integration (ASTM E308 / CIE 15 practice):
// the 10 nm factors of the Lagrange-interpolation weighting of ASTM E2022 and
// the normalised 1 nm products, both scaled so that the y factors add to 100.
#include "derive/weights.h"

#include <cmath>

#include "derive/resample.h"

namespace tristim::derive {
namespace {

constexpr int kWindow = 41;  // 1 nm points from 20 nm below a node to 20 nm above

// The y-weighted sum of the spectrum, the normaliser of both forms; always the
// plain 1 nm products, without coefficients, accumulated from 360 nm up.
double NormalisingSum(const double* spectrum, const double* ybar) {
    double sum = 0.0;
    for (int k = 0; k < kPoints1nm; ++k) sum = sum + ybar[k] * spectrum[k];
    return sum;
}

// Zero has no normalisation and a non-finite sum would fill every factor with
// NaN or inf; the caller then stores no set.
bool Normalisable(double sum) { return sum != 0.0 && std::isfinite(sum); }

}  // namespace

const double* CoefficientTableOfNode(int b) {
    if (b < 0 || b >= kNodes10nm) return nullptr;
    if (b <= 2) return kCoefficientTables[b];        // 360, 370, 380 nm
    if (b >= 40) return kCoefficientTables[b - 36];  // 760, 770, 780 nm
    return kCoefficientTables[3];                    // 390..750 nm
}

int ComputeWeights10nm(const double* spectrum, const XyzArrays& cmf, const FactorArrays& out,
                       XyzTriple* white) {
    const double sum = NormalisingSum(spectrum, cmf.y);
    if (!Normalisable(sum)) return 0;
    const double d = sum / 100.0;

    const double* const cbar[3] = {cmf.x, cmf.y, cmf.z};
    double* const factor[3] = {out.x, out.y, out.z};
    double* const total_of[3] = {&white->X, &white->Y, &white->Z};
    for (int c = 0; c < 3; ++c) {
        double channel_total = 0.0;
        for (int b = 0; b < kNodes10nm; ++b) {
            const double* t = CoefficientTableOfNode(b);
            double total = 0.0;
            for (int j = 0; j < kWindow; ++j) {
                // The windows of 360, 370, 770 and 780 nm reach outside the
                // data; those points carry nothing.
                const int k = 10 * b - 20 + j;
                if (k < 0 || k >= kPoints1nm) continue;
                total = total + (spectrum[k] * t[j]) * cbar[c][k];
            }
            factor[c][b] = total / d;
            channel_total = channel_total + factor[c][b];
        }
        *total_of[c] = channel_total;
    }
    return 1;
}

int ComputeWeights1nm(const double* spectrum, const XyzArrays& cmf, const FactorArrays& out,
                      XyzTriple* white) {
    // The sum is taken first so that nothing is written for a spectrum without
    // normalisation; each factor is still a * (cbar * S), as when the products
    // are stored first and scaled afterwards.
    const double sum = NormalisingSum(spectrum, cmf.y);
    if (!Normalisable(sum)) return 0;
    const double a = 100.0 / sum;

    const double* const cbar[3] = {cmf.x, cmf.y, cmf.z};
    double* const factor[3] = {out.x, out.y, out.z};
    double* const total_of[3] = {&white->X, &white->Y, &white->Z};
    for (int c = 0; c < 3; ++c) {
        double channel_total = 0.0;
        for (int k = 0; k < kPoints1nm; ++k) {
            const double product = cbar[c][k] * spectrum[k];
            factor[c][k] = a * product;
            channel_total = channel_total + factor[c][k];
        }
        *total_of[c] = channel_total;
    }
    return 1;
}

}  // namespace tristim::derive
