// Eight threads of one host calling every export at once. The export lock
// serialises the calls; handed-out arrays are read only in quiet phases,
// between barriers, as the header asks of a host. Run under ThreadSanitizer
// (preset tsan), a missing lock shows as a data race; without it, as torn
// stores and wrong values.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "include/tristim.h"
#include "tests/support/fresh_library.h"
#include "tests/support/host.h"

namespace {

using namespace tristim;

// All threads wait until every one has arrived.
class Barrier {
  public:
    explicit Barrier(int n) : n_(n) {}
    void Wait() {
        std::unique_lock<std::mutex> lock(m_);
        const int generation = generation_;
        if (++arrived_ == n_) {
            arrived_ = 0;
            ++generation_;
            cv_.notify_all();
        } else {
            cv_.wait(lock, [&] { return generation != generation_; });
        }
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    int n_, arrived_ = 0, generation_ = 0;
};

// One round of every export, by thread t; nothing handed out is read.
void CallEveryExport(int t, int round) {
    host::Spectrum ramp =
        host::MakeSpectrum(360, 780, 1, [&](int nm) { return 1.0 + (nm - 360) * (t + 1) / 420.0; });
    IlluminantRecord spectrum = ramp.record();
    std::vector<double> xyz{95.0 + t, 100.0, 108.0};
    IlluminantRecord white{2, 0, 0, static_cast<int16_t>(t), xyz.data()};
    const std::vector<double> ones(421, 0.01 * (t + 1));
    const XyzArrays arrays{ones.data(), ones.data(), ones.data()};
    const CmfRecord cmf{360, 780, 1, 0, &arrays};
    const XyzTriple wp{1, 100, 1};
    XyzArrays out{};
    ListItem item{};
    std::vector<double> room(421);
    IlluminantRecord back{0, 0, 0, 0, room.data()};

    if (t == 0 && round % 4 == 0) {
        EXPECT_EQ(Initialize(""), 1);
    }
    SetIlluminant(40 + t % 3, &spectrum);
    SetIlluminant(0, &white);
    SetCMF(10 + t % 3, &cmf);
    SetWeightValue(1, 40 + t % 3, 7, &wp, 421, &arrays);
    for (int pitch : {10, 1, 5}) {
        SetWavelengthPitch(pitch);
        (void)GetWavelengthPitch();
        GetWeightValue(1 + t % 2, 4, &out);
        GetWeightValue(1, 40 + t % 3, &out);
        GetCMF(t % 2 == 0 ? 1 : 10, &out);
        (void)GetWhitePoint(1, t % 2 == 0 ? 0 : 4);
    }
    GetIlluminant(40 + t % 3, &back);
    ClearUserIlluminant(40 + (t + 1) % 3);
    MakeCapabilityList(t % 2 == 0 ? 10 : 1);
    for (int i = 0; i < GetObserverListCount(); i += 7) GetObserverItem(i, &item);
    for (int i = 0; i < GetIlluminantListCount(); i += 5) GetIlluminantItem(i, &item);
}

TEST(Threads, EightThreadsCallEveryExportAtOnce) {
    host::StartFreshLibrary();
    constexpr int kThreads = 8, kRounds = 12;
    Barrier barrier(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                CallEveryExport(t, round);
                barrier.Wait();
                if (t == 0) {
                    // Quiet phase: only this thread calls, and reads what it gets.
                    SetWavelengthPitch(10);
                    XyzArrays d65{};
                    GetWeightValue(1, 4, &d65);
                    ASSERT_NE(d65.y, nullptr);
                    EXPECT_NEAR(std::accumulate(d65.y, d65.y + 43, 0.0), 100.0, 0.005);
                    const XyzTriple* w = GetWhitePoint(1, 4);
                    ASSERT_NE(w, nullptr);
                    EXPECT_EQ(w->Z, 108.883);
                    XyzArrays user{};
                    GetWeightValue(1, 41, &user);
                    if (user.y != nullptr) {
                        EXPECT_NEAR(std::accumulate(user.y, user.y + 43, 0.0), 100.0, 1e-6);
                    }
                    EXPECT_GE(GetObserverListCount(), 4);
                }
                barrier.Wait();
            }
        });
    }
    for (std::thread& t : threads) t.join();
    host::StartFreshLibrary();
}

}  // namespace
