// The commands that list and print what the library holds: observers,
// illuminants, weights, whitepoint, spectrum and cmf.
#pragma once

#include "options.h"
#include "output_file.h"

namespace tristim::cli {

// Each writes to out; a fault throws a Refusal.
void ListObservers(OutputFile& out);
void ListIlluminants(const Options& o, OutputFile& out);
void PrintWeights(const Options& o, OutputFile& out);
void PrintWhitePoint(const Options& o, OutputFile& out);
void PrintSpectrum(const Options& o, OutputFile& out);
void PrintCmf(const Options& o, OutputFile& out);

}  // namespace tristim::cli
