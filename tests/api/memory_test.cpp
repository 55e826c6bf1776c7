// What the library holds follows what is stored: cycles of storing and
// removing, and ever longer replacements, end within a small margin of where
// the first one left the process's resident memory (read from
// /proc/self/status, so the figure is the system's, not the library's own).
// And a store with many sets answers as one with few.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "include/tristim.h"
#include "tests/support/fresh_library.h"
#include "tests/support/host.h"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed memory aside (its quarantine) to catch late
// uses; here freed memory must go back to use, as it does without it.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() { return "quarantine_size_mb=0"; }
#endif

namespace {

using namespace tristim;

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    ADD_FAILURE() << "no VmRSS in /proc/self/status";
    return 0;
}

// Resident memory now against first, within the margin; the growth is
// recorded in the test's XML output.
void ExpectGrowthWithinMargin(long first) {
    const long grown = ResidentKiB() - first;
    ::testing::Test::RecordProperty("resident_growth_kib", std::to_string(grown));
    EXPECT_LE(grown, 16 * 1024);
}

TEST(Memory, StoringAndClearingAUserIlluminantKeepsResidentMemoryFlat) {
    host::StartFreshLibrary();
    host::Spectrum ramp = host::MakeSpectrum(380, 780, 1, [](int nm) { return nm / 100.0; });
    const IlluminantRecord record = ramp.record();
    ASSERT_EQ(SetIlluminant(40, &record), 1);
    ASSERT_EQ(ClearUserIlluminant(40), 1);
    const long first = ResidentKiB();
    for (int i = 0; i < 100000; ++i) {
        SetIlluminant(40, &record);
        ClearUserIlluminant(40);
    }
    ExpectGrowthWithinMargin(first);
    // The sets derived for 40 stay, as they always have.
    XyzArrays out{};
    GetWeightValue(1, 40, &out);
    EXPECT_NE(out.y, nullptr);
}

// Counts 422, 423, ... 8,000 under one key: each needs one value more than
// the last. Whether the host was handed the arrays each time (they must then
// stay valid with their values) or never, memory grows with the longest
// count, not with the sum of all of them.
class LongerStores : public ::testing::TestWithParam<bool> {};

TEST_P(LongerStores, CostMemoryInProportionToTheLongest) {
    const bool hand_out = GetParam();
    host::StartFreshLibrary();
    std::vector<double> values(8000);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i);
    const XyzArrays arrays{values.data(), values.data(), values.data()};
    const XyzTriple white{1, 2, 3};
    SetWavelengthPitch(7);
    ASSERT_EQ(SetWeightValue(1, 4, 7, &white, 422, &arrays), 1);
    const long first = ResidentKiB();
    std::vector<XyzArrays> handed;
    for (int count = 423; count <= 8000; ++count) {
        ASSERT_EQ(SetWeightValue(1, 4, 7, &white, count, &arrays), 1);
        if (hand_out && count % 100 == 0) {
            XyzArrays out{};
            GetWeightValue(1, 4, &out);
            ASSERT_NE(out.y, nullptr);
            handed.push_back(out);
        }
    }
    ExpectGrowthWithinMargin(first);
    XyzArrays last{};
    GetWeightValue(1, 4, &last);
    ASSERT_NE(last.z, nullptr);
    EXPECT_EQ(last.z[7999], 7999.0);
    // Arrays handed out before the set moved keep the values they showed.
    for (const XyzArrays& a : handed) EXPECT_EQ(a.y[421], 421.0);
    SetWavelengthPitch(10);
}

INSTANTIATE_TEST_SUITE_P(HandedOut, LongerStores, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Yes" : "No"; });

// What GetCMF hands out for observers 1, 2 and 10 at pitches 1 and 5.
std::vector<std::vector<double>> CmfAnswers() {
    std::vector<std::vector<double>> answers;
    for (int observer : {1, 2, 10}) {
        for (int pitch : {1, 5}) {
            SetWavelengthPitch(pitch);
            XyzArrays out{};
            GetCMF(observer, &out);
            answers.push_back(out.y != nullptr ? std::vector<double>(out.y, out.y + 81) : std::vector<double>{});
        }
    }
    SetWavelengthPitch(10);
    return answers;
}

TEST(Memory, GetCmfWithTenThousandSetsAnswersAsWithTen) {
    host::StartFreshLibrary();
    std::vector<double> ones(421, 0.5);
    const XyzArrays arrays{ones.data(), ones.data(), ones.data()};
    const CmfRecord user{360, 780, 1, 0, &arrays};
    ASSERT_EQ(SetCMF(10, &user), 1);
    // Six stores of steps that no query asks for, then the same to 10,000.
    auto store_steps = [&](int from, int to) {
        for (int step = from; step < to; ++step) {
            const CmfRecord far{360, 780, static_cast<int16_t>(100 + step), 0, &arrays};
            ASSERT_EQ(SetCMF(11 + step % 2, &far), 1);
        }
    };
    store_steps(0, 6);
    const auto with_ten = CmfAnswers();
    store_steps(6, 9996);
    EXPECT_EQ(CmfAnswers(), with_ten);
    SetWavelengthPitch(5000);
    XyzArrays out{};
    GetCMF(11, &out);  // step 5000 = 100 + 4900, stored for observer 11 + 4900 % 2
    ASSERT_NE(out.x, nullptr);
    EXPECT_EQ(out.x[0], 0.5);
    SetWavelengthPitch(10);
}

}  // namespace
