// The CIE 1 nm colour-matching functions from data/published/, and CIE
// illuminant A from its defining formula.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "include/tristim.h"
#include "tests/support/published_csv.h"

namespace tristim::derive::test {

// 1 nm colour-matching functions, 421 values per channel at 360..780 nm, or
// empty arrays when the file does not hold exactly that range.
struct Cmf1nm {
    std::vector<double> x, y, z;
    XyzArrays Arrays() const { return XyzArrays{x.data(), y.data(), z.data()}; }
};

inline Cmf1nm ReadCmf1nm(const std::string& file) {
    const host::PublishedCsv t = host::ReadPublishedCsv("cie/" + file);
    const auto nm = t.Numbers("nm"), x = t.Numbers("x"), y = t.Numbers("y"), z = t.Numbers("z");
    if (!nm || !x || !y || !z || nm->size() != 421 || nm->front() != 360 || nm->back() != 780)
        return {};
    return Cmf1nm{*x, *y, *z};
}

// CIE illuminant A at 360..780 nm, 1 nm: Planck's law at 2848 K with
// c2 = 1.435e7 nm K, normalised to 100 at 560 nm (CIE 15).
inline std::vector<double> IlluminantA1nm() {
    std::vector<double> s(421);
    const double c = 1.435e7 / 2848.0;
    for (int k = 0; k < 421; ++k) {
        const double nm = 360.0 + k;
        s[k] = 100.0 * std::pow(560.0 / nm, 5) * std::expm1(c / 560.0) / std::expm1(c / nm);
    }
    return s;
}

}  // namespace tristim::derive::test
