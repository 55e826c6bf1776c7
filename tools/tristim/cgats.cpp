#include "readers.h"

namespace tristim::cli {

bool LooksLikeCgats(std::string_view) { return false; }

bool ReadCgats(std::string_view, const ReadOptions&, Spectra*, std::string* error) {
    *error = "CGATS files are not read yet";
    return false;
}

}  // namespace tristim::cli
