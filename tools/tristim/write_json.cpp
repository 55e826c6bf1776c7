// JSON: one document, {"header": {...}, "samples": [{...}, ...]}, laid out
// as nlohmann-json's dump(2). A column's JSON name may be a path
// ("difference/dL"): consecutive columns that share its first parts share
// the objects they name.
#include <cmath>
#include <memory>

#include "json_text.h"
#include "output_forms.h"
#include "spectra.h"

namespace tristim::cli {
namespace {

std::vector<std::string> Parts(const std::string& path) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t slash; (slash = path.find('/', from)) != std::string::npos; from = slash + 1)
        parts.push_back(path.substr(from, slash - from));
    parts.push_back(path.substr(from));
    return parts;
}

// A column's member of a sample's object: the objects to close before it,
// those to open, and its key.
struct Member {
    const Column* column = nullptr;
    size_t close = 0;
    std::vector<std::string> open;
    std::string key;
};

void WriteValue(const Value& v, JsonWriter* j) {
    switch (v.kind) {
    case Value::kAbsent: j->Null(); break;
    case Value::kNumber: j->Number(v.number); break;
    case Value::kText: j->String(v.Text()); break;
    case Value::kFlag: j->Bool(v.flag); break;
    case Value::kNumbers:
        j->Open('[');
        for (size_t i = 0; i < v.count; ++i) j->Number(v.numbers[i]);
        j->Close();
        break;
    case Value::kStrings: j->Strings(v.strings, v.strings + v.count); break;
    }
}

class Json : public Writer {
  public:
    explicit Json(const Output& o) : o_(o) {
        std::vector<std::string> open;  // the objects open before the next member
        for (const Column& c : o.columns) {
            if (c.json.empty()) continue;
            std::vector<std::string> parts = Parts(c.json);
            Member m;
            m.column = &c;
            m.key = parts.back();
            parts.pop_back();
            size_t shared = 0;
            while (shared < open.size() && shared < parts.size() && open[shared] == parts[shared]) ++shared;
            m.close = open.size() - shared;
            m.open.assign(parts.begin() + static_cast<std::ptrdiff_t>(shared), parts.end());
            open = parts;
            members_.push_back(std::move(m));
        }
        close_last_ = open.size();
    }

    void Head(std::string* out) const override {
        JsonWriter j(out);
        j.Open('{');
        j.Key("header").Open('{');
        if (o_.json_header) o_.json_header(&j);
        j.Close();
        j.Key("samples").Open('[');
    }

    bool Rows(size_t from, size_t to, std::string* out, std::string*) const override {
        JsonWriter j(out, "{[", from > 0);
        // Where a column says where its numbers lie, a number is read there
        // (NaN: its Value asked for).
        std::vector<NumberPlace> places(members_.size());
        for (size_t k = 0; k < members_.size(); ++k) {
            const Column& c = *members_[k].column;
            if (c.place != nullptr && from < to) places[k] = c.place(o_.results, c.arg);
        }
        for (size_t s = from; s < to; ++s) {
            j.Open('{');
            for (size_t k = 0; k < members_.size(); ++k) {
                const Member& m = members_[k];
                for (size_t i = 0; i < m.close; ++i) j.Close();
                for (const std::string& key : m.open) j.Key(key.c_str()).Open('{');
                const double number = places[k].first != nullptr ? places[k].At(s) : NAN;
                if (!std::isnan(number)) j.Key(m.key.c_str()).Number(number);
                else WriteValue(m.column->get(o_.results, s, m.column->arg), &j.Key(m.key.c_str()));
            }
            for (size_t k = 0; k < close_last_; ++k) j.Close();
            j.Close();
        }
        return true;
    }

    void Tail(std::string* out) const override {
        JsonWriter j(out, "{[", o_.results.file->samples > 0);
        j.Close();
        j.Close();
    }

  private:
    const Output& o_;
    std::vector<Member> members_;
    size_t close_last_ = 0;
};

}  // namespace

std::unique_ptr<Writer> JsonOutputWriter(const Output& output, std::string*) { return std::make_unique<Json>(output); }

}  // namespace tristim::cli
