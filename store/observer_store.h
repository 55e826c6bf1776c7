// The observer store (colour-matching functions, one set per observer and
// step) and the observer list (one item per registration).
#pragma once

#include <cstdint>
#include <vector>

#include "include/tristim.h"
#include "store/list.h"
#include "store/readable.h"

namespace tristim::store {

struct CmfSet {
    int16_t observer;
    int16_t first_wavelength;  // of the record that stored the most values
    int16_t last_wavelength;
    int16_t step;              // the pitch at which the set is found
    int16_t count;             // values per channel stored, the largest count of any store
    bool handed_out;           // whether a host was given the channels' addresses
    // x, y, z: count values, then zeros, readable for kReadable values from
    // where GetCMF hands them out (value 20 at pitch 1).
    Values channels[3];
    // Arrays the set outgrew after their addresses were handed out, alive
    // with their values until unload.
    std::vector<Values> retired;
    CmfSet* next;
};

const List<CmfSet>& ObserverStore();
const List<ListItemNode>& ObserverList();

// Adds the set of (observer, cmf.step), or overwrites the existing set's
// values. A record with more values than the set holds makes the set take all
// of them with the record's first and last wavelength (in place while the
// arrays have room, else in new arrays); a shorter one overwrites its values
// and leaves the rest. Tests no id. Returns 0 and changes nothing for step 0,
// a value count outside 0..32767, or missing arrays.
int StoreCmfSet(int16_t observer, const CmfRecord& cmf);

// The body of SetCMF: refuses ids other than 1, 2, 10..12 and records that
// StoreCmfSet would refuse; otherwise appends a list item and stores the set.
int RegisterObserver(int16_t observer, const CmfRecord& cmf);

// The set of observer at the current pitch, as GetCMF hands it out.
// Observers 1 and 2: addresses into the store; 10..12: a copy in this
// process's buffer of the observer. At pitch 1 the values start at value 20
// (380 nm for sets from 360 nm).
XyzArrays GetCmfAtCurrentPitch(int16_t observer);

// The set of observer at pitch, from value 0; for observers 10..12 copied
// into this process's buffer of the observer as well.
XyzArrays FindCmfSet(int16_t observer, int16_t pitch);

// The set of (observer, step) itself, or null.
const CmfSet* FindCmfSetNode(int16_t observer, int16_t step);

// This process's result buffer of user observer 10..12 (3 x 421 doubles), null
// for any other id.
double* ResultBufferOfObserver(int16_t observer);

void ReleaseObserverStore();
void ReleaseObserverList();

}  // namespace tristim::store
