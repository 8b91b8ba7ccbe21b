// A report's facts as labelled rows, made once and rendered twice: as JSON, each row a member
// named by its label, and as text, each group in the form it gives itself or as "label: value"
// lines. A renderer sees the rows alone, so neither can show a fact the other lacks.
#ifndef PACK_REPORT_ROWS_H
#define PACK_REPORT_ROWS_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "report/json_writer.h"

struct Row {
    enum class Kind { kNull, kBool, kNumber, kText, kGroup, kList, kWritten };

    std::string label; // the JSON member's name, "execution_level"; empty for an item of a list
    Kind kind = Kind::kGroup;
    bool flag = false;
    uint64_t number = 0;
    std::string text;
    std::vector<Row> rows; // a group's members, or a list's items
    // How the text shows a group or a list, from its rows; by default "label: value" a row.
    std::function<void(const Row &row, std::vector<std::string> &lines)> textForm;
    // kWritten: a fact another report renders both ways: its JSON member, key and value, and
    // its text lines (textForm); a group's member only.
    std::function<void(JsonWriter &json)> json;

    Row &Add(Row row);
    // The member of that label, which the caller made: a fault when there is none.
    const Row &operator[](const std::string &member) const;
    bool IsNull() const { return kind == Kind::kNull; }
    // A leaf's value as the text shows it: "none" for null.
    std::string Text() const;
};

Row NullRow(std::string label);
Row BoolRow(std::string label, bool value);
Row NumberRow(std::string label, uint64_t value);
Row TextRow(std::string label, std::string value);
Row TextRow(std::string label, const std::optional<std::string> &value); // null when none
Row GroupRow(std::string label = {});
Row ListRow(std::string label);
Row WrittenRow(std::string label, std::function<void(JsonWriter &)> json,
               std::function<void(const Row &, std::vector<std::string> &)> text);

// The members of group as the members of the JSON object json has open.
void WriteMembers(JsonWriter &json, const Row &group);
// The lines of group's members.
std::vector<std::string> TextOf(const Row &group);
void AddText(const Row &row, std::vector<std::string> &lines);

#endif
