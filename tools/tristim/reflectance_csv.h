// Reading reflectance spectra from a CSV file.
//
// Layout: a header row naming the columns (the wavelength column, then one
// name per sample), then one row per wavelength: the wavelength in whole nm and
// one reflectance value per sample. Rows increase evenly at 1, 5 or 10 nm and
// every wavelength is a multiple of that spacing. Cells are separated by
// commas; spaces around a cell and a UTF-8 byte-order mark are ignored, header
// cells may be quoted, blank lines are skipped, CRLF line ends are accepted.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace tristim::cli {

struct ReflectanceFile {
    std::vector<std::string> names;            // one per sample column
    int first_nm = 0;                          // wavelength of the first row
    int last_nm = 0;                           // wavelength of the last row
    int step_nm = 0;                           // 1, 5 or 10
    int first_data_line = 0;                   // line number of the first row, for messages
    std::vector<std::vector<double>> samples;  // samples[s][row], as given in the file
};

// Reads the whole of in. On failure returns false and sets *error to a message
// that starts with "path:line: ". With percent, every reflectance value is
// divided by 100 as it is read.
bool ReadReflectanceCsv(std::istream& in, const std::string& path, bool percent,
                        ReflectanceFile* out, std::string* error);

}  // namespace tristim::cli
