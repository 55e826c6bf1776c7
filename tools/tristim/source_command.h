// The "source" command: light sources' X, Y, Z, x, y, u', v', CCT, Duv and
// CIE 13.3 colour rendering indices.
#pragma once

#include "options.h"
#include "output_forms.h"

namespace tristim::cli {

// The results handed to put, in order, as they are made.
int ComputeSource(const Options& o, const Put& put);

}  // namespace tristim::cli
