// The table: comment lines, a line of heads, then a line a sample, each
// column two spaces from the one before.
#include <algorithm>
#include <memory>

#include "number_text.h"
#include "output_forms.h"
#include "spectra.h"
#include "text.h"

namespace tristim::cli {
namespace {

void Pad(std::string_view text, size_t width, bool left, std::string* out) {
    const size_t fill = width > text.size() ? width - text.size() : 0;
    if (!left) out->append(fill, ' ');
    *out += text;
    if (left) out->append(fill, ' ');
}

class Table : public Writer {
  public:
    explicit Table(const Output& o) : o_(o) {
        for (const Column& c : o.columns)
            if (!c.table.empty()) columns_.push_back(&c);
        // A left-aligned column is as wide as its widest cell.
        widths_.resize(columns_.size());
        for (size_t k = 0; k < columns_.size(); ++k) {
            const Column& c = *columns_[k];
            widths_[k] = static_cast<size_t>(c.width);
            if (!c.left) continue;
            widths_[k] = c.table.size();
            for (size_t s = 0; s < o.results.file->samples; ++s)
                widths_[k] = std::max(widths_[k], Shown(c.get(o.results, s, c.arg).Text()).size());
        }
    }

    void Head(std::string* out) const override {
        for (const std::string& line : o_.table_comments) *out += "# " + line + "\n";
        for (size_t k = 0; k < columns_.size(); ++k) {
            if (k > 0) *out += "  ";
            Pad(columns_[k]->table, widths_[k], columns_[k]->left, out);
        }
        *out += "\n";
    }

    bool Rows(size_t from, size_t to, std::string* out, std::string*) const override {
        for (size_t s = from; s < to; ++s) {
            for (size_t k = 0; k < columns_.size(); ++k) {
                const Column& c = *columns_[k];
                if (k > 0) *out += "  ";
                const Value v = c.get(o_.results, s, c.arg);
                if (v.kind == Value::kNumber) *out += Fixed(v.number, c.decimals, static_cast<int>(widths_[k]));
                else if (v.kind == Value::kAbsent) Pad("-", widths_[k], false, out);
                else Pad(Shown(v.Text()), widths_[k], c.left, out);
            }
            *out += "\n";
        }
        return true;
    }

    void Tail(std::string*) const override {}

  private:
    const Output& o_;
    std::vector<const Column*> columns_;
    std::vector<size_t> widths_;
};

}  // namespace

std::unique_ptr<Writer> TableWriter(const Output& output, std::string*) { return std::make_unique<Table>(output); }

}  // namespace tristim::cli
