// The readers' and the program's number text: "%.17g" written word-wide
// against the C library's printf, on the values results take, the edges of
// the decimal exponents where the digit count turns, and values printf
// writes itself; rows of plain numbers, read by the row reader, against
// ParseNumber cell by cell.
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "number_text.h"
#include "spectra.h"

#if defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tristim::cli {
namespace {

std::string G17(double v) {
    char buf[kFormatG17Room];
    return std::string(buf, static_cast<size_t>(FormatG17(v, buf)));
}

std::string Printf(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// A small deterministic generator (SplitMix64): the same values every run.
uint64_t Next(uint64_t* state) {
    uint64_t z = (*state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

TEST(FormatG17, WritesWhatPrintfWritesAtTheEdges) {
    const double cases[] = {0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 95.047, 100.0, 108.883, 1e-4, 1e-5, 9.9999999999999991e-5,
                            0.31272661468101204, 1e15, 1e16, 1e17, 123456789012345.67, 9007199254740992.0,
                            4.9406564584124654e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
                            INFINITY, -INFINITY, NAN};
    for (const double v : cases) EXPECT_EQ(G17(v), Printf(v)) << Printf(v);
    // Both sides of every power of ten the fast path meets (the digit count
    // and the place of the point turn there) and of every power of two (the
    // binary exponent decides which arithmetic serves).
    for (int k = -6; k <= 18 + 70; ++k) {
        double v = k <= 18 ? std::pow(10.0, k) : std::ldexp(1.0, k - 18 - 16);
        for (int step = 0; step < 4; ++step) v = std::nextafter(v, 0.0);
        for (int step = 0; step < 8; ++step, v = std::nextafter(v, INFINITY)) {
            EXPECT_EQ(G17(v), Printf(v)) << Printf(v);
            EXPECT_EQ(G17(-v), Printf(-v)) << Printf(-v);
        }
    }
}

TEST(FormatG17, WritesWhatPrintfWritesForManyValues) {
    uint64_t state = 2026;
    int differ = 0;
    for (int i = 0; i < 300000 && differ < 10; ++i) {
        const uint64_t r = Next(&state);
        double any = 0;  // any bit pattern
        std::memcpy(&any, &r, sizeof any);
        // Results' range: 10^-5 to 10^17, both signs; and 4-decimal values.
        const double scaled = std::ldexp(static_cast<double>(r >> 11), -53) * std::pow(10.0, static_cast<int>(r % 23) - 5);
        const double decimals = static_cast<double>(r % 100000000) / 10000 * ((r >> 40) % 2 ? 1 : -1);
        const double row[] = {any, scaled, decimals, -scaled};
        std::string expected;
        for (const double v : row) {
            expected += ";" + Printf(v);
            if (G17(v) == Printf(v)) continue;
            ADD_FAILURE() << G17(v) << " but printf writes " << Printf(v);
            ++differ;
        }
        char cells[4 * 25 + kFormatG17Room];
        const std::string written(cells, FormatG17Cells(row, 4, ';', cells));
        if (written != expected) {
            ADD_FAILURE() << written << " but printf writes " << expected;
            ++differ;
        }
    }
}

// The text and its NUL at the very end of a readable page, an unreadable one
// after it (where the system has mmap): a read past the NUL faults, also
// where a sanitizer would not see a word that starts inside the text.
class TextAtPageEnd {
  public:
    explicit TextAtPageEnd(const std::string& text) {
#if defined(__unix__)
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        size_ = (text.size() + 1 + page - 1) / page * page + page;
        void* map = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map != MAP_FAILED) {
            map_ = static_cast<char*>(map);
            mprotect(map_ + size_ - page, page, PROT_NONE);
            text_ = map_ + size_ - page - text.size() - 1;
        }
#endif
        if (text_ == nullptr) {
            heap_ = std::make_unique<char[]>(text.size() + 1);
            text_ = heap_.get();
        }
        std::memcpy(text_, text.c_str(), text.size() + 1);
        view_ = std::string_view(text_, text.size());
    }
    ~TextAtPageEnd() {
#if defined(__unix__)
        if (map_ != nullptr) munmap(map_, size_);
#endif
    }
    TextAtPageEnd(const TextAtPageEnd&) = delete;
    TextAtPageEnd& operator=(const TextAtPageEnd&) = delete;
    std::string_view view() const { return view_; }

  private:
    char* map_ = nullptr;
    size_t size_ = 0;
    std::unique_ptr<char[]> heap_;
    char* text_ = nullptr;
    std::string_view view_;
};

// Cells whose shapes follow one another in every way that matters to the
// word-wide reader: the same shape again, one digit more or less, other
// integer digits, the longest shape a word holds and one beyond it, cells no
// shape covers, a row's last cell, a cell at the very end of the text.
const char* const kCells[] = {"0.1234", "0.5678", "0.12345", "0.123", "1.1234", "12.25", "12.26",   "1234.56",
                              "9999.99", "12345.6", "1.000001", "0.00001", "10",   "7",     ".5",      "5.",
                              "0.1e2",  "00.10",  "3.5",     "4.5",   "0.9999", "123456", "0.0",    "99.999",
                              // exponents of one and two digits, and at and past 10^22
                              "6.7613e-01", "6.7613E-01", "-4.5e+00", "+7e7", "1.5e22", "1.5e23", "12.5e-21",
                              "3e-22", "0.25e0", "9.87654321e-05"};

TEST(ReadSpectra, ReadsPlainCellsOfEveryShapeAsParseNumberDoes) {
    constexpr size_t kRows = 5, kColumns = 7, kCount = sizeof kCells / sizeof kCells[0];
    const char* const kLastRow[kColumns] = {"0.5", "0.25", "12.5", "0.75", "3", "7", "10"};
    for (const char separator : {',', '\t'}) {
        for (const bool sample_rows : {false, true}) {
            // A wavelength per row (nm, then a column a sample), or a sample
            // per row (a name, then a column a wavelength); no final newline.
            std::string text = sample_rows ? "name" : "nm";
            for (size_t c = 0; c < kColumns; ++c)
                text += separator + (sample_rows ? std::to_string(400 + 10 * c) : "s" + std::to_string(c));
            std::vector<double> expected;
            for (size_t r = 0; r < kRows; ++r) {
                text += "\n" + (sample_rows ? "r" + std::to_string(r) : std::to_string(400 + 10 * r));
                for (size_t c = 0; c < kColumns; ++c) {
                    // The last row is plain and ends in short cells: a word
                    // read at the one before the last would pass the end.
                    const char* cell = r + 1 == kRows ? kLastRow[c] : kCells[(r * kColumns + c * 3) % kCount];
                    text += separator + std::string(cell);
                    double v = 0;
                    ASSERT_EQ(ParseNumber(cell, &v), NumberRead::kOk) << cell;
                    expected.push_back(v);
                }
            }
            const TextAtPageEnd bytes(text);
            ReadOptions options;
            options.reflectance = false;
            Spectra spectra;
            std::string error;
            ASSERT_TRUE(ReadSpectra(bytes.view(), options, &spectra, &error)) << error;
            ASSERT_EQ(spectra.values.size(), expected.size());
            for (size_t r = 0; r < kRows; ++r)
                for (size_t c = 0; c < kColumns; ++c) {
                    const double v = sample_rows ? spectra.At(r, c) : spectra.At(c, r);
                    EXPECT_EQ(std::memcmp(&v, &expected[r * kColumns + c], sizeof v), 0)
                        << "row " << r << ", column " << c << ": " << v;
                }
            // A cell that looks like its neighbours but for a byte or two is
            // no number, also where its stray byte would pass for a separator
            // and keep the count of cells ("2e5x0.5,").
            for (const char* cell : {"0.12a4", "1e", "2.5e+", "2.5e-x", "2e5x0.5", "1e5e1", "1.5e+-3", "3e1.5"}) {
                const bool two = std::strchr(cell, 'x') != nullptr && std::strlen(cell) > 6;
                const std::string bad = (sample_rows ? "name,400,410,420\nr,0.1234," : "nm,a,b,c\n400,0.1234,") +
                                        std::string(cell) + (two ? "\n" : ",0.1234\n");
                EXPECT_FALSE(ReadSpectra(bad, options, &spectra, &error)) << cell;
                EXPECT_NE(error.find(cell), std::string::npos) << error;
            }
        }
    }
}

// ---- Cells read against strtod and the reader before this one -----------------

// Cells of every shape the files hold, signs, exponents, the largest and
// smallest finite values, subnormals, 20 digits and malformed cells. Each
// with the verdict and the bits of the reader it replaces (a word-at-a-time
// reader of cells of one shape, then a digit loop, then ParseNumber), taken
// by running that reader on this table.
struct CellCase {
    const char* text;
    NumberRead verdict;
    uint64_t bits;  // of the value, where a value is read
};

const CellCase kCellCases[] = {
    {"0.1234", NumberRead::kOk, 0x3fbf972474538ef3ULL},
    {"0.123456", NumberRead::kOk, 0x3fbf9acffa7eb6bfULL},
    {"0.12345678", NumberRead::kOk, 0x3fbf9add1091c895ULL},
    {"45.67", NumberRead::kOk, 0x4046d5c28f5c28f6ULL},
    {"0.12345678901234568", NumberRead::kOk, 0x3fbf9add3746f65fULL},
    {"95.047000000000011", NumberRead::kOk, 0x4057c3020c49ba5fULL},
    {"1.2345e-01", NumberRead::kOk, 0x3fbf9a6b50b0f27cULL},
    {"8.7654E+01", NumberRead::kOk, 0x4055e9db22d0e560ULL},
    {"+0.5", NumberRead::kOk, 0x3fe0000000000000ULL},
    {"-0.5", NumberRead::kOk, 0xbfe0000000000000ULL},
    {"-0", NumberRead::kOk, 0x8000000000000000ULL},
    {"+0", NumberRead::kOk, 0x0000000000000000ULL},
    {"-0.0", NumberRead::kOk, 0x8000000000000000ULL},
    {".5", NumberRead::kOk, 0x3fe0000000000000ULL},
    {"5.", NumberRead::kOk, 0x4014000000000000ULL},
    {"1e22", NumberRead::kOk, 0x4480f0cf064dd592ULL},
    {"1e23", NumberRead::kOk, 0x44b52d02c7e14af6ULL},
    {"4.35e-22", NumberRead::kOk, 0x3b806f0fd58cb533ULL},
    {"9007199254740992", NumberRead::kOk, 0x4340000000000000ULL},
    {"9007199254740993", NumberRead::kOk, 0x4340000000000000ULL},
    {"123456789012345678901", NumberRead::kOk, 0x441ac53a7e04bcdaULL},
    {"0.12345678901234567890", NumberRead::kOk, 0x3fbf9add3746f65fULL},
    {"00012.5000", NumberRead::kOk, 0x4029000000000000ULL},
    {"1e+5", NumberRead::kOk, 0x40f86a0000000000ULL},
    {"1.7976931348623157e308", NumberRead::kOk, 0x7fefffffffffffffULL},
    {"1.7976931348623158e308", NumberRead::kOk, 0x7fefffffffffffffULL},
    {"1.7976931348623159e308", NumberRead::kOverflow, 0},
    {"-1.7976931348623157e308", NumberRead::kOk, 0xffefffffffffffffULL},
    {"2.2250738585072014e-308", NumberRead::kOk, 0x0010000000000000ULL},
    {"2.2250738585072011e-308", NumberRead::kOk, 0x000fffffffffffffULL},
    {"4.9406564584124654e-324", NumberRead::kOk, 0x0000000000000001ULL},
    {"2.4703282292062328e-324", NumberRead::kOk, 0x0000000000000001ULL},
    {"2.4703282292062327e-324", NumberRead::kUnderflow, 0x0000000000000000ULL},
    {"1e-400", NumberRead::kUnderflow, 0x0000000000000000ULL},
    {"-1e-400", NumberRead::kUnderflow, 0x8000000000000000ULL},
    {"1e400", NumberRead::kOverflow, 0},
    {"-1e400", NumberRead::kOverflow, 0},
    {"0e400", NumberRead::kOk, 0x0000000000000000ULL},
    {"1e6666666666", NumberRead::kOverflow, 0},  // exponents past an int's range
    {"1e-6666666666", NumberRead::kUnderflow, 0x0000000000000000ULL},
    {"0.000001", NumberRead::kOk, 0x3eb0c6f7a0b5ed8dULL},
    {"1e-5", NumberRead::kOk, 0x3ee4f8b588e368f1ULL},
    {"0.30000000000000004", NumberRead::kOk, 0x3fd3333333333334ULL},
    {"", NumberRead::kInvalid, 0},
    {".", NumberRead::kInvalid, 0},
    {"-", NumberRead::kInvalid, 0},
    {"+", NumberRead::kInvalid, 0},
    {"1e", NumberRead::kInvalid, 0},
    {"1e+", NumberRead::kInvalid, 0},
    {"1.2.3", NumberRead::kInvalid, 0},
    {"1,5", NumberRead::kInvalid, 0},
    {"inf", NumberRead::kInvalid, 0},
    {"-inf", NumberRead::kInvalid, 0},
    {"nan", NumberRead::kInvalid, 0},
    {"NaN", NumberRead::kInvalid, 0},
    {"infinity", NumberRead::kInvalid, 0},
    {"0x1p3", NumberRead::kInvalid, 0},
    {"0x10", NumberRead::kInvalid, 0},
    {"1e5x", NumberRead::kInvalid, 0},
    {" 1", NumberRead::kInvalid, 0},
    {"1 ", NumberRead::kInvalid, 0},
    {"++1", NumberRead::kInvalid, 0},
    {"+-1", NumberRead::kInvalid, 0},
    {"1_000", NumberRead::kInvalid, 0},
    {"1d5", NumberRead::kInvalid, 0},
    {"e5", NumberRead::kInvalid, 0},
};

uint64_t Bits(double v) {
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Bit for bit as strtod under the C locale reads the cells the files allow;
// the verdict and value of the reader before; the same value through a whole
// file, whose rows of bare cells take a path of their own.
TEST(ParseNumber, ReadsEveryCellAsStrtodAndAsTheReaderBefore) {
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
    for (const CellCase& c : kCellCases) {
        const std::string text = c.text;
        double v = -1;
        const NumberRead verdict = ParseNumber(text, &v);
        EXPECT_EQ(static_cast<int>(verdict), static_cast<int>(c.verdict)) << "'" << text << "'";
        if (verdict == NumberRead::kOk || verdict == NumberRead::kUnderflow) {
            EXPECT_EQ(Bits(v), c.bits) << "'" << text << "': " << G17(v);
        }

        char* end = nullptr;
        errno = 0;
        const double theirs = std::strtod(text.c_str(), &end);
        const bool whole = !text.empty() && end == text.c_str() + text.size();
        if (verdict == NumberRead::kOk) {
            EXPECT_TRUE(whole) << "'" << text << "'";
            EXPECT_EQ(Bits(v), Bits(theirs)) << "'" << text << "': " << G17(v) << " but strtod reads " << G17(theirs);
        } else if (verdict == NumberRead::kUnderflow) {
            EXPECT_TRUE(whole && theirs == 0 && errno == ERANGE) << "'" << text << "'";
            EXPECT_EQ(Bits(v), Bits(theirs)) << "'" << text << "'";
        } else if (verdict == NumberRead::kOverflow) {
            EXPECT_TRUE(whole && std::isinf(theirs) && errno == ERANGE) << "'" << text << "'";
        } else if (whole) {  // what strtod reads whole and the files do not allow: inf, nan, hex, a leading space
            EXPECT_TRUE(!std::isfinite(theirs) || text.find_first_of("xX") != std::string::npos || text[0] == ' ')
                << "'" << text << "'";
        }

        if (text.empty() || text.find_first_of(" ,") != std::string::npos) continue;  // not one cell
        ReadOptions options;
        options.reflectance = false;
        Spectra spectra;
        std::string error;
        const bool read = ReadSpectra("nm,a\n400," + text + "\n410," + text + "\n", options, &spectra, &error);
        EXPECT_EQ(read, verdict == NumberRead::kOk || verdict == NumberRead::kUnderflow) << "'" << text << "': " << error;
        if (read) {
            EXPECT_EQ(Bits(spectra.At(0, 0)), c.bits) << "'" << text << "'";
        }
        // Before a separator too: the row reader reads such cells apart from a line's last.
        Spectra before;
        const bool read_before =
            ReadSpectra("nm,a,b\n400," + text + ",1\n410," + text + ",1\n", options, &before, &error);
        EXPECT_EQ(read_before, read) << "'" << text << "': " << error;
        if (read_before) {
            EXPECT_EQ(Bits(before.At(0, 0)), c.bits) << "'" << text << "'";
        }
    }
}

}  // namespace
}  // namespace tristim::cli
