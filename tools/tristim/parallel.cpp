#include "parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "spectra.h"

namespace tristim::cli {
namespace {

// A part running on this thread: a RunParts inside it runs inline.
thread_local bool in_part = false;

struct Job {
    const std::function<void(size_t)>* part;
    size_t parts;
    std::atomic<size_t> next{0};
    size_t seats;  // workers still to join
};

void Work(Job* job) {
    for (size_t i; (i = job->next.fetch_add(1)) < job->parts;) (*job->part)(i);
}

// The run's threads, made on the first call that needs them and kept to
// the end of the process (never joined: exit may come from a part, or while
// a thread waits): a job at a time, its caller working beside them.
class Pool {
  public:
    // False where another job is running (its caller runs this one inline).
    bool Run(size_t workers, Job* job) {
        size_t made = 0;
        {
            std::lock_guard<std::mutex> lock(m_);
            if (job_ != nullptr) return false;
            made = threads_.size();
            job->seats = workers;
            job_ = job;
            ++generation_;
        }
        wake_.notify_all();
        // Threads still missing are made once the job is out, so that those
        // made first work on it while the rest are made (some 45 us each).
        // Only the job's caller adds to threads_, and no other job can start
        // before this one ends.
        for (; made < workers; ++made) threads_.emplace_back([this] { Serve(); });
        std::exception_ptr thrown;
        in_part = true;
        try {
            Work(job);
        } catch (...) {
            thrown = std::current_exception();
            job->next = job->parts;  // the parts not begun are not run
        }
        in_part = false;
        std::unique_lock<std::mutex> lock(m_);
        done_.wait(lock, [&] { return running_ == 0; });
        job_ = nullptr;  // a worker that wakes later finds none
        if (thrown) std::rethrow_exception(thrown);
        return true;
    }

  private:
    void Serve() {
        in_part = true;
        unsigned long long seen = 0;
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            wake_.wait(lock, [&] { return job_ != nullptr && generation_ != seen; });
            seen = generation_;
            Job* job = job_;
            if (job->seats == 0) continue;
            --job->seats;
            ++running_;
            lock.unlock();
            Work(job);
            lock.lock();
            if (--running_ == 0) done_.notify_one();
        }
    }

    std::mutex m_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> threads_;
    Job* job_ = nullptr;
    unsigned long long generation_ = 0;
    size_t running_ = 0;
};

}  // namespace

void RunParts(int threads, size_t parts, const std::function<void(size_t)>& part) {
    const size_t n = threads < 1 ? 1 : std::min(static_cast<size_t>(threads), parts);
    Job job{&part, parts, {}, 0};
    if (n <= 1 || in_part) return Work(&job);
    static Pool* const pool = new Pool;  // left to the end of the process, as its threads
    if (!pool->Run(n - 1, &job)) Work(&job);
}

size_t SamplesPerPart(size_t usual) {
    const char* given = std::getenv("TRISTIM_PART_SAMPLES");
    const long long n = given != nullptr ? std::atoll(given) : 0;
    return n > 0 ? static_cast<size_t>(n) : usual;
}

void PrefaultOnThreads(void* p, size_t bytes, int threads) {
    constexpr size_t kPart = size_t{1} << 20;
    char* const at = static_cast<char*>(p);
    RunParts(threads, (bytes + kPart - 1) / kPart,
             [&](size_t i) { PrefaultForWriting(at + i * kPart, std::min(kPart, bytes - i * kPart)); });
}

}  // namespace tristim::cli
