/*
 * Holds facts as a tree of labelled rows and renders that tree in two ways. The builders set a
 * label, a kind and the field that kind reads, and Add hangs rows under a group or list. For JSON,
 * WriteMembers writes keys and WriteValue writes values, each calling the other to descend into
 * nested groups. For text, TextOf and AddText collect lines.
 */
#include "report/rows.h"

#include <stdexcept>

namespace {

void WriteValue(JsonWriter &json, const Row &row)
{
    switch (row.kind) {
    case Row::Kind::kNull: json.Null(); break;
    case Row::Kind::kBool: json.Bool(row.flag); break;
    case Row::Kind::kNumber: json.Number(row.number); break;
    case Row::Kind::kText: json.String(row.text); break;
    // Such a row writes its own key, which an array cannot hold. WriteMembers handles it before
    // calling WriteValue, so only a list item gets here.
    case Row::Kind::kWritten: throw std::logic_error("a written row " + row.label + " in a list");
    case Row::Kind::kGroup:
        json.BeginObject();
        WriteMembers(json, row);
        json.EndObject();
        break;
    case Row::Kind::kList:
        json.BeginArray();
        for (const Row &item : row.rows)
            WriteValue(json, item);
        json.EndArray();
        break;
    }
}

Row Leaf(std::string label, Row::Kind kind)
{
    Row row;
    row.label = std::move(label);
    row.kind = kind;
    return row;
}

// "execution_level" as the text says it: "execution level".
std::string Spoken(std::string label)
{
    for (char &c : label)
        if (c == '_')
            c = ' ';
    return label;
}

} // namespace

// The reference points into rows: a later Add to the same parent may move the storage and
// invalidate it, so fill a child before adding its sibling.
Row &Row::Add(Row row)
{
    rows.push_back(std::move(row));
    return rows.back();
}

const Row &Row::operator[](const std::string &member) const
{
    // With duplicate labels the first row wins.
    for (const Row &row : rows)
        if (row.label == member)
            return row;
    throw std::logic_error("no row " + member + " in " + label);
}

std::string Row::Text() const
{
    switch (kind) {
    case Kind::kNull: return "none";
    case Kind::kBool: return flag ? "yes" : "no";
    case Kind::kNumber: return std::to_string(number);
    default: return text;
    }
}

Row NullRow(std::string label) { return Leaf(std::move(label), Row::Kind::kNull); }

Row BoolRow(std::string label, bool value)
{
    Row row = Leaf(std::move(label), Row::Kind::kBool);
    row.flag = value;
    return row;
}

Row NumberRow(std::string label, uint64_t value)
{
    Row row = Leaf(std::move(label), Row::Kind::kNumber);
    row.number = value;
    return row;
}

Row TextRow(std::string label, std::string value)
{
    Row row = Leaf(std::move(label), Row::Kind::kText);
    row.text = std::move(value);
    return row;
}

Row TextRow(std::string label, const std::optional<std::string> &value)
{
    // *value picks the std::string overload, so this does not recurse.
    return value ? TextRow(std::move(label), *value) : NullRow(std::move(label));
}

Row GroupRow(std::string label) { return Leaf(std::move(label), Row::Kind::kGroup); }

Row ListRow(std::string label) { return Leaf(std::move(label), Row::Kind::kList); }

Row WrittenRow(std::string label, std::function<void(JsonWriter &)> json,
               std::function<void(const Row &, std::vector<std::string> &)> text)
{
    Row row = Leaf(std::move(label), Row::Kind::kWritten);
    row.json = std::move(json);
    row.textForm = std::move(text);
    return row;
}

void WriteMembers(JsonWriter &json, const Row &group)
{
    for (const Row &row : group.rows) {
        if (row.kind == Row::Kind::kWritten) {
            row.json(json);
            continue;
        }
        json.Key(row.label);
        WriteValue(json, row);
    }
}

void AddText(const Row &row, std::vector<std::string> &lines)
{
    // Tested before the kind, so a row's own form replaces its heading, indentation and members
    // alike.
    if (row.textForm)
        return row.textForm(row, lines);
    if (row.kind != Row::Kind::kGroup && row.kind != Row::Kind::kList) {
        lines.push_back(Spoken(row.label) + ": " + row.Text());
        return;
    }
    if (!row.label.empty())
        lines.push_back(Spoken(row.label) + ":");
    for (const Row &member : row.rows) {
        // Collected apart so that each labelled level indents all lines below it by two spaces:
        // number c = 1 in group b in group a gives "a:", "  b:", "    c: 1".
        std::vector<std::string> inner;
        AddText(member, inner);
        for (const std::string &line : inner)
            lines.push_back((row.label.empty() ? "" : "  ") + line);
    }
}

// Skips the group's own label and textForm, so its members start unindented.
std::vector<std::string> TextOf(const Row &group)
{
    std::vector<std::string> lines;
    for (const Row &row : group.rows)
        AddText(row, lines);
    return lines;
}
