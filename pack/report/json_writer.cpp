/*
 * Builds a JSON document in one string, placing commas, line breaks and indents as the values
 * arrive. Keys, values and opening brackets pass through BeforeValue, which works from two pieces
 * of state: empty_, a stack with a flag for each open bracket, and afterKey_, set between a key
 * and its value. Callers must give a key before each value in an object, as the writer checks only
 * for a close with nothing open.
 */
#include "report/json_writer.h"

#include <stdexcept>

#include "base/numbers.h"
#include "base/printable.h"
#include "base/unicode.h"

std::string JsonString(std::string_view text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        size_t length = SequenceLength(text, i);
        // The backslash is itself escaped, so a parser reads back the visible text \xNN and not a
        // raw byte.
        if (length == 0)
            out += "\\\\x" + HexBytes(text.substr(i, 1));
        else if (c == '"' || c == '\\')
            out += std::string("\\") + static_cast<char>(c);
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7f)
            out += "\\u00" + HexBytes(text.substr(i, 1));
        else
            out.append(text.substr(i, length));
        // An invalid byte has length 0 but must still be stepped over, or the loop would not end.
        i += length ? length : 1;
    }
    return out + "\"";
}

void JsonWriter::Indent() { out_ += "\n" + std::string(2 * empty_.size(), ' '); }

void JsonWriter::BeforeValue()
{
    // Key has already placed the comma and indent, so the value follows on the same line.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (empty_.empty())
        return;
    if (!empty_.back())
        out_ += ",";
    empty_.back() = false;
    Indent();
}

void JsonWriter::Open(char bracket)
{
    BeforeValue();
    out_ += bracket;
    // Pushed only after BeforeValue, which has to treat the bracket as a member of the enclosing
    // level.
    empty_.push_back(true);
}

void JsonWriter::Close(char bracket)
{
    if (empty_.empty())
        throw std::logic_error(std::string("JSON: ") + bracket + " closes nothing");
    bool wasEmpty = empty_.back();
    // Popped before Indent, so that the closing bracket lines up with the line that opened it. An
    // empty pair stays together as [] or {}.
    empty_.pop_back();
    if (!wasEmpty)
        Indent();
    out_ += bracket;
}

void JsonWriter::Key(std::string_view key)
{
    BeforeValue();
    out_ += JsonString(key) + ": ";
    afterKey_ = true;
}

void JsonWriter::String(std::string_view text)
{
    BeforeValue();
    out_ += JsonString(text);
}

void JsonWriter::Number(uint64_t number)
{
    BeforeValue();
    out_ += std::to_string(number);
}

void JsonWriter::Bool(bool value)
{
    BeforeValue();
    out_ += value ? "true" : "false";
}

void JsonWriter::Null()
{
    BeforeValue();
    out_ += "null";
}

void JsonWriter::StringField(std::string_view key, std::string_view text)
{
    Key(key);
    String(text);
}

void JsonWriter::NumberField(std::string_view key, uint64_t number)
{
    Key(key);
    Number(number);
}

void JsonWriter::BoolField(std::string_view key, bool value)
{
    Key(key);
    Bool(value);
}

void JsonWriter::OptionalField(std::string_view key, const std::optional<std::string> &text)
{
    Key(key);
    if (text)
        String(*text);
    else
        Null();
}
