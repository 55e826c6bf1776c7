// The commands that list and print what the library holds: observers,
// illuminants, weights, whitepoint, spectrum and cmf.
#pragma once

#include "options.h"

namespace tristim::cli {

int ListObservers();
int ListIlluminants(const Options& o);
int PrintWeights(const Options& o);
int PrintWhitePoint(const Options& o);
int PrintSpectrum(const Options& o);
int PrintCmf(const Options& o);

}  // namespace tristim::cli
