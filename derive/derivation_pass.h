// The derivation pass: weight sets at pitches 10 and 1 for every stored
// spectrum and every observer with 1 nm colour-matching functions.
#pragma once

namespace tristim::derive {

// Fills missing sets of illuminants 1..28 and recomputes those of 40..42.
// Returns 0 when nothing was stored, else the outcome of the last store.
int DeriveWeightSets();

}  // namespace tristim::derive
