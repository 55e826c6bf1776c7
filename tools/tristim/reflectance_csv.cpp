#include "reflectance_csv.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tristim::cli {
namespace {

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

std::vector<std::string> SplitCells(const std::string& line) {
    std::vector<std::string> cells;
    size_t start = 0;
    for (;;) {
        const size_t comma = line.find(',', start);
        cells.push_back(Trim(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) return cells;
        start = comma + 1;
    }
}

// A decimal number in the C locale's notation, whatever the process locale:
// from_chars never consults it.
bool ParseNumber(const std::string& cell, double* value) {
    const char* b = cell.data();
    const char* e = b + cell.size();
    if (b != e && *b == '+') ++b;
    if (b == e) return false;
    const auto r = std::from_chars(b, e, *value, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(*value);
}

bool IsBlank(const std::string& line) { return Trim(line).empty(); }

std::string Unquote(const std::string& cell) {
    if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') return cell.substr(1, cell.size() - 2);
    return cell;
}

}  // namespace

bool ReadReflectanceCsv(std::istream& in, const std::string& path, bool percent,
                        ReflectanceFile* out, std::string* error) {
    int line_no = 0;
    auto fail = [&](const std::string& message) {
        *error = path + ":" + std::to_string(line_no) + ": " + message;
        return false;
    };

    ReflectanceFile file;
    size_t columns = 0;
    int prev_nm = 0;
    int rows = 0;
    std::string line;
    while (std::getline(in, line)) {
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line_no == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        if (IsBlank(line)) continue;
        const std::vector<std::string> cells = SplitCells(line);

        if (columns == 0) {  // the header row
            double number = 0;
            if (ParseNumber(cells[0], &number))
                return fail("the first row must name the columns (it starts with the number " + cells[0] +
                            "); add a header such as nm,sample1,sample2");
            if (cells.size() < 2) return fail("no sample columns: the header names only the wavelength column");
            for (size_t c = 1; c < cells.size(); ++c) {
                const std::string name = Unquote(cells[c]);
                if (name.empty()) return fail("column " + std::to_string(c + 1) + " of the header has no name");
                file.names.push_back(name);
            }
            columns = cells.size();
            file.samples.resize(columns - 1);
            continue;
        }

        if (cells.size() != columns)
            return fail(std::to_string(cells.size()) + " cells, expected " + std::to_string(columns) +
                        " (the wavelength and " + std::to_string(columns - 1) + " samples)");
        double nm_value = 0;
        if (!ParseNumber(cells[0], &nm_value)) return fail("wavelength '" + cells[0] + "' is not a number");
        if (nm_value != std::floor(nm_value) || nm_value < 1 || nm_value > 10000)
            return fail("wavelength " + cells[0] + " is not a whole number of nanometres from 1 to 10000");
        const int nm = static_cast<int>(nm_value);

        if (rows == 0) {
            file.first_nm = nm;
            file.first_data_line = line_no;
        } else if (nm <= prev_nm) {
            return fail("wavelength " + std::to_string(nm) + " nm does not increase (previous row " +
                        std::to_string(prev_nm) + " nm)");
        } else if (rows == 1) {
            file.step_nm = nm - prev_nm;
            if (file.step_nm != 1 && file.step_nm != 5 && file.step_nm != 10)
                return fail("rows " + std::to_string(file.step_nm) +
                            " nm apart; the spacing must be 1, 5 or 10 nm");
            if (file.first_nm % file.step_nm != 0)
                return fail("wavelengths " + std::to_string(file.first_nm) + ", " + std::to_string(nm) +
                            ", ... are not multiples of the " + std::to_string(file.step_nm) + " nm spacing");
        } else if (nm - prev_nm != file.step_nm) {
            return fail("wavelength " + std::to_string(nm) + " nm is " + std::to_string(nm - prev_nm) +
                        " nm after the previous row; the rows above are " + std::to_string(file.step_nm) +
                        " nm apart");
        }

        for (size_t c = 1; c < columns; ++c) {
            double r = 0;
            if (!ParseNumber(cells[c], &r))
                return fail("column " + std::to_string(c + 1) + " (" + file.names[c - 1] + "): '" + cells[c] +
                            "' is not a finite number");
            file.samples[c - 1].push_back(percent ? r / 100 : r);
        }
        prev_nm = nm;
        ++rows;
    }

    if (in.bad()) return fail(std::strerror(errno));
    if (columns == 0) {
        line_no = 1;
        return fail("empty file: expected a header row and rows of wavelength and reflectance");
    }
    ++line_no;  // the problem is at the end of the file
    if (rows == 0) return fail("no data rows below the header");
    if (rows == 1) return fail("only one data row; at least two are needed to know the spacing");
    file.last_nm = prev_nm;
    *out = std::move(file);
    return true;
}

}  // namespace tristim::cli
