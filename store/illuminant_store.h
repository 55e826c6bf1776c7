// The illuminant store (one spectrum per illuminant id, insertion order) and
// the white-point registry (white points the host registers under a key).
#pragma once

#include <cstdint>
#include <vector>

#include "include/tristim.h"
#include "store/arena.h"
#include "store/list.h"

namespace tristim::store {

struct IlluminantSpd {
    int16_t id;
    int16_t kind;  // kept and handed back, not otherwise used
    int16_t first_wavelength;
    int16_t last_wavelength;
    int16_t step;
    Values values;  // at least the count the header announces
    IlluminantSpd* next;
};

const List<IlluminantSpd>& IlluminantStore();

// Adds or replaces (in place) the spectrum of id. Tests no id. Returns 0 and
// changes nothing for step 0 or a value count outside 0..32767; a
// replacement that announces more values than the stored array holds grows
// the array (nothing hands out addresses into spectra).
int StoreIlluminant(int16_t id, const IlluminantRecord& record);

// Writes the stored header into record and the values into record.values.
// Returns false, writing nothing, when no spectrum has the id.
bool CopyIlluminant(int16_t id, IlluminantRecord& record);

// Unlinks and releases the first spectrum of id; false when there is none.
bool RemoveIlluminant(int16_t id);

// Adds or replaces the registry entry of key. Returns 1.
int StoreWhitePoint(int16_t key, const XyzTriple& xyz);

// The earliest registration, or null while the registry is empty.
const XyzTriple* FirstRegisteredWhitePoint();

void ReleaseIlluminantStore();
void ReleaseWhitePointRegistry();

}  // namespace tristim::store
