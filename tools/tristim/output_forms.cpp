#include "output_forms.h"

#include <algorithm>
#include <cstring>

namespace tristim::cli {

// A new form: its writer (write_<form>.cpp, its maker declared beside
// CsvWriter in output_forms.h) and an entry here; its flag, its help and the
// refusals that name the flags follow from the entry.
const OutputForm kOutputForms[] = {
    {"", "xyz source ", "", nullptr, false, false, &TableWriter},
    {"--csv", "weights whitepoint xyz spectrum cmf source ",
     "  --csv                      comma-separated output, no comments; every number as\n"
     "                             printf's %.17g writes it (17 significant digits, trailing\n"
     "                             zeros dropped), which reads back exactly\n",
     "--interpolation", true, false, &CsvWriter},
    {"--json", "xyz source ",
     "  --json                     one JSON document: header and samples, numbers in their\n"
     "                             shortest form that reads back exactly\n",
     "--csv", false, false, &JsonOutputWriter},
    {"--cgats", "xyz ",
     "  --cgats                    CGATS: the input's with XYZ_X ... LAB_B fields, or a new\n"
     "                             CGATS.17 file for CSV input\n",
     "--uncertainty-correlated", false, true, &CgatsWriter},
};
const size_t kOutputFormCount = sizeof kOutputForms / sizeof kOutputForms[0];

bool WriteAll(const Writer& writer, size_t samples, const Put& put, std::string* error) {
    std::string text;
    writer.Head(&text);
    for (size_t from = 0; from < samples; from += kRun) {
        const size_t to = std::min(samples, from + kRun);
        if (!writer.Rows(from, to, &text, error)) return false;
        if (to == samples) break;
        put(text);
        text.clear();
    }
    writer.Tail(&text);
    put(text);
    return true;
}

}  // namespace tristim::cli
