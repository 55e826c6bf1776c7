#include "cgats_text.h"

#include <cmath>
#include <unordered_set>

#include "number_text.h"
#include "spectra.h"
#include "text.h"

namespace tristim::cli {
namespace {

// A count given as a keyword's value: a whole number, quoted or not.
bool Count(std::string_view value, long long* n) {
    double v = 0;
    if (ParseNumber(value, &v) != NumberRead::kOk || v < 0 || v > 1e15 || v != std::floor(v)) return false;
    *n = static_cast<long long>(v);
    return true;
}

}  // namespace

const CgatsKeyword* CgatsHeader::Find(std::string_view name) const {
    for (const CgatsKeyword& k : keywords)
        if (k.name == name) return &k;
    return nullptr;
}

bool ReadCgatsHeader(Lines* lines, const std::string& path, CgatsHeader* h, std::string* error) {
    const auto fail = [&](const std::string& message) {
        *error = path + ":" + std::to_string(lines->number) + ": " + message;
        return false;
    };
    if (lines->pos == 0 && lines->text.compare(0, 3, "\xEF\xBB\xBF") == 0) lines->pos = 3;
    // Hash tables, so that many keywords cost linear time.
    std::unordered_map<std::string_view, size_t> keyword_at;
    std::unordered_set<std::string_view> declared;
    long long fields = -1;  // NUMBER_OF_FIELDS
    bool format = false;
    const auto agree = [&] {
        return fields < 0 || !format || static_cast<size_t>(fields) == h->fields.size() ||
               fail("NUMBER_OF_FIELDS " + std::to_string(fields) + " disagrees with the data format, which names " +
                    std::to_string(h->fields.size()) + " fields");
    };
    std::string_view line;
    bool sheet = false;
    while (lines->Next(&line)) {
        Words w(line);
        std::string_view word, value;
        bool quoted = false;
        if (!w.Next(&word)) {
            if (w.bad_quote) return fail("a quote is not closed");
            continue;
        }
        if (!sheet) {
            h->sheet = word;
            sheet = true;
            continue;
        }
        if (word == "BEGIN_DATA_FORMAT") {
            h->fields.clear();
            for (;;) {
                if (!w.Next(&word)) {
                    if (w.bad_quote) return fail("a quote is not closed");
                    if (!lines->Next(&line)) return fail("no END_DATA_FORMAT after BEGIN_DATA_FORMAT");
                    w = Words(line);
                    continue;
                }
                if (word == "END_DATA_FORMAT") break;
                if (h->fields.size() == kMaxColumns)
                    return fail("the data format names more than " + std::to_string(kMaxColumns) + " fields");
                h->fields.push_back(word);
            }
            format = true;
            if (!agree()) return false;
            continue;
        }
        if (word == "BEGIN_DATA") return true;
        if (word == ".INCLUDE")
            return fail(".INCLUDE is refused: tristim reads only the files it is given (here " +
                        Shown(w.Next(&value) ? value : "no file") + ")");
        if (word.front() == '.') return fail("unknown directive " + Shown(word));
        const bool has_value = w.Next(&value, &quoted);
        if (w.bad_quote) return fail("a quote is not closed");
        std::string_view extra;
        if (has_value && w.Next(&extra)) return fail(Shown(word) + ": one value expected, found " + Shown(extra) + " after it");
        if (word == "KEYWORD") {
            if (!has_value) return fail("KEYWORD without the name it declares");
            if (declared.insert(value).second) h->declared.push_back(value);
        } else if (word == "NUMBER_OF_FIELDS" || word == "NUMBER_OF_SETS") {
            long long n = 0;
            if (!has_value || !Count(value, &n))
                return fail(std::string(word) + " is " + Shown(value) + ", expected a whole number");
            if (word == "NUMBER_OF_SETS") {
                h->sets = n;
                h->sets_line = lines->number;
                continue;
            }
            if (n > static_cast<long long>(kMaxColumns))
                return fail("NUMBER_OF_FIELDS " + std::to_string(n) + " is more than " + std::to_string(kMaxColumns) +
                            " columns");
            fields = n;
            if (!agree()) return false;
        } else {
            const auto [at, added] = keyword_at.emplace(word, h->keywords.size());
            if (added) h->keywords.push_back({word, value, quoted});
            else h->keywords[at->second] = {word, value, quoted};
        }
    }
    return fail(format ? "no BEGIN_DATA after the data format" : "no BEGIN_DATA_FORMAT and no BEGIN_DATA");
}

bool CgatsSets::Fail(const std::string& message, int line) {
    error_ = path_ + ":" + std::to_string(line) + ": " + message;
    failed_ = true;
    return false;
}

bool CgatsSets::Load(size_t had) {
    if (ended_ || failed_) return false;
    std::string_view line;
    while (lines_.Next(&line)) {
        words_ = Words(line);
        std::string_view word;
        if (!words_.Next(&word)) {
            if (words_.bad_quote) return Fail("a quote is not closed", lines_.number);
            continue;
        }
        if (word == "END_DATA") {
            ended_ = true;
            if (had > 0)
                return Fail("set " + std::to_string(count_ + 1) + " has " + std::to_string(had) + " of the " +
                                std::to_string(fields_) + " fields before END_DATA",
                            lines_.number);
            if (declared_ >= 0 && count_ != static_cast<size_t>(declared_))
                return Fail("Count mismatch. NUMBER_OF_SETS was " + std::to_string(declared_) + ", found " +
                                std::to_string(count_),
                            lines_.number + 1);
            return false;
        }
        words_ = Words(line);
        fresh_ = true;
        return true;
    }
    return Fail("no END_DATA after the data", lines_.number + 1);
}

bool CgatsSets::Counted() {
    ++count_;
    if (declared_ >= 0 && count_ > static_cast<size_t>(declared_))
        return Fail("more sets than NUMBER_OF_SETS " + std::to_string(declared_), lines_.number);
    return true;
}

bool CgatsSets::Line(std::string_view* line) {
    if (!fresh_) {
        Words rest = words_;
        std::string_view word;
        if (rest.Next(&word) || rest.bad_quote) return false;  // the line before is not done: Next reads on
        if (!Load(0)) return false;
    }
    *line = words_.line;
    return true;
}

bool CgatsSets::TakeLine() {
    fresh_ = false;
    words_ = Words(std::string_view());
    return Counted();
}

bool CgatsSets::Next(std::vector<std::string_view>* cells) {
    cells->clear();
    while (cells->size() < fields_) {
        std::string_view word;
        if (words_.Next(&word)) {
            fresh_ = false;
            cells->push_back(word);
            continue;
        }
        if (words_.bad_quote) return Fail("a quote is not closed", lines_.number);
        if (!Load(cells->size())) return false;
    }
    return fields_ > 0 && Counted();
}

bool CgatsSets::Skip(size_t n) {
    for (size_t had = 0; had < n;) {
        std::string_view word;
        if (words_.Next(&word)) {
            fresh_ = false;
            ++had;
            continue;
        }
        if (words_.bad_quote) return Fail("a quote is not closed", lines_.number);
        if (!Load(had)) return false;
    }
    return true;
}

size_t CgatsSets::TablesAfter() {
    size_t tables = 0;
    std::string_view line, word;
    while (lines_.Next(&line)) {
        Words w(line);
        if (w.Next(&word) && word == "BEGIN_DATA") ++tables;
    }
    return tables;
}

}  // namespace tristim::cli
