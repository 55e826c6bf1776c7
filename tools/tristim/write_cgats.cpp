// CGATS: CGATS input's own text again, every keyword and field kept, the
// columns' fields added or (where the input has one of the name) replaced;
// other input becomes a new CGATS.17 file of the columns alone.
#include <algorithm>
#include <memory>
#include <unordered_set>

#include "cgats_text.h"
#include "number_text.h"
#include "output_forms.h"
#include "spectra.h"
#include "text.h"

namespace tristim::cli {
namespace {

// A keyword of the output: numbers written as they are, other text quoted.
struct OutKeyword {
    std::string name, value;
    bool quoted;
};

bool IsNumber(std::string_view text) {
    double v = 0;
    return ParseNumber(text, &v) == NumberRead::kOk;
}

// A cell as one word: quoted where it is empty or holds a blank or would
// start a comment or a quoted word.
bool NeedsQuoting(std::string_view word) {
    return word.empty() || word.find_first_of(" \t") != std::string_view::npos || word.front() == '#' ||
           word.front() == '"';
}

void AppendWord(std::string_view word, std::string* out) {
    if (!NeedsQuoting(word)) {
        *out += word;
        return;
    }
    *out += '"';
    *out += word;
    *out += '"';
}

// CGATS has no escape for a quote inside a quoted word: a text that needs
// quoting and holds one cannot be written so that it reads back.
bool Quotable(std::string_view word) { return !NeedsQuoting(word) || word.find('"') == std::string_view::npos; }

void SetKeyword(std::vector<OutKeyword>* keywords, const std::string& name, const std::string& value) {
    for (OutKeyword& k : *keywords)
        if (k.name == name) {
            k = {name, value, true};
            return;
        }
    keywords->push_back({name, value, true});
}

// A cell's word: no value, an empty one.
void Word(const Value& v, std::string* out) {
    out->clear();
    if (v.kind == Value::kNumber) AppendShortest(v.number, out);
    else if (v.kind != Value::kAbsent) *out += v.Text();
}

// The input's sets are marked every kMarkEvery: Rows starts at the mark
// before its first and passes the rest.
constexpr size_t kMarkEvery = 64;

class Cgats : public Writer {
  public:
    explicit Cgats(const Output& o) : o_(o) {}

    // The input's header and marks, the keywords and fields; false with *error.
    bool Prepare(std::string* error);

    void Head(std::string* out) const override;
    bool Rows(size_t from, size_t to, std::string* out, std::string* error) const override;
    void Tail(std::string* out) const override { *out += "END_DATA\n"; }

  private:
    bool Unwritable(const std::string& what, std::string_view word, std::string* error) const {
        *error = what + " '" + ShownCell(word) + "' holds a double quote, which a quoted CGATS word cannot: "
                 "give --csv or --json, or change it";
        return false;
    }

