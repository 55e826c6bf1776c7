#include "xyz_compute.h"

#include <cmath>
#include <cstdint>

#include "parallel.h"

namespace tristim::cli {
bool AllFinite(const double* v, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

size_t ComputeRows(const Spectra& file, const GridPlan& plan, const WeightTable& w, const Defined& defined,
                   const std::vector<double>& sums, int threads, std::vector<SampleResult>* rows) {
    const size_t per_part = SamplesPerPart(4096);
    const size_t n = file.samples, parts = (n + per_part - 1) / per_part;
    rows->resize(n);
    std::vector<size_t> bad(parts, SIZE_MAX);  // each part's first sample not finite
    RunParts(threads, parts, [&](size_t part) {
        std::vector<double> y(file.bands()), r(w.y.size());
        for (size_t s = part * per_part; s < n && s < (part + 1) * per_part; ++s) {
            SampleResult& v = (*rows)[s];
            v.v = !sums.empty() ? Xyz{sums[3 * s], sums[3 * s + 1], sums[3 * s + 2]}
                                : XyzOfSample(file, plan, s, w, &y, &r);
            if (defined.all) {
                Chromaticity(v.v, w.white, &v.x, &v.y);
                CieLab(v.v, w.white, &v.L, &v.a, &v.b);
            } else {
                if (!defined.x) v.v.X = 0;
                if (!defined.y) v.v.Y = 0;
                if (!defined.z) v.v.Z = 0;
                v.x = v.y = v.L = v.a = v.b = NAN;
            }
            const double all[] = {v.v.X, v.v.Y, v.v.Z, v.v.X + v.v.Y + v.v.Z, v.x, v.y, v.L, v.a, v.b};
            if (!AllFinite(all, defined.all ? 9 : 4)) {
                bad[part] = s;
                return;
            }
        }
    });
    for (const size_t s : bad)
        if (s != SIZE_MAX) return s;
    return SIZE_MAX;
}

}  // namespace tristim::cli
