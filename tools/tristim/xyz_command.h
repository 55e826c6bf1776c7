// The xyz command: X, Y, Z, x, y and CIE L*a*b* of every sample of a file.
#pragma once

#include "options.h"

namespace tristim::cli {

int ComputeXyz(const Options& o);

}  // namespace tristim::cli
