// The observer store (colour-matching functions, one set per observer and
// step) and the observer list (one item per registration).
#pragma once

#include <cstdint>
#include <vector>

#include "include/tristim.h"
#include "store/list.h"

namespace tristim::store {

struct CmfSet {
    int16_t observer;
    int16_t first_wavelength;  // of the record that created the set
    int16_t last_wavelength;
    int16_t step;              // the pitch at which the set is found
    int16_t count;             // values per channel at creation
    std::vector<double> channels[3];  // x, y, z; never resized after creation
    CmfSet* next;
};

const List<CmfSet>& ObserverStore();
const List<ListItemNode>& ObserverList();

// Adds the set of (observer, cmf.step), or overwrites the existing set's
// values in place, dropping values beyond its count. Tests no id. Returns 0
// and changes nothing for step 0, a value count outside 0..32767, or missing
// arrays.
int StoreCmfSet(int16_t observer, const CmfRecord& cmf);

// The body of SetCMF: refuses ids other than 1, 2, 10..12 and records that
// StoreCmfSet would refuse; otherwise appends a list item and stores the set.
int RegisterObserver(int16_t observer, const CmfRecord& cmf);

// The set of observer at the current pitch, as GetCMF hands it out.
// Observers 1 and 2: addresses into the store; 10..12: a copy in the
// observer's shared buffer. At pitch 1 the values start at value 20 (380 nm
// for sets from 360 nm).
XyzArrays GetCmfAtCurrentPitch(int16_t observer);

// The set of observer at pitch, from value 0, as the weight derivation reads
// it; for observers 10..12 copied into the shared buffer as well. The pitch is
// an argument rather than the shared current pitch, which another process
// may change at any moment.
XyzArrays FindCmfSet(int16_t observer, int16_t pitch);

// The set of (observer, step) itself, or null.
const CmfSet* FindCmfSetNode(int16_t observer, int16_t step);

void ReleaseObserverStore();
void ReleaseObserverList();

}  // namespace tristim::store
