#include "output_forms.h"

#include <algorithm>
#include <cstring>

namespace tristim::cli {

const OutputForm kOutputForms[] = {
    {"", "xyz source", "", false, false, &TableWriter},
    {"--csv", "weights whitepoint xyz spectrum cmf source",
     "comma-separated output, no comments; every number as\n"
     "printf's %.17g writes it (17 significant digits, trailing\n"
     "zeros dropped), which reads back exactly",
     true, false, &CsvWriter},
    {"--json", "xyz source",
     "one JSON document: header and samples, numbers in their\n"
     "shortest form that reads back exactly",
     false, false, &JsonOutputWriter},
    {"--cgats", "xyz",
     "CGATS: the input's with XYZ_X ... LAB_B fields, or a new\n"
     "CGATS.17 file for CSV input",
     false, true, &CgatsWriter},
};
const size_t kOutputFormCount = sizeof kOutputForms / sizeof kOutputForms[0];

const OutputForm* FindOutputForm(std::string_view flag) {
    for (const OutputForm& f : kOutputForms)
        if (flag == f.flag) return &f;
    return nullptr;
}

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
