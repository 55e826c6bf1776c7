// CSV: a line of heads, then a line a sample; every number as %.17g
// writes it, a cell with no value empty.
#include <algorithm>
#include <cmath>
#include <memory>

#include "number_text.h"
#include "output_forms.h"

namespace tristim::cli {
namespace {

// The bytes that make a CSV cell quoted.
bool NeedsQuotes(char c) { return c == ',' || c == '"' || c == '\n'; }

class Csv : public Writer {
  public:
    explicit Csv(const Output& o) : o_(o) {
        for (const Column& c : o.columns)
            if (!c.csv.empty()) columns_.push_back(&c);
        // Consecutive columns that give bare numbers: a run each, formatted
        // by one FormatG17Cells call where none of the sample's is NaN.
        for (size_t k = 0; k < columns_.size();) {
            size_t end = k + 1;
            if (k > 0 && columns_[k]->place != nullptr)  // a row's first cell has no comma
                while (end < columns_.size() && end - k < kRunMost && columns_[end]->place != nullptr) ++end;
            runs_.push_back({k, end});
            k = end;
        }
    }

    void Head(std::string* out) const override {
        for (size_t k = 0; k < columns_.size(); ++k) *out += (k == 0 ? "" : ",") + columns_[k]->csv;
        *out += "\n";
    }

    bool Rows(size_t from, size_t to, std::string* out, std::string*) const override {
        out->reserve(out->size() + (to - from) * 20 * columns_.size());  // about a line each
        // A row is made in place and appended at once: a separator and at
        // most 24 characters a number, a short text that needs no quotes.
        std::vector<char> row((25 + kPlainRoom) * columns_.size() + kFormatG17Room);
        std::vector<NumberPlace> places(columns_.size());
        for (size_t k = 0; k < columns_.size(); ++k)
            if (columns_[k]->place != nullptr && from < to) places[k] = columns_[k]->place(o_.results, columns_[k]->arg);
        for (size_t s = from; s < to; ++s) {
            char* p = row.data();
            for (const Run& run : runs_)
                if (run.begin == 0 || columns_[run.begin]->place == nullptr || !Numbers(run, places.data(), s, &p))
                    p = Cells(run, s, p, row.data(), out);
            *p++ = '\n';
            out->append(row.data(), static_cast<size_t>(p - row.data()));
        }
        return true;
    }

    void Tail(std::string*) const override {}

  private:
    static constexpr size_t kRunMost = 32;
    static constexpr size_t kPlainRoom = 64;
    struct Run {
        size_t begin, end;  // columns_[begin, end)
    };

    // The run's numbers in one call, each after a comma; false, with nothing
    // written, where one of them is NaN.
    bool Numbers(const Run& run, const NumberPlace* places, size_t s, char** p) const {
        double numbers[kRunMost];
        const size_t n = run.end - run.begin;
        for (size_t i = 0; i < n; ++i) {
            numbers[i] = places[run.begin + i].At(s);
            if (std::isnan(numbers[i])) return false;
        }
        *p = FormatG17Cells(numbers, n, ',', *p);
        return true;
    }

    // The run's cells one by one: an absent value empty; a long text, or
    // one that needs quotes, appended to out after the row so far.
    char* Cells(const Run& run, size_t s, char* p, char* row, std::string* out) const {
        for (size_t k = run.begin; k < run.end; ++k) {
            const Column& c = *columns_[k];
            if (k > 0) *p++ = ',';
            const Value v = c.get(o_.results, s, c.arg);
            if (v.kind == Value::kNumber) {
                p += FormatG17(v.number, p);
            } else if (v.kind != Value::kAbsent) {
                const std::string_view t = v.Text();
                if (CopyPlain(t, &p)) continue;
                out->append(row, static_cast<size_t>(p - row));
                p = row;
                *out += CsvCell(t);
            }
        }
        return p;
    }

    // t copied to *p and *p moved past it, where t is at most kPlainRoom
    // bytes and needs no quotes; false, with *p as it was, otherwise. One
    // pass over the bytes checks and copies them.
    static bool CopyPlain(std::string_view t, char** p) {
        if (t.size() > kPlainRoom) return false;
        char* q = *p;
        for (const char c : t) {
            if (NeedsQuotes(c)) return false;
            *q++ = c;
        }
        *p = q;
        return true;
    }

    const Output& o_;
    std::vector<const Column*> columns_;
    std::vector<Run> runs_;
};

}  // namespace

std::string CsvCell(std::string_view s) {
    if (std::none_of(s.begin(), s.end(), [](char c) { return NeedsQuotes(c); })) return std::string(s);
    std::string q = "\"";
    for (char ch : s) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return q + "\"";
}

std::unique_ptr<Writer> CsvWriter(const Output& output, std::string*) { return std::make_unique<Csv>(output); }

}  // namespace tristim::cli