    const Output& o_;
    bool input_ = false;  // CGATS input, walked again
    CgatsHeader in_;
    std::vector<CgatsSets::Mark> marks_;
    std::string sheet_ = "CGATS.17";
    std::vector<OutKeyword> keywords_;
    std::vector<std::string> fields_;  // of the output, in order
    std::vector<const Column*> columns_;
    std::vector<size_t> at_;           // each column's field
};

bool Cgats::Prepare(std::string* error) {
    const Spectra& file = *o_.results.file;
    input_ = !o_.cgats_input.empty();
    if (input_) {
        Lines lines;
        lines.text = o_.cgats_input;
        std::string ignored;
        if (!ReadCgatsHeader(&lines, o_.cgats_shown, &in_, &ignored)) {
            *error = "cannot read the input again as CGATS";
            return false;
        }
        CgatsSets sets(&lines, in_, o_.cgats_shown, &ignored);
        std::vector<std::string_view> cells;
        for (size_t s = 0; s < file.samples; ++s) {
            if (s % kMarkEvery == 0) marks_.push_back(sets.Here());
            if (!sets.Next(&cells)) {
                *error = "cannot read the input again as CGATS";
                return false;
            }
        }
        sheet_ = std::string(in_.sheet);
        for (const CgatsKeyword& k : in_.keywords)
            keywords_.push_back({std::string(k.name), std::string(k.value), !IsNumber(k.value)});
        fields_.assign(in_.fields.begin(), in_.fields.end());
    } else {
        keywords_ = {{"ORIGINATOR", "tristim", true},
                     {"SPECTRAL_BANDS", std::to_string(file.bands()), false},
                     {"SPECTRAL_START_NM", ShortestText(file.nm.front()), false},
                     {"SPECTRAL_END_NM", ShortestText(file.nm.back()), false},
                     {"SPECTRAL_NORM", ShortestText(file.scale), false}};
    }
    for (const auto& [name, value] : o_.cgats_keywords) SetKeyword(&keywords_, name, value);
    for (const Column& c : o_.columns) {
        if (c.cgats.empty()) continue;
        columns_.push_back(&c);
        // The input's own field of the name where it has one.
        at_.push_back(static_cast<size_t>(std::find(fields_.begin(), fields_.end(), c.cgats) - fields_.begin()));
        if (at_.back() == fields_.size()) fields_.push_back(c.cgats);
    }
    for (const OutKeyword& kw : keywords_)
        if (kw.quoted && kw.value.find('"') != std::string::npos) return Unwritable(kw.name, kw.value, error);
    for (size_t s = 0; s < file.samples; ++s)
        for (const Column* c : columns_) {
            const Value v = c->get(o_.results, s, c->arg);
            if ((v.kind == Value::kText || v.kind == Value::kFlag) && !Quotable(v.Text()))
                return Unwritable("sample " + std::to_string(s + 1) + "'s " + c->noun, v.Text(), error);
        }
    return true;
}

void Cgats::Head(std::string* out) const {
    std::string& text = *out;
    text += sheet_ + "\n";
    // A declared keyword's KEYWORD line comes before it, as strict readers need.
    const std::unordered_set<std::string_view> declared(in_.declared.begin(), in_.declared.end());
    for (const OutKeyword& kw : keywords_) {
        if (declared.count(kw.name) > 0) text += "KEYWORD\t\"" + kw.name + "\"\n";
        text += kw.name + "\t" + (kw.quoted ? "\"" + kw.value + "\"" : kw.value) + "\n";
    }
    text += "NUMBER_OF_FIELDS\t" + std::to_string(fields_.size()) + "\nNUMBER_OF_SETS\t" +
            std::to_string(o_.results.file->samples) + "\nBEGIN_DATA_FORMAT\n";
    for (size_t f = 0; f < fields_.size(); ++f) text += (f == 0 ? "" : "\t") + fields_[f];
    text += "\nEND_DATA_FORMAT\nBEGIN_DATA\n";
}

bool Cgats::Rows(size_t from, size_t to, std::string* out, std::string* error) const {
    Lines lines;
    std::string ignored;
    CgatsSets sets(&lines, in_, o_.cgats_shown, &ignored);
    std::vector<std::string_view> cells;
    const auto next = [&]() {
        if (sets.Next(&cells)) return true;
        *error = "cannot read the input again as CGATS";
        return false;
    };
    if (input_ && from < to) {
        sets.Resume(marks_[from / kMarkEvery]);
        for (size_t s = from - from % kMarkEvery; s < from; ++s)
            if (!next()) return false;
    }
    std::vector<std::string> own(columns_.size());  // the cells the output makes
    std::vector<std::string_view> row(fields_.size());
    for (size_t s = from; s < to; ++s) {
        if (input_) {
            if (!next()) return false;
            std::copy(cells.begin(), cells.end(), row.begin());
        }
        for (size_t k = 0; k < columns_.size(); ++k) {
            Word(columns_[k]->get(o_.results, s, columns_[k]->arg), &own[k]);
            row[at_[k]] = own[k];
        }
        for (size_t f = 0; f < fields_.size(); ++f) {
            if (f > 0) *out += '\t';
            AppendWord(row[f], out);
        }
        *out += '\n';
    }
    return true;
}

}  // namespace

std::unique_ptr<Writer> CgatsWriter(const Output& output, std::string* error) {
    auto writer = std::make_unique<Cgats>(output);
    if (!writer->Prepare(error)) return nullptr;
    return writer;
}

}  // namespace tristim::cli
