#include "output_forms.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "parallel.h"

namespace tristim::cli {

// A new form: its writer (write_<form>.cpp, its maker declared beside
// CsvWriter in output_forms.h) and an entry here; its flag, its help and the
// refusals that name the flags follow from the entry.
const OutputForm kOutputForms[] = {
    {"", "xyz source ", "", nullptr, false, false, &TableWriter},
    {"--csv", "weights whitepoint xyz spectrum cmf source ",
     "  --csv                      comma-separated output, no comments; every number as\n"
     "                             printf's %.17g writes it (17 significant digits, trailing\n"
     "                             zeros dropped), which reads back exactly\n",
     "--interpolation", true, false, &CsvWriter},
    {"--json", "xyz source ",
     "  --json                     one JSON document: header and samples, numbers in their\n"
     "                             shortest form that reads back exactly\n",
     "--csv", false, false, &JsonOutputWriter},
    {"--cgats", "xyz ",
     "  --cgats                    CGATS: the input's with XYZ_X ... LAB_B fields, or a new\n"
     "                             CGATS.17 file for CSV input\n",
     "--uncertainty-correlated", false, true, &CgatsWriter},
};
const size_t kOutputFormCount = sizeof kOutputForms / sizeof kOutputForms[0];

namespace {

// The runs (a quarter of kRun: the ring's text stays a few MB) in a ring of
// slots, 2 a thread: run i waits for its slot until
// run i - slots is put; the thread that finishes the next run to put puts it
// and every finished one after it, while the others go on making runs. One
// pass, no rounds: a thread waits only for the slowest run a ring behind.
struct Ring {
    const Writer& writer;
    const Put& put;
    size_t samples, run, runs;
    std::vector<std::string> text, error;
    std::vector<char> made, ok;
    std::mutex m;
    std::condition_variable free;
    size_t written = 0;       // the runs put
    bool putting = false;     // a thread is putting
    bool stopped = false;     // a run in order failed: the rest are not made

    Ring(const Writer& w, const Put& p, size_t samples_, size_t run_, size_t slots)
        : writer(w), put(p), samples(samples_), run(run_), runs((samples_ + run_ - 1) / run_), text(slots),
          error(slots), made(slots), ok(slots) {}

    void Make(size_t i) {
        const size_t slot = i % text.size();
        {
            std::unique_lock<std::mutex> lock(m);
            free.wait(lock, [&] { return stopped || written + text.size() > i; });
            if (stopped) return;
        }
        text[slot].clear();
        const size_t from = i * run;
        ok[slot] = writer.Rows(from, std::min(samples, from + run), &text[slot], &error[slot]);
        std::unique_lock<std::mutex> lock(m);
        made[slot] = 1;
        if (putting) return;  // that thread puts this one too
        putting = true;
        while (!stopped && written < runs && made[written % text.size()]) {
            const size_t s = written % text.size();
            if (!ok[s]) {
                stopped = true;
                break;
            }
            lock.unlock();
            put(text[s]);
            lock.lock();
            made[s] = 0;
            ++written;
            free.notify_all();
        }
        putting = false;
        if (stopped) free.notify_all();
    }
};

}  // namespace

bool WriteAll(const Writer& writer, size_t samples, const Put& put, std::string* error, int threads) {
    std::string text;
    writer.Head(&text);
    const size_t run = threads > 1 ? SamplesPerPart(kRun / 4) : kRun;
    if (threads > 1 && samples > run) {
        const size_t slots = 2 * static_cast<size_t>(threads);
        Ring ring(writer, put, samples, run, slots);
        put(text);
        text.clear();
        RunParts(threads, ring.runs, [&ring](size_t i) { ring.Make(i); });
        if (ring.stopped) {
            *error = ring.error[ring.written % slots];
            return false;
        }
    } else {
        for (size_t from = 0; from < samples; from += run) {
            const size_t to = std::min(samples, from + run);
            if (!writer.Rows(from, to, &text, error)) return false;
            if (to == samples) break;
            put(text);
            text.clear();
        }
    }
    writer.Tail(&text);
    put(text);
    return true;
}

}  // namespace tristim::cli
