#include "json_text.h"

#include <nlohmann/json.hpp>

namespace tristim::cli {

JsonWriter::JsonWriter(std::string* out, std::string_view open, bool had_value) : out_(out) {
    for (const char bracket : open) {
        empty_[depth_] = false;
        closing_[++depth_] = bracket == '{' ? '}' : ']';
    }
    empty_[depth_] = !had_value;
}

void JsonWriter::Item() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (depth_ == 0) return;
    *out_ += empty_[depth_] ? "\n" : ",\n";
    empty_[depth_] = false;
    out_->append(2 * static_cast<size_t>(depth_), ' ');
}

JsonWriter& JsonWriter::Key(const char* key) {
    Item();
    *out_ += '"';
    *out_ += key;
    *out_ += "\": ";
    after_key_ = true;
    return *this;
}

void JsonWriter::Open(char bracket) {
    Item();
    *out_ += bracket;
    ++depth_;
    closing_[depth_] = bracket == '{' ? '}' : ']';
    empty_[depth_] = true;
}

void JsonWriter::Close() {
    if (!empty_[depth_]) {
        *out_ += '\n';
        out_->append(2 * static_cast<size_t>(depth_ - 1), ' ');
    }
    *out_ += closing_[depth_];
    if (--depth_ == 0) *out_ += '\n';
}

void JsonWriter::Null() {
    Item();
    *out_ += "null";
}

void JsonWriter::Bool(bool v) {
    Item();
    *out_ += v ? "true" : "false";
}

void JsonWriter::Number(double v) {
    Item();
    *out_ += nlohmann::json(v).dump();
}

void JsonWriter::Integer(long long v) {
    Item();
    *out_ += std::to_string(v);
}

void JsonWriter::String(std::string_view v) {
    Item();
    *out_ += nlohmann::json(std::string(v)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void JsonWriter::Strings(const std::string* begin, const std::string* end) {
    Open('[');
    for (const std::string* s = begin; s != end; ++s) String(*s);
    Close();
}

}  // namespace tristim::cli
