// The tristim program on the text of its inputs: line ends (LF, CRLF, CR
// alone and a mix of them) and encodings (UTF-8, UTF-16 with a byte-order
// mark, converted here by the C library's iconv) give the same results byte
// for byte; UTF-16 without a byte-order mark and UTF-32 are refused as such;
// CGATS keywords and spectral fields, and wavelengths, that cannot be right
// are refused with their name.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "run_program.h"

namespace tristim::testing {
namespace {

Output Xyz(const std::string& text, const std::string& name, const std::string& format = "--csv") {
    return RunProgram(TRISTIM_CLI,
                      {"xyz", WriteFixture(name, text), "--observer", "1931", "--illuminant", "D65", format});
}

double Value(int sample, int nm) { return 0.05 + 0.001 * ((sample * 37 + nm) % 800); }

// Three samples, 380 to 780 nm every 10 nm, with names beyond ASCII (one
// beyond the Basic Multilingual Plane, a surrogate pair in UTF-16).
const char* const kNames[] = {"Grün", "Probe ✓", "\xF0\x9D\x9B\x8C-1"};

std::string WavelengthRowsCsv() {
    std::string t = "nm";
    for (const char* n : kNames) t += std::string(",") + n;
    t += "\n";
    for (int nm = 380; nm <= 780; nm += 10) {
        t += std::to_string(nm);
        for (int s = 0; s < 3; ++s) t += "," + std::to_string(Value(s, nm));
        t += "\n";
    }
    return t;
}

// A spreadsheet's "Unicode text": a sample per row, tab-separated.
std::string SampleRowsTsv() {
    std::string t = "name";
    for (int nm = 380; nm <= 780; nm += 10) t += "\t" + std::to_string(nm);
    t += "\n";
    for (int s = 0; s < 3; ++s) {
        t += kNames[s];
        for (int nm = 380; nm <= 780; nm += 10) t += "\t" + std::to_string(Value(s, nm));
        t += "\n";
    }
    return t;
}

std::string Cgats() {
    std::string t = "CGATS.17\nORIGINATOR \"tests\"\nNUMBER_OF_FIELDS 43\nBEGIN_DATA_FORMAT\nSAMPLE_ID SAMPLE_NAME";
    for (int nm = 380; nm <= 780; nm += 10) t += " SPEC_" + std::to_string(nm);
    t += "\nEND_DATA_FORMAT\nNUMBER_OF_SETS 3\nBEGIN_DATA\n";
    for (int s = 0; s < 3; ++s) {
        t += std::to_string(s + 1) + " \"" + kNames[s] + "\"";
        for (int nm = 380; nm <= 780; nm += 10) t += " " + std::to_string(Value(s, nm));
        t += "\n";
    }
    return t + "END_DATA\n";
}

struct Base {
    const char* name;
    std::string (*text)();
    std::vector<std::string> formats;  // CGATS output walks a CGATS input again
};
const Base kBases[] = {{"rows.csv", WavelengthRowsCsv, {"--csv"}},
                       {"samples.tsv", SampleRowsTsv, {"--csv"}},
                       {"sets.cgats", Cgats, {"--csv", "--cgats"}}};

// Every LF of text made the line end given by ends(line number).
std::string WithLineEnds(const std::string& text, const char* (*ends)(int)) {
    std::string out;
    int line = 0;
    for (const char c : text) out += c == '\n' ? ends(line++) : std::string(1, c);
    return out;
}

TEST(LineEnds, CrAloneAndMixedReadAsLf) {
    struct Ends {
        const char* name;
        const char* (*end)(int);
    };
    const Ends kEnds[] = {{"crlf", [](int) { return "\r\n"; }},
                          {"cr", [](int) { return "\r"; }},
                          {"mixed", [](int line) { return line % 3 == 0 ? "\r" : line % 3 == 1 ? "\r\n" : "\n"; }}};
    for (const Base& base : kBases)
        for (const std::string& format : base.formats) {
            const Output lf = Xyz(base.text(), base.name, format);
            ASSERT_EQ(lf.code, 0) << base.name << ": " << lf.err;
            for (const Ends& e : kEnds) {
                SCOPED_TRACE(std::string(base.name) + " " + e.name + " " + format);
                const Output run = Xyz(WithLineEnds(base.text(), e.end), std::string(e.name) + base.name, format);
                EXPECT_EQ(run.code, 0) << run.err;
                EXPECT_EQ(run.out, lf.out);
            }
        }
}

// text converted by iconv to the given encoding.
std::string Encoded(const std::string& text, const char* to) {
    iconv_t cd = iconv_open(to, "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << to;
    std::string out(4 * text.size() + 8, '\0');
    char* in = const_cast<char*>(text.data());
    size_t in_left = text.size(), out_left = out.size();
    char* o = out.data();
    EXPECT_NE(iconv(cd, &in, &in_left, &o, &out_left), static_cast<size_t>(-1)) << to;
    iconv_close(cd);
    out.resize(out.size() - out_left);
    return out;
}

TEST(Utf16, WithByteOrderMarkReadsAsUtf8) {
    for (const Base& base : kBases)
        for (const std::string& format : base.formats) {
            const Output utf8 = Xyz(base.text(), base.name, format);
            ASSERT_EQ(utf8.code, 0) << base.name << ": " << utf8.err;
            ASSERT_NE(utf8.out.find("Grün"), std::string::npos);
            for (const char* encoding : {"UTF-16LE", "UTF-16BE"}) {
                SCOPED_TRACE(std::string(base.name) + " " + encoding + " " + format);
                const std::string mark = encoding[6] == 'L' ? "\xFF\xFE" : "\xFE\xFF";
                const Output run = Xyz(mark + Encoded(base.text(), encoding), encoding + std::string(base.name), format);
                EXPECT_EQ(run.code, 0) << run.err;
                EXPECT_EQ(run.out, utf8.out);
                // Windows' line ends too, as such an export has them.
                const std::string crlf = WithLineEnds(base.text(), [](int) { return "\r\n"; });
                const Output windows = Xyz(mark + Encoded(crlf, encoding), encoding + std::string("crlf") + base.name, format);
                EXPECT_EQ(windows.code, 0) << windows.err;
                EXPECT_EQ(windows.out, utf8.out);
            }
        }
}

TEST(Utf16, WithoutByteOrderMarkAndUtf32Refused) {
    struct Case {
        const char* encoding;
        std::string mark;  // written before the text
        const char* words[2];
    };
    const Case kCases[] = {
        {"UTF-16LE", "", {"UTF-16 (little-endian) without a byte-order mark", "every second byte is NUL"}},
        {"UTF-16BE", "", {"UTF-16 (big-endian) without a byte-order mark", "every second byte is NUL"}},
        {"UTF-32LE", "", {"UTF-32", "three bytes of every four are NUL"}},
        {"UTF-32BE", "", {"UTF-32", "three bytes of every four are NUL"}},
        {"UTF-32LE", std::string("\xFF\xFE\0\0", 4), {"UTF-32", "byte-order mark: FF FE 00 00"}},
        {"UTF-32BE", std::string("\0\0\xFE\xFF", 4), {"UTF-32", "byte-order mark: 00 00 FE FF"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.encoding) + (c.mark.empty() ? "" : " with its mark"));
        const Output run = Xyz(c.mark + Encoded(WavelengthRowsCsv(), c.encoding), "encoded.csv");
        EXPECT_EQ(run.code, 2);
        for (const char* word : c.words) EXPECT_NE(run.err.find(word), std::string::npos) << run.err;
    }
    // UTF-16 cut in the middle of a character.
    const std::string cut = "\xFF\xFE" + Encoded(WavelengthRowsCsv(), "UTF-16LE") + "7";
    const Output run = Xyz(cut, "cut.csv");
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("UTF-16 (byte-order mark FF FE) but does not decode"), std::string::npos) << run.err;
}

// A CGATS file of one set at 400, 410 and 420 nm, with the given keywords
// and spectral fields.
std::string OneSet(const std::string& keywords, const std::string& fields) {
    return "CGATS.17\n" + keywords + "NUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID " + fields +
           "\nEND_DATA_FORMAT\nBEGIN_DATA\n1 0.5 0.25 0.3\nEND_DATA\n";
}

TEST(CgatsRefusals, NameTheKeywordOrField) {
    const std::string sets = "NUMBER_OF_SETS 1\n", fields = "SPEC_400 SPEC_410 SPEC_420";
    struct Case {
        const char* what;
        std::string text;
        int status;
        const char* word;  // in the message
    };
    const Case kCases[] = {
        {"plain", OneSet(sets, fields), 0, ""},
        {"no NUMBER_OF_SETS", OneSet("", fields), 2, "no NUMBER_OF_SETS keyword"},
        {"NUMBER_OF_SETS 0", OneSet("NUMBER_OF_SETS 0\n", fields), 2, "NUMBER_OF_SETS is 0"},
        {"unit in the field", OneSet(sets, "SPEC_400nm SPEC_410 SPEC_420"), 2, "field SPEC_400nm: '400nm'"},
        {"negative field", OneSet(sets, "SPEC_-10 SPEC_410 SPEC_420"), 2, "field SPEC_-10: '-10'"},
        {"huge field", OneSet(sets, "SPEC_400 SPEC_410 SPEC_1e308"), 2, "field SPEC_1e308: '1e308'"},
        {"nm field of 0", OneSet(sets, "nm0 nm410 nm420"), 2, "field nm0: '0'"},
        {"percent", OneSet(sets + "SPECTRAL_NORM 100\n", fields), 0, ""},
        {"norm 0.001", OneSet(sets + "SPECTRAL_NORM 0.001\n", fields), 0, ""},
        {"tiny norm", OneSet(sets + "SPECTRAL_NORM 1e-300\n", fields), 2, "SPECTRAL_NORM is 1e-300"},
        {"denormal norm", OneSet(sets + "SPECTRAL_NORM 1e-310\n", fields), 2, "SPECTRAL_NORM is 1e-310"},
        {"huge norm", OneSet(sets + "SPECTRAL_NORM 1e7\n", fields), 2, "SPECTRAL_NORM is 1e7"},
        {"norm 0", OneSet(sets + "SPECTRAL_NORM 0\n", fields), 2, "SPECTRAL_NORM is 0"},
        {"norm beyond doubles", OneSet(sets + "SPECTRAL_NORM 1e400\n", fields), 2, "SPECTRAL_NORM is 1e400"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const Output run = Xyz(c.text, "case.cgats");
        EXPECT_EQ(run.code, c.status) << run.err;
        EXPECT_NE(run.err.find(c.word), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("inf"), std::string::npos) << run.out;
    }
}

TEST(WavelengthRows, OutOfRangeNamedAsTheWavelength) {
    for (const char* nm : {"1e308", "-10", "0", "100000"}) {
        SCOPED_TRACE(nm);
        const Output run = Xyz("nm,a\n380,0.5\n390,0.5\n" + std::string(nm) + ",0.5\n", "wavelength.csv");
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.err.find(":4: column 1: wavelength '" + std::string(nm) + "' is out of range"), std::string::npos)
            << run.err;
    }
}

}  // namespace
}  // namespace tristim::testing
