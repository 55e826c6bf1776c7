// CSV: a line of heads, then a line a sample; every number as %.17g
// writes it, a cell with no value empty.
#include <algorithm>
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
    }

    void Head(std::string* out) const override {
        for (size_t k = 0; k < columns_.size(); ++k) *out += (k == 0 ? "" : ",") + columns_[k]->csv;
        *out += "\n";
    }

    bool Rows(size_t from, size_t to, std::string* out, std::string*) const override {
        out->reserve(out->size() + (to - from) * 20 * columns_.size());  // about a line each
        char number[25 + kFormatG17Room];
        for (size_t s = from; s < to; ++s) {
            for (size_t k = 0; k < columns_.size(); ++k) {
                const Column& c = *columns_[k];
                const Value v = c.get(o_.results, s, c.arg);
                if (v.kind == Value::kNumber) {  // with its separator
                    const char* const end = FormatG17Cells(&v.number, 1, ',', number);
                    const char* const begin = number + (k == 0 ? 1 : 0);
                    out->append(begin, static_cast<size_t>(end - begin));
                    continue;
                }
                if (k > 0) *out += ',';
                if (v.kind != Value::kAbsent) *out += CsvCell(v.Text());
            }
            *out += '\n';
        }
        return true;
    }

    void Tail(std::string*) const override {}

  private:
    const Output& o_;
    std::vector<const Column*> columns_;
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
