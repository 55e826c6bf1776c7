// Tests of "tristim source": the correlated colour temperature, Duv and the
// CIE 13.3 colour rendering index of light sources, run as a user runs the
// program. The evidence: Planck's radiator and CIE daylight computed here from
// their definitions (a source is its own reference), the values CIE 15
// publishes for its fluorescent illuminants, and the library's own white
// points for the X, Y, Z of a stored spectrum.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/published_csv.h"
#include "cli_output.h"
#include "run_program.h"

namespace tristim::testing {
namespace {

Output Tristim(const std::vector<std::string>& args) { return RunProgram(TRISTIM_CLI, args); }

// The rows of "source --csv": name, then X, Y, Z, x, y, u', v', CCT, Duv, Ra,
// R1-R14; NaN for an empty cell.
struct SourceRow {
    std::string name;
    std::vector<double> v;
    double Cct() const { return v[7]; }
    double Duv() const { return v[8]; }
    double Ra() const { return v[9]; }
};

std::vector<SourceRow> SourceRows(const std::string& csv) {
    std::vector<SourceRow> rows;
    const std::vector<std::string> lines = Lines(csv);
    EXPECT_FALSE(lines.empty());
    if (lines.empty()) return rows;
    EXPECT_EQ(lines[0], "sample,X,Y,Z,x,y,u',v',CCT,Duv,Ra,R1,R2,R3,R4,R5,R6,R7,R8,R9,R10,R11,R12,R13,R14");
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> cells = Split(lines[i] + ",end", ',');
        EXPECT_EQ(cells.size(), 26u) << lines[i];
        if (cells.size() != 26) continue;
        SourceRow row{cells[0], {}};
        for (size_t c = 1; c < 25; ++c) row.v.push_back(cells[c].empty() ? NAN : host::Number(cells[c]));
        rows.push_back(row);
    }
    return rows;
}

// Planck's law with c2 = 1.4388e-2 m·K, relative, as text of every digit.
std::string Planck(double nm, double kelvin) {
    const double m = nm * 1e-9;
    char cell[64];
    std::snprintf(cell, sizeof cell, "%.17g", 1e-30 / (std::pow(m, 5) * (std::exp(1.4388e-2 / (m * kelvin)) - 1)));
    return cell;
}

// CIE daylight of temperature T from the published components (CIE 15: the
// chromaticity x_D of T, y_D of x_D, then M1 and M2) at nm, the components
// interpolated linearly between their 10 nm rows (row: the one at or below).
std::string Daylight(double t, const host::PublishedCsv& components, size_t row, int nm) {
    const double x = t <= 7000 ? -4.6070e9 / (t * t * t) + 2.9678e6 / (t * t) + 0.09911e3 / t + 0.244063
                               : -2.0064e9 / (t * t * t) + 1.9018e6 / (t * t) + 0.24748e3 / t + 0.237040;
    const double y = -3 * x * x + 2.870 * x - 0.275;
    const double m = 0.0241 + 0.2562 * x - 0.7341 * y;
    const double m1 = (-1.3515 - 1.7703 * x + 5.9114 * y) / m, m2 = (0.0300 - 31.4424 * x + 30.0717 * y) / m;
    const double f = (nm - components.At(row, 0)) / 10;
    auto at = [&](size_t c) { return f == 0 ? components.At(row, c) : components.At(row, c) + f * (components.At(row + 1, c) - components.At(row, c)); };
    char cell[64];
    std::snprintf(cell, sizeof cell, "%.17g", at(1) + m1 * at(2) + m2 * at(3));
    return cell;
}

// ---- Sources that are their own reference ------------------------------------

// Planck's radiator at 1 nm from 360 to 830 nm, one sample per temperature:
// the CCT is the temperature, Duv 0; below 5000 K the reference is the
// radiator itself, so every Ri is 100.
TEST(SourceCct, OfPlancksRadiatorIsItsTemperature) {
    const double kelvins[] = {2000, 2856, 4000, 6500, 10000};
    std::string csv = "nm";
    for (const double k : kelvins) csv += ",T" + std::to_string(static_cast<int>(k));
    csv += "\n";
    for (int nm = 360; nm <= 830; ++nm) {
        csv += std::to_string(nm);
        for (const double k : kelvins) csv += "," + Planck(nm, k);
        csv += "\n";
    }
    const Output run = Tristim({"source", WriteFixture("planck.csv", csv), "--csv"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<SourceRow> rows = SourceRows(run.out);
    ASSERT_EQ(rows.size(), 5u);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_NEAR(rows[i].Cct(), kelvins[i], 0.5);
        EXPECT_NEAR(rows[i].Duv(), 0, 1e-5);
        EXPECT_DOUBLE_EQ(rows[i].v[1], 100);  // Y
        if (kelvins[i] < 5000) {
            for (size_t r = 9; r < 24; ++r) EXPECT_GE(rows[i].v[r], 99.9) << "column " << r;
        }
    }
}

// CIE daylight at 1 nm from 360 to 780 nm: the CCT within 2 K of the
// temperature it was made for (the daylight formula meets the spectrum's
// CCT only so closely), and above 5000 K it is its own reference.
TEST(SourceCct, OfCieDaylightIsItsTemperature) {
    const host::PublishedCsv components = host::ReadPublishedCsv("cie/daylight_components_10nm.csv");
    ASSERT_EQ(components.rows.size(), 54u);
    const double kelvins[] = {5000, 6500, 9000};
    std::string csv = "nm,D5000,D6500,D9000\n";
    for (int nm = 360; nm <= 780; ++nm) {
        const size_t row = static_cast<size_t>(nm - 300) / 10;
        ASSERT_EQ(components.At(row, 0), nm - nm % 10);
        csv += std::to_string(nm);
        for (const double k : kelvins) csv += "," + Daylight(k, components, row, nm);
        csv += "\n";
    }
    const Output run = Tristim({"source", WriteFixture("daylight.csv", csv), "--csv"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<SourceRow> rows = SourceRows(run.out);
    ASSERT_EQ(rows.size(), 3u);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_NEAR(rows[i].Cct(), kelvins[i], 2);
        if (kelvins[i] == 5000) continue;  // computes to just below 5000 K: Planck's radiator is its reference
        for (size_t r = 9; r < 24; ++r) EXPECT_GE(rows[i].v[r], 99.9) << "column " << r;
    }
}

// ---- Published values --------------------------------------------------------

// CIE 15 publishes the CCT (to 10 K) and Ra (to 1) of its fluorescent
// illuminants; the library holds the spectra of seven of them.
TEST(SourceCri, OfTheBuiltInFluorescentLampsIsWhatCie15Publishes) {
    const host::PublishedCsv published = host::ReadPublishedCsv("reference/cie15_fluorescent_cct_ra.csv");
    ASSERT_EQ(published.rows.size(), 12u);
    for (const char* lamp : {"F2", "F6", "F7", "F8", "F10", "F11", "F12"}) {
        SCOPED_TRACE(lamp);
        size_t row = 0;
        while (row < published.rows.size() && published.rows[row][0] != "FL" + std::string(lamp + 1)) ++row;
        ASSERT_LT(row, published.rows.size());
        const Output run = Tristim({"source", "--illuminant", lamp, "--csv"});
        ASSERT_EQ(run.code, 0) << run.err;
        const std::vector<SourceRow> rows = SourceRows(run.out);
        ASSERT_EQ(rows.size(), 1u);
        // Within the published rounding: FL7 computes to 6492 K from the
        // library's 1 nm spectrum (its 5 nm lines spread linearly), FL8 to
        // Ra 95.5 against 95.
        EXPECT_NEAR(rows[0].Cct(), published.At(row, 1), 10);
        EXPECT_NEAR(rows[0].Ra(), published.At(row, 2), 1);
    }
}

// F6 lies 6.0e-3 above the Planckian locus: CIE 13.3 defines no CRI there, so
// the index comes with a note, and the JSON says which reference served.
TEST(SourceCri, FarFromTheLocusComesWithANote) {
    const Output run = Tristim({"source", "--illuminant", "F6", "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::json doc = nlohmann::json::parse(run.out);
    const nlohmann::json& lamp = doc.at("samples").at(0);
    EXPECT_EQ(lamp.at("name"), "F6");
    EXPECT_GT(lamp.at("delta_C").get<double>(), 5.4e-3);
    EXPECT_EQ(lamp.at("reference"), "Planckian radiator");
    EXPECT_EQ(lamp.at("R").size(), 14u);
    ASSERT_EQ(lamp.at("notes").size(), 1u);
    EXPECT_NE(lamp.at("notes").at(0).get<std::string>().find("more than the 5.4e-3"), std::string::npos);
    EXPECT_EQ(doc.at("header").at("cct_cri_observer"), "CIE 1931 2° (id 1)");
}

// X, Y, Z of a stored spectrum under any observer are the library's own 1 nm
// white point of it; CCT and CRI stay with the 1931 observer, and say so.
TEST(SourceXyz, OfAStoredSpectrumIsTheLibrarysWhitePoint) {
    for (const char* observer : {"1931", "1964"}) {
        for (const char* illuminant : {"A", "D65", "F11"}) {
            SCOPED_TRACE(std::string(observer) + " " + illuminant);
            const Output white = Tristim({"whitepoint", "--observer", observer, "--illuminant", illuminant, "--pitch",
                                          "1", "--csv"});
            const Output run =
                Tristim({"source", "--illuminant", illuminant, "--observer", observer, "--csv", "--verbose"});
            ASSERT_EQ(run.code, 0) << run.err;
            const std::vector<std::string> w = Split(Lines(white.out).at(1), ',');
            const std::vector<SourceRow> rows = SourceRows(run.out);
            ASSERT_EQ(rows.size(), 1u);
            for (int c = 0; c < 5; ++c) EXPECT_NEAR(rows[0].v[c], host::Number(w[c]), 1e-9) << "column " << c;
            EXPECT_EQ(run.err.find("as their definitions require") != std::string::npos, std::string(observer) != "1931")
                << run.err;
        }
    }
    const Output d65 = Tristim({"source", "--illuminant", "D65"});
    EXPECT_NE(d65.out.find("# source     D65 (id 4) as the library stores it: 1 sample, 380-780 nm\n"),
              std::string::npos) << d65.out;
}

// Off the locus, where Ohno's parabolic solution serves (|Duv| >= 0.002: F6,
// C) and where the triangular one does (B, F11): the CCT and Duv of the
// nearest point of the locus found by a plain search, the locus and the
// source's u, v formed here from the CIE 1 nm table over 380-780 nm, where
// the stored spectra lie.
TEST(SourceCct, IsTheNearestPointOfTheLocusOnAndOffIt) {
    const host::PublishedCsv cmf = host::ReadPublishedCsv("cie/cmf_1931_2deg_1nm.csv");
    ASSERT_EQ(cmf.rows.size(), 421u);
    auto uv = [&](const std::vector<double>& s) {  // s from 380 nm at 1 nm
        double xyz[3] = {0, 0, 0};
        for (size_t k = 0; k < s.size(); ++k)
            for (int c = 0; c < 3; ++c) xyz[c] += s[k] * cmf.At(k + 20, c + 1);
        const double d = xyz[0] + 15 * xyz[1] + 3 * xyz[2];
        return std::pair<double, double>(4 * xyz[0] / d, 6 * xyz[1] / d);
    };
    auto locus = [&](double kelvin) {
        std::vector<double> s;
        for (int nm = 380; nm <= 780; ++nm) s.push_back(host::Number(Planck(nm, kelvin)));
        return uv(s);
    };
    for (const char* name : {"F6", "C", "B", "F11"}) {
        SCOPED_TRACE(name);
        const Output spectrum = Tristim({"spectrum", "--illuminant", name, "--csv"});
        std::vector<double> s;
        for (const std::string& line : Lines(spectrum.out))
            if (line.compare(0, 3, "nm,") != 0) s.push_back(host::Number(Split(line, ',').at(1)));
        ASSERT_EQ(s.size(), 401u);
        const auto [u, v] = uv(s);
        auto distance = [&](double kelvin) {
            const auto [lu, lv] = locus(kelvin);
            return std::hypot(lu - u, lv - v);
        };
        double low = 1500, high = 15000;  // golden-section search of the distance
        const double g = (std::sqrt(5.0) - 1) / 2;
        while (high - low > 1e-3) {
            const double a = high - g * (high - low), b = low + g * (high - low);
            (distance(a) < distance(b) ? high : low) = distance(a) < distance(b) ? b : a;
        }
        const double kelvin = (low + high) / 2;
        const double duv = std::copysign(distance(kelvin), v - locus(kelvin).second);

        const Output run = Tristim({"source", "--illuminant", name, "--csv"});
        ASSERT_EQ(run.code, 0) << run.err;
        const std::vector<SourceRow> rows = SourceRows(run.out);
        ASSERT_EQ(rows.size(), 1u);
        // Within 1e-6 of it, a sixteenth of the cascade's last step: what the
        // final triangular or parabolic solution adds is checked too.
        EXPECT_NEAR(rows[0].Cct(), kelvin, 1e-6 * kelvin);
        EXPECT_NEAR(rows[0].Duv(), duv, 1e-8);
    }
}

// A narrow band of blue has no CCT: its nearest point of the locus is at the
// end of the range searched. It gets empty cells and a note.
TEST(SourceCct, OfANarrowBlueBandIsNotGiven) {
    std::string csv = "nm,blue\n";
    for (int nm = 380; nm <= 780; nm += 5) csv += std::to_string(nm) + (nm >= 440 && nm <= 450 ? ",1\n" : ",0\n");
    const Output run = Tristim({"source", WriteFixture("blue.csv", csv), "--csv"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<SourceRow> rows = SourceRows(run.out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(std::isnan(rows[0].Cct()) && std::isnan(rows[0].Ra()));
    EXPECT_NE(run.err.find("blue: no CCT or CRI"), std::string::npos) << run.err;
}

// ---- Refusals ------------------------------------------------------------------

struct Refusal {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the fixture
    const char* fixture;
    int code;
    const char* message;
};

class SourceRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(SourceRefused, ExitsWithTheMessage) {
    const Refusal& r = GetParam();
    std::vector<std::string> args = {"source"};
    const std::string path = r.fixture != nullptr ? WriteFixture(std::string(r.name) + ".csv", r.fixture) : "";
    for (const std::string& a : r.args) args.push_back(a == "@" ? path : a);
    const Output run = Tristim(args);
    EXPECT_EQ(run.code, r.code) << run.err;
    EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
}

const Refusal kSourceRefusals[] = {
    {"AllZeroColumn", {"@"}, "nm,lamp,dark\n380,1,0\n390,2,0\n400,3,0\n", 2,
     ".csv: line 2, column 3 (dark): the light source is 0 at every wavelength; expected a relative spectral "
     "power distribution"},
    {"AllZeroRow", {"@", "--json"}, "SAMPLE_ID,SAMPLE_NAME,380,390,400,410\n1,lamp,1,2,3,4\n2,off,0,0,0,0\n", 2,
     ".csv: line 3, column 3 (off): the light source is 0 at every wavelength"},
    {"PowerOnlyBeyondTheEye", {"@"}, "nm,ir\n760,0\n770,0\n780,0\n790,1\n800,1\n", 2,
     "(ir): the observer sees no power of it"},
    {"OutsideTheRange", {"@"}, "nm,uv\n300,1\n310,1\n", 2, "nothing of the 380-780 nm"},
    {"NoSource", {}, nullptr, 2, "source needs a FILE of light sources or --illuminant I"},
    {"FileAndIlluminant", {"@", "--illuminant", "D65"}, "nm,a\n380,1\n390,1\n", 2, "one of them"},
    {"IlluminantFile", {"--illuminant-file", "@"}, "nm,a\n380,1\n390,1\n", 2,
     "--illuminant-file does not apply to 'source'"},
    {"Pitch", {"--illuminant", "D65", "--pitch", "1"}, nullptr, 2, "--pitch does not apply to 'source'"},
    {"Cgats", {"--illuminant", "D65", "--cgats"}, nullptr, 2, "--cgats does not apply to 'source'"},
    {"TablesOnly", {"--illuminant", "LED-B1"}, nullptr, 1, "the library holds no spectrum under LED-B1 (id 20)"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SourceRefused, ::testing::ValuesIn(kSourceRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tristim::testing
