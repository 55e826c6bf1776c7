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
    }

    void Head(std::string* out) const override {
        for (size_t k = 0; k < columns_.size(); ++k) *out += (k == 0 ? "" : ",") + columns_[k]->csv;
        *out += "\n";
    }

    bool Rows(size_t from, size_t to, std::string* out, std::string*) const override {
        out->reserve(out->size() + (to - from) * 20 * columns_.size());  // about a line each
        // A row is made in place and appended at once: a separator and at
        // most 24 characters a number, a short text that needs no quotes.
        constexpr size_t kPlainRoom = 64;
        std::vector<char> numbers((25 + kPlainRoom) * columns_.size() + kFormatG17Room);
        for (size_t s = from; s < to; ++s) {
            char* p = numbers.data();
            for (size_t k = 0; k < columns_.size(); ++k) {
                const Column& c = *columns_[k];
                if (k > 0) *p++ = ',';
                if (c.number != nullptr) {  // X ... b*: straight into the row
                    const double number = c.number(o_.results, s, c.arg);
                    if (!std::isnan(number)) p += FormatG17(number, p);
                    continue;
                }
                const Value v = c.get(o_.results, s, c.arg);
                if (v.kind == Value::kNumber) {
                    p += FormatG17(v.number, p);
                } else if (v.kind != Value::kAbsent) {
                    const std::string_view t = v.Text();
                    if (t.size() <= kPlainRoom && std::none_of(t.begin(), t.end(), NeedsQuotes)) {
                        p = std::copy(t.begin(), t.end(), p);
                        continue;
                    }
                    out->append(numbers.data(), static_cast<size_t>(p - numbers.data()));
                    p = numbers.data();
                    *out += CsvCell(t);
                }
            }
            *p++ = '\n';
            out->append(numbers.data(), static_cast<size_t>(p - numbers.data()));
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
