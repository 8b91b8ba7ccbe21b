/*
 * Turns a ListedFile into the list report, as text or as JSON, from one kind of row tree, so that
 * both forms draw on the same facts. ListRows builds the tree; ListJson writes its members after a
 * few header fields, and ListText collects lines from it, using the textForm functions set on rows
 * that need their own layout. Those functions look values up by label, so renaming a label means
 * changing its readers here too. Some rows keep references into the ListedFile, which must
 * therefore outlive the tree.
 */
#include "report/list_report.h"

#include <algorithm>
#include <sstream>

#include "base/numbers.h"
#include "base/unicode.h"
#include "branding/manifest_facts.h"
#include "preflight/engine_advisories.h"
#include "report/json_writer.h"
#include "report/lines.h"
#include "report/rows.h"
#include "report/signature_report.h"
#include "table/names.h"

namespace {

// A UTF-16 unit as 4 hex digits.
std::string HexUnit(char16_t unit)
{
    // The high byte goes first whatever the machine's byte order: the unit 0xD83D is passed on as
    // the bytes D8 and 3D.
    return HexBytes(std::string{static_cast<char>(unit >> 8), static_cast<char>(unit & 0xff)});
}

// A resource's id as a row: a number, or a name as its text.
Row IdRow(const std::string &label, const ResourceId &id)
{
    return id.isName ? TextRow(label, id.Text()) : NumberRow(label, id.number);
}

// For a name, its text, a lone surrogate as the text "\\udXXX", and its UTF-16 units in hex, 4
// digits each: the id as shown is for reading, and two names it shows alike differ in these.
void AddIdName(Row &group, const std::string &label, const ResourceId &id)
{
    if (!id.isName)
        return;
    std::string text, units;
    for (size_t at = 0; at < id.name.size();) {
        size_t from = at;
        if (auto code = NextUtf16(id.name, at))
            PutUtf8(text, *code);
        else
            text += "\\u" + HexUnit(id.name[from]);
    }
    for (char16_t unit : id.name)
        units += HexUnit(unit);
    group.Add(TextRow(label + "_name", text));
    group.Add(TextRow(label + "_utf16", units));
}

// The rows that name a resource: "id" and "language", and for a name its text and units.
Row ResourceRow(const ResourceId &name, const ResourceId &language)
{
    // A numeric id or language yields just its own row; a named one adds a "_name" and a "_utf16"
    // row under the same label.
    Row group = GroupRow();
    group.Add(IdRow("id", name));
    AddIdName(group, "id", name);
    group.Add(IdRow("language", language));
    AddIdName(group, "language", language);
    return group;
}

// The installer engine of a program: null for other entries, "unknown" where no engine's marks are.
Row EngineRow(const std::optional<InstallerEngine> &engine)
{
    if (!engine)
        return NullRow("engine");
    Row row = GroupRow("engine");
    row.Add(TextRow("name", std::string(NamesOf(engine->kind).name)));
    // An empty version becomes null, which is what EntryText tests before it adds the version to
    // its line.
    row.Add(TextRow("version", Given(engine->version)));
    return row;
}

// The JSON and the text of this row each come from a function of their own. Both hold signature by
// reference, so it must live until the row has been written. With summary, the text is one
// indented line to go under a table entry; without, it is the full set of lines, used for the
// listed file itself. A missing signature adds no text line.
Row SignatureRow(const std::optional<JudgedSignatures> &signature, bool summary)
{
    return WrittenRow(
        "signature", [&signature](JsonWriter &json) { WriteSignatures(json, signature); },
        [&signature, summary](const Row &, std::vector<std::string> &lines) {
            if (signature && summary)
                lines.push_back(std::string(12, ' ') + SignatureSummary(*signature));
            else if (signature)
                for (auto &line : SignatureLines(*signature))
                    lines.push_back(std::move(line));
        });
}

// "    786432  data1.cab", with the entry's SHA-256 before its name when hashed; then what made
// a program and its signature.
void EntryText(const Row &entry, std::vector<std::string> &lines)
{
    std::string size = entry["size"].Text();
    std::string sha256;
    // EntriesRow adds this row only for an entry that was hashed, so it is searched for and may be
    // absent, leaving sha256 empty.
    for (const Row &row : entry.rows)
        if (row.label == "sha256")
            sha256 = row.text + "  ";
    // The size is right-aligned in 10 columns and followed by two spaces, so a name without a hash
    // starts after 12 columns, the same indent as the engine and signature lines below it. The
    // size 786432 has 6 digits and gets 4 spaces. The comparison guards the unsigned subtraction,
    // which would wrap for a size of more than 10 digits.
    lines.push_back(std::string(size.size() < 10 ? 10 - size.size() : 0, ' ') + size + "  " + sha256 +
                    entry["name"].text);
    const Row &engine = entry["engine"];
    // Neither a null engine (no program) nor an unknown one is worth a line. The comparison uses
    // the same NamesOf entry that EngineRow wrote, so the two stay in step if the word changes.
    if (!engine.IsNull() && engine["name"].text != NamesOf(EngineKind::Unknown).name)
        lines.push_back(std::string(12, ' ') + "made with " + engine["name"].text +
                        (engine["version"].IsNull() ? "" : " " + engine["version"].text));
    AddText(entry["signature"], lines);
}

Row EntriesRow(const ListedFile &listed)
{
    Row entries = ListRow("entries");
    uint64_t index = 0;
    for (const auto &entry : listed.entries) {
        Row &row = entries.Add(GroupRow());
        row.textForm = EntryText;
        // Incremented before use, so the first entry has index 1.
        row.Add(NumberRow("index", ++index));
        row.Add(TextRow("name", PrintableName(entry.name, listed.codePage, kWholeText)));
        // The readable name depends on the code page it is decoded with; these digits give the
        // stored bytes regardless of it.
        row.Add(TextRow("name_hex", HexBytes(entry.name)));
        row.Add(NumberRow("size", entry.size));
        if (entry.sha256)
            row.Add(TextRow("sha256", *entry.sha256));
        row.Add(EngineRow(entry.engine));
        row.Add(SignatureRow(entry.signature, true));
    }
    return entries;
}

uint64_t TotalSize(const ListedFile &listed)
{
    uint64_t total = 0;
    for (const auto &entry : listed.entries)
        total += entry.size;
    return total;
}

// The entries, then "3 files, 148341 bytes", the table's language and the entry it starts.
void TableText(const Row &table, std::vector<std::string> &lines)
{
    for (const Row &entry : table["entries"].rows)
        AddText(entry, lines);
    // Read as a number to choose the word: 1 gives "1 file", while 0 and 2 give "0 files" and "2
    // files".
    uint64_t files = table["files"].number;
    lines.push_back(std::to_string(files) + (files == 1 ? " file, " : " files, ") + table["total_size"].Text() +
                    " bytes");
    lines.push_back("language: " + table["language"].Text());
    lines.push_back("setup program: " + table["setup"].Text());
}

// Wraps the one table of the file in a list. The language and setup rows are added even when there
// is nothing to put in them, as null, because TableText looks both up unconditionally.
Row TablesRow(const ListedFile &listed)
{
    Row tables = ListRow("tables");
    tables.textForm = [](const Row &row, std::vector<std::string> &lines) {
        for (const Row &table : row.rows)
            AddText(table, lines);
    };
    Row &table = tables.Add(GroupRow());
    table.textForm = TableText;
    table.Add(listed.language ? IdRow("language", *listed.language) : NullRow("language"));
    table.Add(EntriesRow(listed));
    table.Add(NumberRow("files", listed.entries.size()));
    table.Add(NumberRow("total_size", TotalSize(listed)));
    table.Add(TextRow("setup", listed.setupName ? std::optional(PrintableName(*listed.setupName, listed.codePage,
                                                                              kWholeText))
                                                : std::nullopt));
    return tables;
}

// "32x32 4-bit" and what else list says of one image of an icon group.
std::string IconImageText(const Row &image)
{
    std::string text = image["width"].Text() + "x" + image["height"].Text() + " " + image["bit_count"].Text() + "-bit";
    // A missing image ends the text here, so its PNG flag is not looked at. A 48x48 image of 32
    // bits with id 7 and no data reads "48x48 32-bit (image 7 missing)".
    if (!image["present"].flag)
        return text + " (image " + image["id"].Text() + " missing)";
    return image["png"].flag ? text + " PNG" : text;
}

// A line for each icon group, or "none" for a launcher without.
Row IconsRow(const std::vector<IconGroupFacts> &icons, bool launcher)
{
    // An empty list is mentioned only for a launcher; for a bare table the text says nothing of
    // icons. The version and manifest lists below follow the same rule.
    Row list = ListRow("icons");
    list.textForm = [launcher](const Row &row, std::vector<std::string> &lines) {
        for (const Row &group : row.rows) {
            std::string line = "icon " + group["id"].Text() + ":";
            const std::vector<Row> &images = group["images"].rows;
            if (images.empty())
                line += " no images";
            // The first image follows the colon after a space and later ones after a comma, as in
            // "icon 1: 16x16 4-bit, 32x32 32-bit PNG".
            for (size_t i = 0; i < images.size(); i++)
                line += (i ? ", " : " ") + IconImageText(images[i]);
            lines.push_back(line);
        }
        if (row.rows.empty() && launcher)
            lines.push_back("icon: none");
    };
    for (const auto &group : icons) {
        Row &row = list.Add(ResourceRow(group.name, group.language));
        Row &images = row.Add(ListRow("images"));
        for (const auto &image : group.images) {
            Row &each = images.Add(GroupRow());
            each.Add(NumberRow("id", image.id));
            each.Add(NumberRow("width", image.width));
            each.Add(NumberRow("height", image.height));
            each.Add(NumberRow("bit_count", image.bitCount));
            each.Add(BoolRow("present", image.present));
            each.Add(BoolRow("png", image.png));
        }
    }
    return list;
}

// Each version resource with its numbers and strings, or "none" for a launcher without.
Row VersionInfoRow(const std::vector<VersionInfoFacts> &versions, bool launcher)
{
    Row list = ListRow("version_info");
    list.textForm = [launcher](const Row &row, std::vector<std::string> &lines) {
        for (const Row &facts : row.rows) {
            std::string name = "version info " + facts["id"].Text() + ": ";
            lines.push_back(facts["malformed"].flag ? name + "malformed"
                                                    : name + "file " + facts["file_version"].Text() + ", product " +
                                                          facts["product_version"].Text());
            // Strings are printed for a malformed resource too, if some were read from it.
            for (const Row &string : facts["strings"].rows)
                lines.push_back("  " + string["key"].text + ": " + string["value"].text);
        }
        if (row.rows.empty() && launcher)
            lines.push_back("version info: none");
    };
    for (const auto &facts : versions) {
        Row &row = list.Add(ResourceRow(facts.name, facts.language));
        row.Add(BoolRow("malformed", facts.malformed));
        // The version numbers of a malformed resource are given as null, so that a reader of the
        // JSON cannot take them for real ones. The text form tests the malformed flag first and
        // does not reach them.
        row.Add(TextRow("file_version", facts.malformed ? std::nullopt : std::optional(facts.fileVersion)));
        row.Add(TextRow("product_version", facts.malformed ? std::nullopt : std::optional(facts.productVersion)));
        Row &strings = row.Add(ListRow("strings"));
        for (const auto &string : facts.strings) {
            Row &each = strings.Add(GroupRow());
            each.Add(TextRow("key", string.key));
            each.Add(TextRow("value", string.value));
        }
    }
    return list;
}

// Every manifest resource with its size, or "none" for a launcher without.
Row ManifestsRow(const ListedFile &listed)
{
    Row list = ListRow("manifests");
    list.textForm = [launcher = listed.launcher](const Row &row, std::vector<std::string> &lines) {
        for (const Row &manifest : row.rows)
            lines.push_back("manifest " + manifest["id"].Text() + ": " + manifest["size"].Text() + " bytes");
        if (row.rows.empty() && launcher)
            lines.push_back("manifest: none");
    };
    // The second Add is called on the row the first one returns, so the size lands in the
    // manifest's own group, beside its id and language.
    for (const auto &manifest : listed.branding.manifests)
        list.Add(ResourceRow(manifest.name, manifest.language)).Add(NumberRow("size", manifest.size));
    return list;
}

// The program's own manifest (ID 1): the level it requests, or why it cannot be read.
Row ManifestRow(const ListedFile &listed)
{
    Row row = GroupRow("manifest");
    row.textForm = [](const Row &manifest, std::vector<std::string> &lines) {
        // Without this manifest the text has no line from here, though the JSON still gets the
        // group, with present false.
        if (!manifest["present"].flag)
            return;
        lines.push_back("execution level: " + manifest["execution_level"].Text());
        if (!manifest["xml_error"].IsNull())
            lines.push_back("manifest XML error: " + manifest["xml_error"].text);
    };
    row.Add(BoolRow("present", listed.manifest.present));
    const std::optional<ManifestFacts> &read = listed.manifest.read;
    // Null covers two cases: the manifest was not read, or it was read and states no level. The
    // xml_error row beside it tells of a failure to parse.
    row.Add(TextRow("execution_level", read && read->level != ExecutionLevel::kUnstated
                                           ? std::optional(LevelName(read->level))
                                           : std::nullopt));
    row.Add(TextRow("xml_error", listed.manifest.xmlError));
    return row;
}

// The findings, each naming its remedy by its index in "remedies", which holds each once; the
// text shows them as FindingText does, wrapped at width if given, or, without any, that
// setup.exe raised none.
void AddFindings(Row &root, const ListedFile &listed, std::optional<size_t> width)
{
    Row &findings = root.Add(ListRow("findings"));
    Row &remedies = root.Add(ListRow("remedies"));
    remedies.textForm = [](const Row &, std::vector<std::string> &) {}; // with each finding's line
    findings.textForm = [&listed, width](const Row &, std::vector<std::string> &lines) {
        // The text is made from listed.findings, not from the rows, so that wrapping and the
        // dropping of repeated remedies stay with FindingText. Its result is one block, split here
        // because text forms hand over single lines, which TextLines later ends again.
        std::istringstream text(FindingText(listed.findings, {}, width));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        // setupName must be set whenever findings is empty, as it is read without a test.
        // CheckListedSetup keeps to this by giving a table without a setup entry a kNoSetup
        // refusal.
        if (listed.findings.empty())
            lines.push_back(Quoted(*listed.setupName) +
                            ": no warnings: a Windows program that imports only known DLLs, API sets and files "
                            "of the payload");
    };
    // Holds the remedies in the order of their rows, so that a position in it is also an index
    // into the remedies list.
    std::vector<std::string> known;
    for (const auto &finding : listed.findings) {
        Row &row = findings.Add(GroupRow());
        row.Add(TextRow("severity", std::string(WordsOf(finding.severity).word)));
        row.Add(TextRow("code", std::string(CodeName(finding.code))));
        row.Add(TextRow("subject", Given(finding.subject)));
        row.Add(TextRow("message", finding.message));
        auto at = std::find(known.begin(), known.end(), finding.remedy);
        if (finding.remedy.empty()) {
            row.Add(NullRow("remedy"));
        } else {
            // For a remedy not seen before, at is the end of known, and the difference is the
            // index it is about to get. It has to be taken before push_back, which invalidates at.
            // Findings with the remedies A, B, A get 0, 1, 0, and one without a remedy gets null
            // and uses up no index.
            row.Add(NumberRow("remedy", at - known.begin()));
            if (at == known.end()) {
                known.push_back(finding.remedy);
                remedies.Add(TextRow("", finding.remedy));
            }
        }
        row.Add(BoolRow("accepted", finding.accepted));
    }
}

// Every fact of list, once.
Row ListRows(const ListedFile &listed, std::optional<size_t> width = std::nullopt)
{
    // The order of the calls is the order of the report's sections. The width matters only to the
    // text of the findings, which is why ListJson leaves it out.
    Row root = GroupRow();
    root.Add(TablesRow(listed));
    root.Add(IconsRow(listed.branding.icons, listed.launcher));
    root.Add(VersionInfoRow(listed.branding.versions, listed.launcher));
    root.Add(ManifestsRow(listed));
    root.Add(ManifestRow(listed));
    root.Add(SignatureRow(listed.signature, false));
    AddFindings(root, listed, width);
    return root;
}

} // namespace

std::string ListText(const ListedFile &listed, std::optional<size_t> width)
{
    // Each collected line is quoted by TextLines on its way out, so the text forms above can put
    // names and version strings into their lines as they stand.
    return TextLines(TextOf(ListRows(listed, width)));
}

std::string ListJson(const ListedFile &listed)
{
    JsonWriter json;
    json.BeginObject();
    json.NumberField("format", 2);
    json.StringField("file", listed.file);
    json.StringField("kind", listed.launcher ? "launcher" : "table");
    json.Key("code_page");
    if (listed.codePage)
        json.Number(*listed.codePage);
    else
        json.Null();
    // The rows are written into the object already open, so tables, icons and the rest stand
    // beside format and file, not one level deeper.
    WriteMembers(json, ListRows(listed));
    json.EndObject();
    return json.Text();
}
