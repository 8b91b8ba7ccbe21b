// A JSON document written as it is built: objects, arrays, strings, numbers, booleans and
// null, two spaces an indent. Strings are escaped wholly: quotes, backslashes, control
// characters, and each byte of invalid UTF-8 as the text \xNN.
#ifndef PACK_REPORT_JSON_WRITER_H
#define PACK_REPORT_JSON_WRITER_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class JsonWriter {
public:
    // Ending what was never begun is a fault of the caller: std::logic_error.
    void BeginObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }
    // The key of the next value in an object.
    void Key(std::string_view key);

    void String(std::string_view text);
    void Number(uint64_t number);
    void Bool(bool value);
    void Null();

    // A member of an object: its key, then its value.
    void StringField(std::string_view key, std::string_view text);
    void NumberField(std::string_view key, uint64_t number);
    void BoolField(std::string_view key, bool value);
    // The text, or null when there is none.
    void OptionalField(std::string_view key, const std::optional<std::string> &text);

    // The document, once every object and array is closed.
    std::string Text() const { return out_ + "\n"; }

private:
    void Open(char bracket);
    void Close(char bracket);
    void BeforeValue();
    void Indent();

    std::string out_;
    std::vector<bool> empty_; // for each open object or array, whether it has no member yet
    bool afterKey_ = false;
};

// text as a JSON string literal, quotes included.
std::string JsonString(std::string_view text);

// For OptionalField: text, or none when it is empty, as an absent subject or signer is null.
inline std::optional<std::string> Given(const std::string &text)
{
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

#endif
