// Start-up's stages: shared by Initialize and the generator of the start-up
// image (tools/startup_image), which runs them without an image.
#pragma once

#include "data/startup_image.h"

namespace tristim::api {

// Hands the built-in weight tables, observers and spectra to the stores, in
// the data's order.
void StoreBuiltInData();

// Whether no store holds anything yet: start-up then makes exactly the sets
// of the start-up image.
bool StoresEmpty();

// The derivation pass's sets from the image, stored where the image holds
// their values; false where the image cannot give them all (the pass then
// computes what is missing).
bool StoreDerivedSetsOfImage(const data::StartupImage& image);

}  // namespace tristim::api
