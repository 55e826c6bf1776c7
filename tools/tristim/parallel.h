// The run's threads: parts of a job handed to a fixed number of threads,
// each part to one of them, the caller's own thread among them. Parts are
// taken in order, so that part i starts no later than part i + 1; what a
// part makes is its own, and the caller puts the parts together in order,
// so that the results do not depend on the number of threads.
#pragma once

#include <cstddef>
#include <functional>

namespace tristim::cli {

// part(i) for every i in [0, parts), on up to threads threads at once;
// returns once all have run. threads 1 (or one part): in the caller's thread
// alone, in order; so too a RunParts inside a part (no nested threads). The
// threads are made once, at the first call that needs them, and serve every
// call after it. A part that throws on the caller's thread stops the parts
// not begun; the exception comes out once the others have ended.
void RunParts(int threads, size_t parts, const std::function<void(size_t)>& part);

// PrefaultForWriting (spectra.h) of the bytes in parts of a megabyte on
// the threads: the page faults of a big result's memory taken at once.
void PrefaultOnThreads(void* p, size_t bytes, int threads);

// v reserved for n, its pages taken on the threads (an 8th of a second's
// page faults on one thread for a file of some 200,000 samples), then sized.
template <typename Vector>
void SizeOnThreads(Vector* v, size_t n, int threads) {
    v->reserve(n);
    PrefaultOnThreads(v->data(), n * sizeof(*v->data()), threads);
    v->resize(n);
}

// The samples of a part: usual, or the environment's TRISTIM_PART_SAMPLES
// (a test hook, so that small files are cut into many parts).
size_t SamplesPerPart(size_t usual);

}  // namespace tristim::cli
