// Reading what the tristim program prints: lines, cells and the rows of
// "xyz --csv".
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace tristim::testing {

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::vector<std::string> Split(const std::string& line, char sep) {
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, sep);) cells.push_back(cell);
    return cells;
}

inline std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The rows of "xyz --csv": the id when the file has ids, the sample name,
// then X, Y, Z, x, y, L*, a*, b*.
struct Result {
    std::string id, name;
    double v[8];
};

inline std::vector<Result> ParseResults(const std::string& csv) {
    std::vector<Result> results;
    const std::vector<std::string> lines = Lines(csv);
    EXPECT_FALSE(lines.empty());
    if (lines.empty()) return results;
    const bool ids = lines[0].compare(0, 3, "id,") == 0;
    EXPECT_EQ(lines[0], ids ? "id,sample,X,Y,Z,x,y,L*,a*,b*" : "sample,X,Y,Z,x,y,L*,a*,b*");
    const size_t first = ids ? 1 : 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> cells = Split(lines[i], ',');
        EXPECT_EQ(cells.size(), 9u + first) << lines[i];
        if (cells.size() != 9 + first) continue;
        Result r{ids ? cells[0] : "", cells[first], {}};
        for (int k = 0; k < 8; ++k) r.v[k] = std::strtod(cells[first + k + 1].c_str(), nullptr);
        results.push_back(r);
    }
    return results;
}

}  // namespace tristim::testing
