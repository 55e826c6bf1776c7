// CGATS text's structure, walked by both the reader and the writer: the
// header (sheet type, keywords, KEYWORD declarations, data format) up to
// BEGIN_DATA, then the sets one at a time, never held whole. Nothing but
// the given text is read: .INCLUDE is refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tokens.h"

namespace tristim::cli {

struct CgatsKeyword {
    std::string_view name, value;
    bool quoted = false;
};

struct CgatsHeader {
    std::string_view sheet;
    // In the file's order; a keyword given twice is kept once, with its
    // last value. NUMBER_OF_FIELDS and NUMBER_OF_SETS are not among them.
    std::vector<CgatsKeyword> keywords;
    std::vector<std::string_view> declared;  // KEYWORD declarations, each once, in order
    std::vector<std::string_view> fields;    // the data format
    long long sets = -1;                     // NUMBER_OF_SETS; -1 where not given
    int sets_line = 0;                       // its line

    const CgatsKeyword* Find(std::string_view name) const;
};

// Reads the header from lines (a BOM before the first line skipped), leaving
// lines at the line after BEGIN_DATA. On failure *error is
// "path:line: what was expected".
bool ReadCgatsHeader(Lines* lines, const std::string& path, CgatsHeader* header, std::string* error);

// The sets after BEGIN_DATA. A set's cells are words, bare or quoted, which
// may run over lines; most files give one set a line, which a reader may take
// whole (Line, then TakeLine).
class CgatsSets {
  public:
    CgatsSets(Lines* lines, const CgatsHeader& header, const std::string& path, std::string* error)
        : lines_(*lines), fields_(header.fields.size()), declared_(header.sets), path_(path), error_(*error) {}

    // Where the next set starts a line of its own: true with that line.
    // False at END_DATA, at a failure (Failed), or in the middle of a line.
    bool Line(std::string_view* line);
    // The set Line gave fills its line: counted, and the line passed.
    bool TakeLine();
    // The next set's cells, one per field. False at END_DATA or a failure.
    bool Next(std::vector<std::string_view>* cells);
    // Passes n words (the rest of a set read elsewhere), counting no set.
    bool Skip(size_t n);

    // Where the next set starts, and the walk taken up there again (over
    // the same text, from another Lines): a writer may start at any set.
    struct Mark {
        Lines lines;
        Words words{std::string_view()};
        bool fresh = false;
        size_t count = 0;
    };
    Mark Here() const { return {lines_, words_, fresh_, count_}; }
    void Resume(const Mark& m) {
        lines_ = m.lines;
        words_ = m.words;
        fresh_ = m.fresh;
        count_ = m.count;
    }

    bool Failed() const { return failed_; }
    size_t Count() const { return count_; }
    // After END_DATA: the tables that follow it (whose data is not read).
    size_t TablesAfter();

  private:
    bool Load(size_t had);  // the next line with words into words_, or END_DATA (had: cells of a set begun)
    bool Counted();
    bool Fail(const std::string& message, int line);

    Lines& lines_;
    size_t fields_;
    long long declared_;
    const std::string& path_;
    std::string& error_;
    Words words_{std::string_view()};
    bool fresh_ = false;  // words_ holds a line no word of which was read
    bool ended_ = false, failed_ = false;
    size_t count_ = 0;
};

}  // namespace tristim::cli
