// The published tables under data/published/, read for the tests: a header row
// naming the columns, then one row per wavelength (nm in the first column),
// comma-separated. An empty cell is a value that was not published.
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace tristim::host {

inline std::string PublishedPath(const std::string& relative_path) {
    return std::string(TRISTIM_SOURCE_DIR) + "/data/published/" + relative_path;
}

// A cell as a number, NaN unless the whole cell is one. from_chars always
// reads '.' as the decimal point, whatever locale a test has set.
inline double Number(const std::string& cell) {
    double value = NAN;
    const char* end = cell.data() + cell.size();
    const std::from_chars_result r = std::from_chars(cell.data(), end, value);
    return r.ec == std::errc() && r.ptr == end ? value : NAN;
}

// Every cell as written; rows with trailing empty cells are padded to the
// width of the header. A missing file reads as no header and no rows.
struct PublishedCsv {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;

    double At(size_t row, size_t column) const { return Number(rows[row][column]); }

    // Position of the named column, or -1.
    int Find(const std::string& name) const {
        for (size_t c = 0; c < header.size(); ++c)
            if (header[c] == name) return static_cast<int>(c);
        return -1;
    }

    // The named column as numbers, NaN where a cell is empty; nullopt when
    // there is no such column.
    std::optional<std::vector<double>> Numbers(const std::string& name) const {
        const int c = Find(name);
        if (c < 0) return std::nullopt;
        std::vector<double> values;
        for (size_t r = 0; r < rows.size(); ++r) values.push_back(At(r, static_cast<size_t>(c)));
        return values;
    }

    // The first column, -1 where a cell is not a whole number.
    std::vector<int> Wavelengths() const {
        std::vector<int> nm;
        for (const std::vector<std::string>& row : rows) {
            const std::string cell = row.empty() ? std::string() : row[0];
            int value = -1;
            const char* end = cell.data() + cell.size();
            const std::from_chars_result r = std::from_chars(cell.data(), end, value);
            nm.push_back(r.ec == std::errc() && r.ptr == end ? value : -1);
        }
        return nm;
    }

    // The published (non-empty) cells of the named column by wavelength;
    // empty when there is no such column.
    std::map<int, std::string> Published(const std::string& name) const {
        std::map<int, std::string> cells;
        const int found = Find(name);
        if (found < 0) return cells;
        const size_t c = static_cast<size_t>(found);
        const std::vector<int> nm = Wavelengths();
        for (size_t r = 0; r < rows.size(); ++r)
            if (!rows[r][c].empty()) cells[nm[r]] = rows[r][c];
        return cells;
    }
};

// relative_path is below data/published/, e.g. "cie/illuminants_5nm.csv".
inline PublishedCsv ReadPublishedCsv(const std::string& relative_path) {
    auto split = [](std::string line) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> cells;
        std::istringstream in(line);
        for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
        return cells;
    };
    PublishedCsv table;
    std::ifstream in(PublishedPath(relative_path));
    std::string line;
    if (!std::getline(in, line)) return table;
    table.header = split(line);
    while (std::getline(in, line)) {
        std::vector<std::string> row = split(line);
        if (row.size() < table.header.size()) row.resize(table.header.size());
        table.rows.push_back(row);
    }
    return table;
}

}  // namespace tristim::host
