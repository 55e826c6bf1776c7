// The start-up image: a process's first Initialize takes its sets from the
// image built into the library; it must leave exactly what an Initialize
// that computes and writes them leaves, and step aside where the host stored
// something first. Each case runs in a process of its own, so its first
// Initialize is the process's first.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "data/startup_image.h"
#include "include/tristim.h"
#include "store/capability_list.h"
#include "store/illuminant_store.h"
#include "store/observer_store.h"
#include "store/readable.h"
#include "store/weight_store.h"
#include "tests/support/fresh_library.h"
#include "tests/support/host.h"

namespace {

using namespace tristim;

bool InImage(const double* p) {
    const data::StartupImage& image = data::kStartupImage;
    size_t doubles = 0;
    for (size_t i = 0; i < image.arrays; ++i) doubles += image.sizes[i];
    return image.values != nullptr && p >= image.values && p < image.values + doubles;
}

// Everything the stores hold, in their order, doubles as their bits: every
// array as far as a host may read it.
struct Snapshot {
    std::vector<uint64_t> words;
    void Add(uint64_t w) { words.push_back(w); }
    void Add(const double* v, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            uint64_t bits = 0;
            std::memcpy(&bits, v + i, sizeof bits);
            Add(bits);
        }
    }
};

Snapshot Take() {
    Snapshot s;
    for (const store::WeightSet* w = store::WeightStore().head; w != nullptr; w = w->next) {
        s.Add(static_cast<uint64_t>(w->observer) << 32 | static_cast<uint16_t>(w->illuminant) << 16 |
              static_cast<uint16_t>(w->pitch));
        s.Add(static_cast<uint64_t>(w->count));
        s.Add(&w->white_point.X, 3);
        for (const store::Values& c : w->channels) s.Add(c.data(), store::kReadable);
    }
    for (const store::CmfSet* c = store::ObserverStore().head; c != nullptr; c = c->next) {
        s.Add(static_cast<uint64_t>(c->observer) << 48 | static_cast<uint64_t>(c->first_wavelength) << 32 |
              static_cast<uint64_t>(c->last_wavelength) << 16 | static_cast<uint16_t>(c->step));
        s.Add(static_cast<uint64_t>(c->count));
        for (const store::Values& v : c->channels) s.Add(v.data(), v.size());
    }
    for (const store::IlluminantSpd* p = store::IlluminantStore().head; p != nullptr; p = p->next) {
        s.Add(static_cast<uint64_t>(p->id) << 48 | static_cast<uint64_t>(p->first_wavelength) << 32 |
              static_cast<uint64_t>(p->last_wavelength) << 16 | static_cast<uint16_t>(p->step));
        s.Add(p->values.data(), p->values.size());
    }
    for (const auto* list : {&store::ObserverList(), &store::IlluminantList()})
        for (const store::ListItemNode* n = list->head; n != nullptr; n = n->next)
            s.Add(static_cast<uint64_t>(n->id) << 32 | static_cast<uint32_t>(n->text_id));
    return s;
}

struct Case {
    const char* name;
    std::function<void()> before;  // what the host stores before its first Initialize
    bool from_image;
};

double kHalf[421] = {0.5};  // 0.5, then zeros

class FirstInitialize : public testing::TestWithParam<Case> {};

TEST_P(FirstInitialize, LeavesWhatComputingTheSetsLeaves) {
    ASSERT_NE(data::kStartupImage.values, nullptr) << "this build has no start-up image";
    GetParam().before();
    ASSERT_EQ(Initialize(""), 1);
    EXPECT_EQ(InImage(host::Weights(1, 4).x), GetParam().from_image);
    SetWavelengthPitch(1);
    EXPECT_EQ(InImage(host::Weights(2, 17).z), GetParam().from_image);
    const Snapshot first = Take();

    // The image serves one Initialize a process: from here on every set is
    // computed and written into memory of the arena's own.
    host::ReleaseLibrary();
    GetParam().before();
    ASSERT_EQ(Initialize(""), 1);
    EXPECT_FALSE(InImage(host::Weights(1, 4).x));
    EXPECT_EQ(Take().words, first.words);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, FirstInitialize,
    testing::Values(
        Case{"Nothing", [] {}, true},
        Case{"UserIlluminant",
             [] {
                 const IlluminantRecord r{3, 360, 780, 1, kHalf};
                 SetIlluminant(40, &r);
             },
             false},
        Case{"EmptySpectrum",
             [] {
                 const IlluminantRecord r{3, 361, 360, 1, kHalf};  // no values: takes no array
                 SetIlluminant(41, &r);
             },
             false},
        Case{"WeightSet",
             [] {
                 const XyzTriple white{95, 100, 108};
                 const XyzArrays a{kHalf, kHalf, kHalf};
                 SetWeightValue(1, 4, 10, &white, 43, &a);
             },
             false}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// A built-in set replaced in place after a first Initialize: the image's
// arrays take the host's values like any other (and the image's own bits
// do not come back with a later Initialize).
TEST(StartupImage, ArraysOfTheImageTakeReplacements) {
    ASSERT_EQ(Initialize(""), 1);
    const XyzArrays before = host::Weights(1, 4);
    ASSERT_TRUE(InImage(before.x));
    const double x43 = before.x[0];
    const XyzTriple white{1, 2, 3};
    const XyzArrays a{kHalf, kHalf, kHalf};
    ASSERT_EQ(SetWeightValue(1, 4, 10, &white, 43, &a), 1);
    EXPECT_EQ(before.x[0], 0.5);
    EXPECT_EQ(before.x[1], 0.0);
    ASSERT_EQ(Initialize(""), 1);
    EXPECT_EQ(before.x[0], x43);
    EXPECT_EQ(host::Weights(1, 4).x, before.x);
}

}  // namespace
