// Published CIE and ASTM tables from data/published/, read for the tests, and
// CIE illuminant A from its defining formula.
#pragma once

#include <cmath>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "include/tristim.h"

namespace tristim::derive::test {

// The columns of a CSV table under data/published/, named by its header row.
// An empty cell (not published) reads as NaN. Missing file: no columns.
struct CsvTable {
    std::vector<std::string> names;
    std::vector<std::vector<double>> columns;

    const std::vector<double>* Column(const std::string& name) const {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return &columns[i];
        return nullptr;
    }
};

inline CsvTable ReadPublishedCsv(const std::string& relative_path) {
    CsvTable table;
    std::ifstream in(std::string(TRISTIM_SOURCE_DIR) + "/data/published/" + relative_path);
    std::string line, cell;
    if (!std::getline(in, line)) return table;
    std::istringstream header(line);
    while (std::getline(header, cell, ',')) table.names.push_back(cell);
    table.columns.resize(table.names.size());
    while (std::getline(in, line)) {
        std::istringstream row(line);
        for (auto& column : table.columns) {
            if (!std::getline(row, cell, ',')) cell.clear();
            double value = NAN;
            std::istringstream number(cell);
            number.imbue(std::locale::classic());  // the decimal point is '.'
            if (!cell.empty()) number >> value;
            column.push_back(value);
        }
    }
    return table;
}

// 1 nm colour-matching functions, 421 values per channel at 360..780 nm, or
// empty arrays when the file does not hold exactly that range.
struct Cmf1nm {
    std::vector<double> x, y, z;
    XyzArrays Arrays() const { return XyzArrays{x.data(), y.data(), z.data()}; }
};

inline Cmf1nm ReadCmf1nm(const std::string& file) {
    const CsvTable t = ReadPublishedCsv("cie/" + file);
    const auto *nm = t.Column("nm"), *x = t.Column("x"), *y = t.Column("y"), *z = t.Column("z");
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
