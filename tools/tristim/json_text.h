// JSON written as it goes, laid out as nlohmann-json's dump(2) lays out a
// document (two spaces a level, "key": value, empty containers as {} and
// []), its scalars written by nlohmann-json itself: numbers in its shortest
// form and non-finite ones as null, strings escaped, with bytes that are not
// UTF-8 replaced by U+FFFD. Only the text not yet handed on is held, never
// the document.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tristim::cli {

class JsonWriter {
  public:
    explicit JsonWriter(std::string* out) : out_(out) {}
    // Where a document's text is made in parts: inside the containers open
    // (their brackets, outermost first), the innermost holding a value
    // already where had_value.
    JsonWriter(std::string* out, std::string_view open, bool had_value);

    // The next value's key, in an object: a plain ASCII name, written as it is.
    JsonWriter& Key(const char* key);
    void Open(char bracket);  // '{' or '['
    void Close();             // the innermost open one; after the outermost, a newline
    void Null();
    void Bool(bool v);
    void Number(double v);
    void Integer(long long v);
    void String(std::string_view v);
    void Strings(const std::string* begin, const std::string* end);  // an array of them

  private:
    void Item();  // what precedes a value or a key: a comma, a new line, the indent

    std::string* out_;
    static constexpr int kDepth = 8;
    int depth_ = 0;
    char closing_[kDepth] = {};
    bool empty_[kDepth] = {};
    bool after_key_ = false;
};

}  // namespace tristim::cli
