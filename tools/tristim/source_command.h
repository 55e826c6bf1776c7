// The "source" command: light sources' X, Y, Z, x, y, u', v', CCT, Duv and
// CIE 13.3 colour rendering indices.
#pragma once

#include "options.h"
#include "output_file.h"

namespace tristim::cli {

void ComputeSource(const Options& o, OutputFile& output);

}  // namespace tristim::cli
