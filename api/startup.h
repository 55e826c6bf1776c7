// Start-up's stages: the built-in data handed to the stores.
#pragma once

namespace tristim::api {

// Hands the built-in weight tables, observers and spectra to the stores, in
// the data's order.
void StoreBuiltInData();

}  // namespace tristim::api
