// The output forms: one writer each (write_table.cpp, write_csv.cpp,
// write_json.cpp, write_cgats.cpp), which walks a run's columns, and the
// table of forms that names each one's flag and help. A new form is a
// writer and an entry of kOutputForms.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "columns.h"

namespace tristim::cli {

class JsonWriter;

// Where an output hands its text, in order, as it is made.
using Put = std::function<void(const std::string&)>;

// What a writer writes: the samples' columns and each form's header.
struct Output {
    Results results;  // results.file: the samples
    std::vector<Column> columns;
    std::vector<std::string> table_comments;           // table: a "# " line each
    std::function<void(JsonWriter*)> json_header;      // JSON: the members of "header"
    // CGATS: keywords set, quoted, over the input's (or a new file's own).
    std::vector<std::pair<std::string, std::string>> cgats_keywords;
    // CGATS input's text, whose sets are written again with the columns
    // added or replaced; empty: a new CGATS.17 file.
    std::string_view cgats_input;
    std::string cgats_shown;  // and its name, for the reader's messages
};

// Head, then Rows over [0, samples) in any cuts, then Tail: the whole
// output. Rows is const and reads nothing but the Output, so that threads
// may each write a range of samples at once.
class Writer {
  public:
    virtual ~Writer() = default;
    virtual void Head(std::string* out) const = 0;
    // Samples [from, to) appended to *out; false (with *error) where CGATS
    // input could not be read again.
    virtual bool Rows(size_t from, size_t to, std::string* out, std::string* error) const = 0;
    virtual void Tail(std::string* out) const = 0;
};

// The writers; output must outlive them. Null with *error where the
// output cannot be written in the form (CGATS: a quote in a quoted word).
std::unique_ptr<Writer> TableWriter(const Output& output, std::string* error);
std::unique_ptr<Writer> CsvWriter(const Output& output, std::string* error);
std::unique_ptr<Writer> JsonOutputWriter(const Output& output, std::string* error);
std::unique_ptr<Writer> CgatsWriter(const Output& output, std::string* error);

struct OutputForm {
    const char* flag;        // "--csv"; the table, which no flag asks for: ""
    const char* commands;    // those that take the flag, each followed by a space: "xyz source "
    const char* help;        // the flag's lines of the help, as kOptionTable's
    const char* help_after;  // the option whose help the flag's follows
    bool notes_to_stderr;  // the form has no place for the notes
    bool cgats;            // the columns it needs are CGATS's: a new file's spectra, the input re-read
    std::unique_ptr<Writer> (*make)(const Output& output, std::string* error);
};
extern const OutputForm kOutputForms[];
extern const size_t kOutputFormCount;

// The writer's output handed to put in runs of kRun samples, so that a big
// file's text is never held whole. False with *error as Rows gives the first
// in order; the runs before it are put. With threads > 1 the runs are made on
// the run's threads (parallel.h) and put in order, the same text as one
// thread's, at most a few runs a thread held at once.
constexpr size_t kRun = 2048;
bool WriteAll(const Writer& writer, size_t samples, const Put& put, std::string* error, int threads = 1);

// A CSV cell: the text, quoted (quotes doubled) where it holds a comma, a
// quote or a line break.
std::string CsvCell(std::string_view s);

}  // namespace tristim::cli
