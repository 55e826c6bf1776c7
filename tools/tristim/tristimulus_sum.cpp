#include "tristimulus_sum.h"

namespace tristim::cli {

void AddTristimulus(const SpectraView& r, size_t samples, const double* x, const double* y, const double* z,
                    size_t count, double* sums) {
    for (size_t i = 0; i < count; ++i) {
        const double* v = r.values + (r.bands != nullptr ? r.bands[i] : i) * r.band_step;
        const double wx = x[i], wy = y[i], wz = z[i];
        double* sum = sums;
        for (size_t s = 0; s < samples; ++s, v += r.sample_step, sum += 3) {
            sum[0] = sum[0] + *v * wx;
            sum[1] = sum[1] + *v * wy;
            sum[2] = sum[2] + *v * wz;
        }
    }
}

}  // namespace tristim::cli
