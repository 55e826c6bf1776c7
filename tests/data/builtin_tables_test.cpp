// The built-in reference tables, checked against the published files they
// come from (read back here from data/published), against the catalogue of
// white points, orders and telling values, and against properties that hold
// whatever the generator does: column sums, digit counts, and agreement of
// every computed weight table with a plain 1 nm integration of its spectrum.
#include "data/builtin_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "derive/resample.h"
#include "tests/support/published_csv.h"

namespace {

using tristim::data::BuiltInCmfRecord;
using tristim::data::BuiltInCmfTables;
using tristim::data::BuiltInIlluminantRecord;
using tristim::data::BuiltInIlluminantTables;
using tristim::data::BuiltInWeightRecord;
using tristim::data::BuiltInWeightTables;
using tristim::host::Number;
using tristim::host::ReadPublishedCsv;

// ---- Helpers ------------------------------------------------------------------

// True when v is the double nearest to a number with three decimals.
bool HasThreeDecimals(double v) {
    // Prints v rounded to three decimals and parses the text back, so only a double that already
    // equals its own three-decimal form survives the trip. A sum such as 0.1 + 0.2 prints as
    // 0.300, reads back as 0.3 and fails, because it differs from 0.3 in its last bits.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return std::strtod(buf, nullptr) == v;
}

// The same round trip with seven significant digits, wherever the decimal point lies. 100.0 / 3
// prints as 33.33333, which is another double, so it fails. The %g format may drop trailing zeros
// or use an exponent, and strtod reads either form.
bool HasSevenDigits(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7g", v);
    return std::strtod(buf, nullptr) == v;
}

// One unit of the seventh significant digit of t.
double SeventhDigit(double t) { return std::pow(10.0, std::floor(std::log10(std::fabs(t))) - 6); }

// Half a unit of the last decimal written in a value like "0.0000415099";
// zero for a value written without decimals.
double HalfLastDecimal(const std::string& shown) {
    // For "0.0000415099" the length is 12 and the point is at index 1, which leaves 12 - 1 - 1 =
    // 10 decimals and a result of 0.5e-10. An entry written "1.0" has one decimal and so gives a
    // tolerance as wide as 0.05.
    const size_t dot = shown.find('.');
    if (dot == std::string::npos) return 0.0;
    // The count is an unsigned size_t, so it must become an int before the minus sign; negating it
    // unsigned would wrap to a huge positive exponent.
    return 0.5 * std::pow(10.0, -static_cast<int>(shown.size() - dot - 1));
}

// Adds in plain double arithmetic, so a sum of three-decimal entries can miss its decimal value by
// a few last bits. Callers therefore add a small margin or compare with a tolerance.
double Sum(const double* v, int n) {
    double s = 0;
    for (int i = 0; i < n; ++i) s += v[i];
    return s;
}

// Maps 0, 1 and 2 to x, y and z so that tests can loop over the channels. There is no range check:
// any other number also yields z.
const double* Channel(const BuiltInWeightRecord& r, int ch) {
    return ch == 0 ? r.x : ch == 1 ? r.y : r.z;
}
// Overload for the colour-matching records, so one loop can walk a weight column and the matching
// function with the same channel number.
const double* Channel(const BuiltInCmfRecord& r, int ch) {
    return ch == 0 ? r.x : ch == 1 ? r.y : r.z;
}

// Linear search for the first table with this observer and illuminant. The result is nullptr when
// no table matches, so each test asserts on it before reading from it.
const BuiltInWeightRecord* FindWeights(int observer, int illuminant) {
    for (const BuiltInWeightRecord* r : BuiltInWeightTables)
        if (r->observer == observer && r->illuminant == illuminant) return r;
    return nullptr;
}

// Looks up a spectrum by illuminant id alone, since a spectrum does not depend on the observer.
// Not every catalogue id has one: 14 has weight tables but does not appear in the spectrum order
// checked below.
const BuiltInIlluminantRecord* FindSpectrum(int illuminant) {
    for (const BuiltInIlluminantRecord* r : BuiltInIlluminantTables)
        if (r->illuminant == illuminant) return r;
    return nullptr;
}

// ---- Orders and the catalogue -----------------------------------------------------

// The catalogue: illuminants in table order, white point X and Z under
// observer 1 and under observer 2 (Y is 100).
struct CatalogueEntry {
    int illuminant;
    double x1, z1, x2, z2;
};

// One list serves both halves of the weight tables, first for observer 1 and then for observer 2.
// Its sequence is the expected table order, so moving an entry changes what the order test
// demands. Ids 17, 18 and 19 have no entry, because they have spectra but no built-in weight
// table.
const CatalogueEntry kCatalogue[25] = {
    {1, 109.850, 35.585, 111.144, 35.200},   {20, 111.811, 33.406, 114.757, 33.356},
    {21, 108.597, 40.671, 111.470, 40.657},  {22, 100.891, 67.718, 103.345, 68.014},
    {23, 97.719, 87.865, 100.954, 88.844},   {24, 96.342, 112.641, 98.401, 112.097},
    {25, 110.040, 35.912, 113.186, 36.804},  {2, 98.074, 118.232, 97.285, 116.145},
    {3, 96.422, 82.521, 96.720, 81.427},     {12, 95.682, 92.149, 95.799, 90.926},
    {4, 95.047, 108.883, 94.811, 107.304},   {13, 94.972, 122.638, 94.416, 120.641},
    {5, 99.186, 67.393, 103.279, 69.027},    {6, 97.343, 60.262, 102.180, 62.109},
    {7, 95.041, 108.747, 95.792, 107.686},   {8, 96.428, 82.420, 97.118, 81.186},
    {9, 96.385, 82.354, 98.956, 83.286},     {10, 100.962, 64.350, 103.863, 65.607},
    {11, 104.337, 38.200, 107.824, 39.015},  {15, 95.282, 82.337, 95.679, 81.154},
    {16, 93.950, 108.474, 93.811, 106.796},  {26, 108.219, 29.257, 107.440, 27.661},
    {14, 94.629, 77.449, 97.710, 78.656},    {27, 112.451, 34.835, 113.912, 37.227},
    {28, 100.164, 64.756, 100.859, 66.171},
};

// Position p maps to entry p % 25, with observer 1 for p below 25 and observer 2 from there on.
// For example p = 29 is entry 4, illuminant 23, under observer 2, and its white point must be X
// 100.954 and Z 88.844.
TEST(BuiltInWeightTables, FollowTheCatalogueInOrderWithItsWhitePoints) {
    for (int p = 0; p < tristim::data::kBuiltInWeightCount; ++p) {
        SCOPED_TRACE("position " + std::to_string(p + 1));
        const BuiltInWeightRecord& r = *BuiltInWeightTables[p];
        const CatalogueEntry& c = kCatalogue[p % 25];
        const int observer = p < 25 ? 1 : 2;
        EXPECT_EQ(r.observer, observer);
        EXPECT_EQ(r.illuminant, c.illuminant);
        EXPECT_EQ(r.record_type, 3);
        // The range 360 to 780 nm in steps of 10 gives (780 - 360) / 10 + 1 = 43 entries per
        // channel, the count that the other weight tests loop over.
        EXPECT_EQ(r.first_wavelength, 360);
        EXPECT_EQ(r.last_wavelength, 780);
        EXPECT_EQ(r.step, 10);
        EXPECT_EQ(r.reserved[0], 0);
        EXPECT_EQ(r.reserved[1], 0);
        // Exact comparison is right here: the stored and the expected value are both the double
        // nearest to the same three-decimal number, with no arithmetic in between.
        EXPECT_EQ(r.white_point.X, observer == 1 ? c.x1 : c.x2);
        EXPECT_EQ(r.white_point.Y, 100.0);
        EXPECT_EQ(r.white_point.Z, observer == 1 ? c.z1 : c.z2);
    }
}

// Other tests in this file address these records by fixed position: 0 and 2 as the 1 nm records, 1
// and 3 as the 5 nm records of observers 1 and 2. This test pins the order they depend on.
TEST(BuiltInCmfTables, HoldBothObserversAtOneAndFiveNanometres) {
    const int expected[4][3] = {
        {1, 1, 360}, {1, 5, 380}, {2, 1, 360}, {2, 5, 380}};  // observer, step, first
    for (int p = 0; p < tristim::data::kBuiltInCmfCount; ++p) {
        SCOPED_TRACE("position " + std::to_string(p + 1));
        const BuiltInCmfRecord& r = *BuiltInCmfTables[p];
        EXPECT_EQ(r.record_type, 1);
        EXPECT_EQ(r.observer, expected[p][0]);
        EXPECT_EQ(r.step, expected[p][1]);
        EXPECT_EQ(r.first_wavelength, expected[p][2]);
        EXPECT_EQ(r.last_wavelength, 780);
        // The bitwise OR is zero only when all three fields are zero.
        EXPECT_EQ(r.reserved[0] | r.reserved[1] | r.reserved[2], 0);
        // A 5 nm record from 380 to 780 nm uses (780 - 380) / 5 + 1 = 81 slots. The arrays have
        // the 421 slots of the 1 nm record, so slots 81 to 420 are unused and must hold zero.
        if (r.step == 5) {
            for (int ch = 0; ch < 3; ++ch)
                for (int i = 81; i < 421; ++i) EXPECT_EQ(Channel(r, ch)[i], 0.0) << "slot " << i;
        }
    }
}

TEST(BuiltInIlluminantTables, AreInStoreOrderWithTheHeaderOfASpectrum) {
    // The expected order is neither numeric nor the same as in the weight tables, so a position in
    // one list says nothing about the other. Spectra have to be found by id.
    const int order[16] = {1, 17, 2, 3, 12, 4, 13, 19, 18, 5, 6, 7, 8, 9, 10, 11};
    for (int p = 0; p < tristim::data::kBuiltInIlluminantCount; ++p) {
        SCOPED_TRACE("position " + std::to_string(p + 1));
        const BuiltInIlluminantRecord& r = *BuiltInIlluminantTables[p];
        EXPECT_EQ(r.illuminant, order[p]);
        EXPECT_EQ(r.record_type, 2);
        EXPECT_EQ(r.kind, 3);
        EXPECT_EQ(r.first_wavelength, 380);
        EXPECT_EQ(r.last_wavelength, 780);
        EXPECT_EQ(r.step, 1);
        EXPECT_EQ(r.reserved[0] | r.reserved[1], 0);
        // Slot i holds the value at 380 + i nm, so slots 0 to 400 cover 380 to 780 nm, and 560 nm
        // is slot 180. Each must be strictly positive, while the 20 slots after them are padding.
        for (int i = 0; i <= 400; ++i) EXPECT_GT(r.values[i], 0.0) << "slot " << i;
        for (int i = 401; i < 421; ++i) EXPECT_EQ(r.values[i], 0.0) << "slot " << i;
    }
}

// ---- Weight tables ------------------------------------------------------------------

class EveryWeightTable : public ::testing::TestWithParam<int> {};

TEST_P(EveryWeightTable, HasThreeDecimalsAndColumnsSummingToTheWhitePoint) {
    const BuiltInWeightRecord& r = *BuiltInWeightTables[GetParam()];
    for (int ch = 0; ch < 3; ++ch)
        for (int b = 0; b < 43; ++b)
            EXPECT_TRUE(HasThreeDecimals(Channel(r, ch)[b])) << ch << " " << b;
    // Covers only the binary rounding of the additions; the real allowance is the other term of
    // each tolerance.
    const double eps = 1e-9;
    // Rounding 43 entries separately could move a sum by up to 43 * 0.0005 = 0.0215. The limits of
    // 0.005 and 0.008 are tighter than that, so tables whose entries are merely rounded one by one
    // may not pass.
    EXPECT_NEAR(Sum(r.y, 43), 100.0, 0.005 + eps);
    EXPECT_NEAR(Sum(r.x, 43), r.white_point.X, 0.008 + eps);
    // The gap for this one column is 65.629 - 65.607 = 0.022, beyond the general limit of 0.008.
    // The branch pins the known sum instead of widening the limit for every table.
    if (r.observer == 2 && r.illuminant == 10) {
        // The published F11 table under the 10 degree observer: its z column
        // is known to sum to 65.629 against the white point's 65.607.
        EXPECT_NEAR(Sum(r.z, 43), 65.629, eps);
    } else {
        EXPECT_NEAR(Sum(r.z, 43), r.white_point.Z, 0.008 + eps);
    }
}

// The parameter is the zero-based table position, and the upper bound 50 is excluded.
INSTANTIATE_TEST_SUITE_P(Position, EveryWeightTable, ::testing::Range(0, 50),
                         [](const ::testing::TestParamInfo<int>& i) {
                             // Test names count from 1, like the positions in the trace messages,
                             // so test 26 is table index 25, the first one for observer 2.
                             return std::to_string(i.param + 1);
                         });

struct TellingRow {
    // The wavelength must be a multiple of 10 from 360 to 780, because it is turned into an index
    // by integer division; 455 would silently select the entry for 450.
    int observer, illuminant, nm;
    double x, y, z;
};

TEST(BuiltInWeightTables, MatchTheTellingRows) {
    // One z value is negative, -0.002 at 380 nm for observer 2 and illuminant 4. Small negative
    // weights are legitimate in these tables, so entries must not be clamped at zero or assumed to
    // be non-negative.
    const TellingRow rows[] = {
        {1, 1, 380, 0.001, 0.000, 0.005},   {1, 1, 400, 0.017, 0.000, 0.083},
        {1, 1, 450, 1.036, 0.117, 5.461},   {1, 1, 500, 0.024, 1.802, 1.513},
        {1, 1, 550, 3.735, 8.571, 0.075},   {1, 1, 600, 12.706, 7.547, 0.010},
        {1, 1, 650, 4.345, 1.639, 0.000},   {1, 1, 700, 0.207, 0.075, 0.000},
        {1, 1, 780, 0.001, 0.000, 0.000},   {1, 4, 380, 0.006, 0.000, 0.026},
        {1, 4, 400, 0.101, 0.003, 0.477},   {1, 4, 450, 3.699, 0.417, 19.506},
        {1, 4, 500, 0.045, 3.352, 2.802},   {1, 4, 550, 4.250, 9.752, 0.086},
        {1, 4, 600, 9.015, 5.351, 0.007},   {1, 4, 650, 2.167, 0.818, 0.000},
        {1, 4, 700, 0.076, 0.027, 0.000},   {1, 4, 780, 0.000, 0.000, 0.000},
        {2, 4, 380, 0.000, 0.000, -0.002},  {2, 4, 400, 0.137, 0.014, 0.612},
        {2, 4, 450, 3.699, 0.890, 19.888},  {2, 4, 500, 0.039, 4.320, 2.046},
        {2, 4, 550, 4.732, 8.855, 0.035},   {2, 4, 600, 8.672, 5.079, 0.000},
        {2, 4, 650, 1.859, 0.746, 0.000},   {2, 4, 700, 0.058, 0.023, 0.000},
        {2, 4, 780, 0.000, 0.000, 0.000},
    };
    for (const TellingRow& t : rows) {
        SCOPED_TRACE(std::to_string(t.observer) + "/" + std::to_string(t.illuminant) + " at " +
                     std::to_string(t.nm) + " nm");
        const BuiltInWeightRecord* r = FindWeights(t.observer, t.illuminant);
        ASSERT_NE(r, nullptr);
        // For example 450 nm gives (450 - 360) / 10 = 9, the tenth entry of the column.
        const int b = (t.nm - 360) / 10;
        EXPECT_EQ(r->x[b], t.x);
        EXPECT_EQ(r->y[b], t.y);
        EXPECT_EQ(r->z[b], t.z);
    }
}

// The nine ASTM E308 illuminants: the published tables, entry for entry.
struct AstmCase {
    int illuminant;
    // Used twice: as the middle part of the published file's name and as the suffix of the test's
    // name.
    const char* stem;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// AstmCase. With it a failure names the illuminant instead of dumping the bytes of the struct.
void PrintTo(const AstmCase& c, std::ostream* os) { *os << c.stem; }

class AstmTable : public ::testing::TestWithParam<AstmCase> {};

TEST_P(AstmTable, EqualsThePublishedFileUnderBothObservers) {
    for (int observer = 1; observer <= 2; ++observer) {
        // Joins the stem with the observer's field size in degrees: D65 gives
        // astm/e308_10nm_D65_2.csv for observer 1 and astm/e308_10nm_D65_10.csv for observer 2.
        const std::string file = std::string("astm/e308_10nm_") + GetParam().stem +
                                 (observer == 1 ? "_2" : "_10") + ".csv";
        SCOPED_TRACE(file);
        const BuiltInWeightRecord* r = FindWeights(observer, GetParam().illuminant);
        ASSERT_NE(r, nullptr);
        const char* names[3] = {"x", "y", "z"};
        for (int ch = 0; ch < 3; ++ch) {
            const std::map<int, std::string> published =
                ReadPublishedCsv(file).Published(names[ch]);
            // Checked before the loop, because published.at() throws for a missing wavelength and
            // would end the test without saying which column is short.
            ASSERT_EQ(published.size(), 43u);
            for (int b = 0; b < 43; ++b)
                EXPECT_EQ(Channel(*r, ch)[b], Number(published.at(360 + 10 * b)))
                    << names[ch] << " at " << 360 + 10 * b;
        }
    }
}

// These nine ids and the sixteen in kComputed do not overlap and together make up the 25 catalogue
// entries. A new weight table needs an entry in one of the two lists to have its values checked
// against a source.
INSTANTIATE_TEST_SUITE_P(Published, AstmTable,
                         ::testing::Values(AstmCase{1, "A"}, AstmCase{2, "C"}, AstmCase{3, "D50"},
                                           AstmCase{12, "D55"}, AstmCase{4, "D65"},
                                           AstmCase{13, "D75"}, AstmCase{5, "F2"},
                                           AstmCase{7, "F7"}, AstmCase{10, "F11"}),
                         [](const ::testing::TestParamInfo<AstmCase>& i) {
                             return std::string(i.param.stem);
                         });

// The computed weight tables and the published 5 nm spectra they come from.
// white_tolerance: how close the spectrum's own white point, at three
// decimals, lies to the catalogue's; negative where the catalogue describes
// another lamp.
struct ComputedCase {
    // Becomes part of a GoogleTest name, which allows only letters, digits and underscores; hence
    // LED_B1 here beside the column name LED-B1.
    const char* name;
    int illuminant;
    const char* file;
    const char* column;
    // Zero demands equality after rounding to three decimals, as for ID50 and ID65.
    double white_tolerance;
};

// Illuminants 9 and 14 both read column F10, so their tables must give the same
// reflectance-weighted means although their white points differ (X 96.385 and 94.629 under
// observer 1). For 11 and 14 the negative tolerance skips the white point comparison but not the
// weight check.
const ComputedCase kComputed[] = {
    {"F6", 6, "cie/illuminants_5nm.csv", "F6", 0.002},
    {"F8", 8, "cie/illuminants_5nm.csv", "F8", 0.002},
    {"F10", 9, "cie/illuminants_5nm.csv", "F10", 0.002},
    {"Lamp11", 11, "cie/illuminants_5nm.csv", "F12", -1},
    {"Lamp14", 14, "cie/illuminants_5nm.csv", "F10", -1},
    {"ID50", 15, "cie/cie2018_illuminants.csv", "ID50", 0},
    {"ID65", 16, "cie/cie2018_illuminants.csv", "ID65", 0},
    {"LED_B1", 20, "cie/cie2018_illuminants.csv", "LED-B1", 0.02},
    {"LED_B2", 21, "cie/cie2018_illuminants.csv", "LED-B2", 0.02},
    {"LED_B3", 22, "cie/cie2018_illuminants.csv", "LED-B3", 0.02},
    {"LED_B4", 23, "cie/cie2018_illuminants.csv", "LED-B4", 0.02},
    {"LED_B5", 24, "cie/cie2018_illuminants.csv", "LED-B5", 0.02},
    {"LED_BH1", 25, "cie/cie2018_illuminants.csv", "LED-BH1", 0.02},
    {"LED_RGB1", 26, "cie/cie2018_illuminants.csv", "LED-RGB1", 0.02},
    {"LED_V1", 27, "cie/cie2018_illuminants.csv", "LED-V1", 0.02},
    {"LED_V2", 28, "cie/cie2018_illuminants.csv", "LED-V2", 0.02},
};

// The published 5 nm spectrum on the 1 nm grid 360..780 nm (zero below a
// table that starts at 380 nm).
std::vector<double> Spectrum1nm(const ComputedCase& c) {
    const std::map<int, std::string> cells = ReadPublishedCsv(c.file).Published(c.column);
    // Decides from the data whether the column starts at 360 or 380 nm. From 380 nm there are 81
    // samples, which fill slots 20 to 420 of the result; from 360 nm there are 85, which fill all
    // of 0 to 420.
    const int first = cells.count(360) ? 360 : 380;
    std::vector<double> in;
    for (int nm = first; nm <= 780; nm += 5) in.push_back(Number(cells.at(nm)));
    std::vector<double> out(tristim::derive::kPoints1nm, 0.0);
    // EXPECT and not ASSERT, because the fatal macros return without a value and so cannot be used
    // in a function that returns one. A failed call is recorded and the test carries on with
    // whatever is in the buffer.
    EXPECT_EQ(tristim::derive::ResampleRangeTo1nm(first, static_cast<int>(in.size()), in.data(),
                                                  out.data() + (first - 360)),
              1);
    return out;
}

// The white point of a 10 nm table equals the plain sum of the 1 nm products
// (the interpolation coefficients add up to 1 at every nanometre), so the
// spectrum's white point follows from a 1 nm sum without the 10 nm method.
TEST(ComputedTables, SourceSpectraGiveTheCatalogueWhitePoints) {
    for (const ComputedCase& c : kComputed) {
        if (c.white_tolerance < 0) continue;  // the catalogue describes another lamp
        SCOPED_TRACE(c.name);
        const std::vector<double> s = Spectrum1nm(c);
        for (int observer = 1; observer <= 2; ++observer) {
            // Positions 0 and 2 are the 1 nm records. They start at 360 nm like the spectrum, so
            // index k means 360 + k nm in both and the products need no offset.
            const BuiltInCmfRecord& cmf = *BuiltInCmfTables[observer == 1 ? 0 : 2];
            double x = 0, y = 0, z = 0;
            for (int k = 0; k < 421; ++k) {
                x += s[k] * cmf.x[k];
                y += s[k] * cmf.y[k];
                z += s[k] * cmf.z[k];
            }
            const BuiltInWeightRecord* r = FindWeights(observer, c.illuminant);
            ASSERT_NE(r, nullptr);
            // The catalogue prints three decimals, so the computed value is rounded the same way
            // first. Without this a tolerance of 0 could not be met.
            auto three_decimals = [](double v) { return std::round(v * 1000) / 1000; };
            const double tolerance = c.white_tolerance + 1e-9;
            // Dividing by y scales the white point to Y = 100 and cancels the absolute level of
            // the spectrum, so the source may be in any unit.
            EXPECT_NEAR(three_decimals(100 * x / y), r->white_point.X, tolerance)
                << "observer " << observer;
            EXPECT_NEAR(three_decimals(100 * z / y), r->white_point.Z, tolerance)
                << "observer " << observer;
        }
    }
}

// For a reflectance that is quadratic in wavelength the 10 nm weighting is
// exact, and each channel's reflectance-weighted mean does not depend on how
// the column was scaled. So the table's means must equal those of a plain
// 1 nm integration of the source spectrum, up to the rounding of 43 entries.
// This ties every computed table to its spectrum and observer, including the
// two lamps whose catalogue white points belong to other spectra.
void PrintTo(const ComputedCase& c, std::ostream* os) { *os << c.name; }

class ComputedTable : public ::testing::TestWithParam<ComputedCase> {};

TEST_P(ComputedTable, WeightsAgreeWithA1nmIntegrationOfTheSpectrum) {
    const ComputedCase& c = GetParam();
    const std::vector<double> s = Spectrum1nm(c);
    // Climbs from 0.1 at 360 nm to 0.9 at 780 nm, with 0.3 at the midpoint of 570 nm. It must stay
    // quadratic, or the 10 nm weighting would no longer be exact and the tolerance below would
    // lose its basis.
    auto rising = [](double nm) {
        double t = (nm - 360) / 420;
        return 0.1 + 0.8 * t * t;
    };
    // Drops from 0.95 at 360 nm to 0.05 at 780 nm, with 0.725 at 570 nm. Together with the rising
    // curve it gives a second, independent check on how each column is spread over wavelength.
    auto falling = [](double nm) {
        double t = (780 - nm) / 420;
        return 0.05 + 0.9 * t * (2 - t);
    };
    for (int observer = 1; observer <= 2; ++observer) {
        const BuiltInCmfRecord& cmf = *BuiltInCmfTables[observer == 1 ? 0 : 2];
        const BuiltInWeightRecord* r = FindWeights(observer, c.illuminant);
        ASSERT_NE(r, nullptr);
        for (int ch = 0; ch < 3; ++ch) {
            // The unary plus turns each captureless lambda into a plain function pointer. Two
            // lambdas have different types, and the braced list needs a single one.
            for (auto reflectance : {+rising, +falling}) {
                double plain = 0, plain_r = 0, table = 0, table_r = 0;
                for (int k = 0; k < 421; ++k) {
                    plain += s[k] * Channel(cmf, ch)[k];
                    plain_r += s[k] * Channel(cmf, ch)[k] * reflectance(360 + k);
                }
                for (int b = 0; b < 43; ++b) {
                    table += Channel(*r, ch)[b];
                    table_r += Channel(*r, ch)[b] * reflectance(360 + 10 * b);
                }
                // The tolerance leaves room for rounded entries but not for a misplaced column.
                // Near 570 nm the rising curve changes by about 0.0019 per nm, so a table shifted
                // by one 10 nm step would move the mean by roughly 0.019.
                EXPECT_NEAR(table_r / table, plain_r / plain, 5e-5)
                    << "observer " << observer << ", channel " << ch;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ComputedTable, ::testing::ValuesIn(kComputed),
                         [](const ::testing::TestParamInfo<ComputedCase>& i) {
                             return std::string(i.param.name);
                         });

// ---- Spectra --------------------------------------------------------------------------

struct SpectrumCase {
    const char* name;
    int illuminant;
    double at380, at400, at560, at780;  // at400: 0 where the catalogue gives none
    // Zero, used for the spectra whose telling values are plain table entries, asks for exact
    // equality.
    double tolerance;                   // in units of the seventh significant digit
};

void PrintTo(const SpectrumCase& c, std::ostream* os) { *os << c.name; }

class Spectrum : public ::testing::TestWithParam<SpectrumCase> {};

TEST_P(Spectrum, HasTheTellingValuesAtSevenSignificantDigits) {
    const SpectrumCase& c = GetParam();
    const BuiltInIlluminantRecord* r = FindSpectrum(c.illuminant);
    ASSERT_NE(r, nullptr);
    // The slight enlargement keeps a difference of exactly the allowed number of units from
    // failing through binary rounding. With a tolerance of 0 the product stays 0, so exact cases
    // remain exact.
    const double u = c.tolerance * (1 + 1e-6);
    // The unit follows the size of the expected value: for 24.48134 the seventh digit is worth
    // 0.00001, so a tolerance of 3 allows 0.00003.
    EXPECT_NEAR(r->values[0], c.at380, u * SeventhDigit(c.at380));
    if (c.at400 != 0) {
        EXPECT_NEAR(r->values[20], c.at400, u * SeventhDigit(c.at400));
    }
    // Compared exactly even where the other points have a tolerance. Note that illuminant A is
    // expected to hold 99.99999 here and not 100.
    EXPECT_EQ(r->values[180], c.at560);
    EXPECT_NEAR(r->values[400], c.at780, u * SeventhDigit(c.at780));
    for (int i = 0; i <= 400; ++i) EXPECT_TRUE(HasSevenDigits(r->values[i])) << 380 + i << " nm";
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, Spectrum,
    ::testing::Values(SpectrumCase{"A", 1, 9.795101, 0, 99.99999, 241.6753, 1},
                      SpectrumCase{"B", 17, 22.4, 0, 102.8, 87.0, 0},
                      SpectrumCase{"C", 2, 33.0, 0, 105.3, 59.1, 0},
                      // The catalogue's daylight values lie up to 3 units from
                      // what its coefficients give with the published
                      // components (D50 at 400 nm: 49.30196; at 780 nm D50,
                      // D55, D65, D75 by 3, 2, 2, 3 units).
                      SpectrumCase{"D50", 3, 24.48134, 49.30194, 100.0, 78.27434, 3},
                      SpectrumCase{"D55", 12, 32.57767, 60.94254, 100.0, 71.81865, 3},
                      SpectrumCase{"D65", 4, 49.98248, 82.76476, 100.0, 63.37753, 3},
                      SpectrumCase{"D75", 13, 66.71615, 101.9448, 100.0, 58.31963, 3},
                      SpectrumCase{"D95", 19, 95.00864, 132.5368, 100.0, 52.88671, 3},
                      SpectrumCase{"E", 18, 1.0, 1.0, 1.0, 1.0, 0},
                      SpectrumCase{"F2", 5, 1.18, 0, 16.16, 0.27, 0},
                      SpectrumCase{"F6", 6, 1.05, 0, 17.22, 0.21, 0},
                      SpectrumCase{"F7", 7, 2.56, 0, 12.58, 0.81, 0},
                      SpectrumCase{"F8", 8, 1.21, 0, 11.76, 1.32, 0},
                      SpectrumCase{"F10", 9, 1.11, 0, 3.38, 0.09, 0},
                      SpectrumCase{"F11", 10, 0.91, 0, 2.83, 0.09, 0},
                      SpectrumCase{"F12", 11, 0.96, 0, 3.08, 0.05, 0}),
    [](const ::testing::TestParamInfo<SpectrumCase>& i) { return std::string(i.param.name); });

// The telling values sample only a few wavelengths; this covers every nanometre, so a ripple
// between those points would be noticed.
TEST(Spectrum, EqualEnergyIsOneEverywhere) {
    const BuiltInIlluminantRecord* r = FindSpectrum(18);
    ASSERT_NE(r, nullptr);
    for (int i = 0; i <= 400; ++i) EXPECT_EQ(r->values[i], 1.0) << 380 + i << " nm";
}

// v is the seven-digit rounding of a + j (b - a) / n.
void ExpectOnLine(double v, double a, double b, int j, int n, int nm) {
    // With a = 10, b = 11, j = 1 and n = 5 the line is at 10.2. Its seventh digit is worth
    // 0.00001, so v may be off by half of that, 0.000005, which is what correct rounding can
    // cause.
    const double line = a + j * (b - a) / n;
    EXPECT_NEAR(v, line, 0.5 * SeventhDigit(line) * (1 + 1e-6)) << nm << " nm";
}

// Spectra from CIE 5 nm tables: the published values at every 5 nm point,
// straight lines in between.
TEST(Spectrum, FromFiveNanometreTablesKeepThePublishedValues) {
    const std::pair<int, const char*> tables[] = {{17, "B"},  {2, "C"},    {5, "F2"},
                                                  {6, "F6"},  {7, "F7"},   {8, "F8"},
                                                  {9, "F10"}, {10, "F11"}, {11, "F12"}};
    for (const auto& [id, column] : tables) {
        SCOPED_TRACE(column);
        const BuiltInIlluminantRecord* r = FindSpectrum(id);
        ASSERT_NE(r, nullptr);
        const std::map<int, std::string> published =
            ReadPublishedCsv("cie/illuminants_5nm.csv").Published(column);
        ASSERT_EQ(published.size(), 81u);
        for (int i = 0; i <= 400; ++i) {
            // The 5 nm point at or below the current wavelength. For i = 7 this is 385, and the
            // value is expected two fifths of the way from 385 to 390 nm.
            const int k = 380 + i - i % 5;
            // Published points must match exactly, not just within rounding. The branch also
            // protects the end of the range: at i = 400 the other one would ask for 785 nm, which
            // the 81 cells from 380 to 780 do not contain, and at() would throw.
            if (i % 5 == 0) {
                EXPECT_EQ(r->values[i], Number(published.at(k))) << 380 + i << " nm";
            } else {
                ExpectOnLine(r->values[i], Number(published.at(k)), Number(published.at(k + 5)),
                             i % 5, 5, 380 + i);
            }
        }
    }
}

// Daylight spectra: S0 + M1 S1 + M2 S2 of the published components at every
// 10 nm point, straight lines in between, 100 at 560 nm.
TEST(Spectrum, DaylightFollowsThePublishedComponents) {
    struct Daylight {
        int illuminant;
        double m1, m2;
    };
    const Daylight daylights[] = {{3, -1.039146, 0.362823},
                                  {12, -0.785146, -0.198072},
                                  {4, -0.294784, -0.689448},
                                  {13, 0.145361, -0.760086},
                                  {19, 0.857606, -0.469735}};
    const tristim::host::PublishedCsv components =
        ReadPublishedCsv("cie/daylight_components_10nm.csv");
    const std::map<int, std::string> s0 = components.Published("S0");
    const std::map<int, std::string> s1 = components.Published("S1");
    const std::map<int, std::string> s2 = components.Published("S2");
    ASSERT_EQ(s0.size(), 54u);
    for (const Daylight& d : daylights) {
        SCOPED_TRACE(d.illuminant);
        const BuiltInIlluminantRecord* r = FindSpectrum(d.illuminant);
        ASSERT_NE(r, nullptr);
        // Evaluates the mix at a 10 nm point in full precision, without rounding or rescaling.
        // None is needed to reach 100 at 560 nm, where the CIE components are 100, 0 and 0.
        auto at = [&](int nm) {
            return Number(s0.at(nm)) + d.m1 * Number(s1.at(nm)) + d.m2 * Number(s2.at(nm));
        };
        for (int i = 0; i <= 400; ++i) {
            const int k = 380 + i - i % 10;
            // At i = 400 the lower point is already 780 nm, so the upper one is clamped to it. The
            // fraction i % 10 is 0 there, so the upper value has no effect on the result.
            ExpectOnLine(r->values[i], at(k), at(std::min(k + 10, 780)), i % 10, 10, 380 + i);
        }
        EXPECT_EQ(r->values[180], 100.0);
    }
}

// ---- Colour-matching functions -----------------------------------------------------------

TEST(BuiltInCmf, OneNanometreRecordsAreThePublishedTables) {
    const char* files[2] = {"cie/cmf_1931_2deg_1nm.csv", "cie/cmf_1964_10deg_1nm.csv"};
    const char* names[3] = {"x", "y", "z"};
    for (int o = 0; o < 2; ++o) {
        // Doubling the observer index gives positions 0 and 2, the two 1 nm records.
        const BuiltInCmfRecord& r = *BuiltInCmfTables[2 * o];
        for (int ch = 0; ch < 3; ++ch) {
            SCOPED_TRACE(std::string(files[o]) + " " + names[ch]);
            const std::map<int, std::string> published =
                ReadPublishedCsv(files[o]).Published(names[ch]);
            ASSERT_EQ(published.size(), 421u);
            for (int k = 0; k < 421; ++k)
                EXPECT_EQ(Channel(r, ch)[k], Number(published.at(360 + k))) << 360 + k << " nm";
        }
    }
}

// The two 5 nm records have different sources: observer 1 is checked against its own published 5
// nm file, observer 2 against every fifth value of the 1 nm record. That record starts at 360 nm,
// so 380 nm is its slot 20, and i = 35 reads slot 195, which is 555 nm.
TEST(BuiltInCmf, FiveNanometreRecordsAreAHundredTimesTheirSource) {
    const char* names[3] = {"x", "y", "z"};
    const BuiltInCmfRecord& o1 = *BuiltInCmfTables[1];
    const BuiltInCmfRecord& o2 = *BuiltInCmfTables[3];
    const BuiltInCmfRecord& o2_1nm = *BuiltInCmfTables[2];
    for (int ch = 0; ch < 3; ++ch) {
        const std::map<int, std::string> published =
            ReadPublishedCsv("cie/cmf_1931_2deg_5nm.csv").Published(names[ch]);
        ASSERT_EQ(published.size(), 81u);
        for (int i = 0; i < 81; ++i) {
            // EXPECT_DOUBLE_EQ accepts a few last-place units, since multiplying by 100 can round
            // differently from a value that was written already scaled.
            EXPECT_DOUBLE_EQ(Channel(o1, ch)[i], 100 * Number(published.at(380 + 5 * i)))
                << names[ch] << " " << 380 + 5 * i;
            EXPECT_DOUBLE_EQ(Channel(o2, ch)[i], 100 * Channel(o2_1nm, ch)[20 + 5 * i])
                << names[ch] << " " << 380 + 5 * i;
        }
    }
}

TEST(BuiltInCmf, SumsAndZeroTails) {
    const double sums[2][3] = {{106.865, 106.857, 106.892}, {116.648, 116.662, 116.674}};
    const int z_zero_from[2] = {650, 560};
    for (int o = 0; o < 2; ++o) {
        SCOPED_TRACE("observer " + std::to_string(o + 1));
        const BuiltInCmfRecord& r = *BuiltInCmfTables[2 * o];
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(Sum(Channel(r, ch), 421), sums[o][ch], 0.0005);
        // Together with the loop after it this fixes the exact edge of the tail: z is still
        // positive at 649 nm for observer 1 and at 559 nm for observer 2, and zero from the next
        // nanometre on.
        EXPECT_GT(r.z[z_zero_from[o] - 1 - 360], 0.0);
        for (int nm = z_zero_from[o]; nm <= 780; ++nm) EXPECT_EQ(r.z[nm - 360], 0.0) << nm << " nm";
    }
}

// Telling values as the catalogue prints them; each is compared at the
// precision it is printed with.
struct TellingCmf {
    int position, nm;
    // Kept as text because the number of decimals written sets the tolerance. "0" demands an exact
    // zero, and adding or dropping a trailing zero changes how strict the row is.
    const char* x;
    const char* y;
    const char* z;
};

TEST(BuiltInCmf, MatchTheTellingValues) {
    const TellingCmf rows[] = {
        {0, 360, "0.0001299", "0.000003917", "0.0006061"},
        {0, 380, "0.001368", "0.000039", "0.006450001"},
        {0, 555, "0.5120501", "1.0", "0.005749999"},
        {0, 780, "0.0000415099", "0.00001499", "0"},
        {1, 380, "0.1368", "0.0039", "0.645"},
        {1, 555, "51.205", "100.0", "0.575"},
        {1, 780, "0.0042", "0.0015", "0"},
        {2, 360, "0.0000001222", "0.0000000134", "0.00000053503"},
        {2, 380, "0.000159952", "0.000017364", "0.000704776"},
        {2, 555, "0.616053", "0.99911", "0.001091"},
        {2, 780, "0.0000334117", "0.000013249", "0"},
        {3, 380, "0.0159952", "0.0017364", "0.0704776"},
        {3, 555, "61.6053", "99.911", "0.1091"},
        {3, 780, "0.00334117", "0.0013249", "0"},
    };
    for (const TellingCmf& t : rows) {
        const BuiltInCmfRecord& r = *BuiltInCmfTables[t.position];
        // Uses the record's own start and step, so one formula fits both grids: 555 nm is slot
        // (555 - 360) / 1 = 195 at 1 nm and (555 - 380) / 5 = 35 at 5 nm.
        const int i = (t.nm - r.first_wavelength) / r.step;
        SCOPED_TRACE("position " + std::to_string(t.position + 1) + " at " + std::to_string(t.nm) +
                     " nm");
        const char* shown[3] = {t.x, t.y, t.z};
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(Channel(r, ch)[i], Number(shown[ch]), HalfLastDecimal(shown[ch]))
                << shown[ch];
    }
    // The rows above write these peaks as "100.0" and "1.0", which allows a deviation of 0.05, so
    // both are pinned exactly here.
    EXPECT_EQ(BuiltInCmfTables[1]->y[35], 100.0);  // 555 nm on the 5 nm record
    EXPECT_EQ(BuiltInCmfTables[0]->y[195], 1.0);   // and on the 1 nm record
}

}  // namespace
