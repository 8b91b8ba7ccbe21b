#include "report/list_report.h"

#include <algorithm>

#include "base/numbers.h"
#include "base/unicode.h"
#include "branding/manifest_facts.h"
#include "preflight/engine_advisories.h"
#include "report/json_writer.h"
#include "report/lines.h"
#include "report/signature_report.h"
#include "table/names.h"

namespace {

// A UTF-16 unit as 4 hex digits.
std::string HexUnit(char16_t unit)
{
    return HexBytes(std::string{static_cast<char>(unit >> 8), static_cast<char>(unit & 0xff)});
}

// Resource IDs as JSON: a number, or a name as a string.
void WriteId(JsonWriter &json, const ResourceId &id)
{
    if (id.isName)
        json.String(id.Text());
    else
        json.Number(id.number);
}

// A name's text, a lone surrogate as the text "\\udXXX", and its UTF-16 units in hex, 4 digits
// each: the id as shown is for reading, and two names it shows alike differ in these.
void WriteIdName(JsonWriter &json, const std::string &field, const ResourceId &id)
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
    json.StringField(field + "_name", text);
    json.StringField(field + "_utf16", units);
}

// The members that name a resource: "id" and "language", and for a name its text and units.
void WriteResourceKey(JsonWriter &json, const ResourceId &name, const ResourceId &language)
{
    json.Key("id");
    WriteId(json, name);
    WriteIdName(json, "id", name);
    json.Key("language");
    WriteId(json, language);
    WriteIdName(json, "language", language);
}

// The installer engine of a program: null for other entries, "unknown" where no engine's marks are.
void WriteEngine(JsonWriter &json, const std::optional<InstallerEngine> &engine)
{
    json.Key("engine");
    if (!engine) {
        json.Null();
        return;
    }
    json.BeginObject();
    json.StringField("name", NamesOf(engine->kind).name);
    json.OptionalField("version", Given(engine->version));
    json.EndObject();
}

void WriteEntries(JsonWriter &json, const ListedFile &listed)
{
    json.Key("entries");
    json.BeginArray();
    uint64_t index = 0;
    for (const auto &entry : listed.entries) {
        json.BeginObject();
        json.NumberField("index", ++index);
        json.StringField("name", PrintableName(entry.name, listed.codePage, kWholeText));
        json.StringField("name_hex", HexBytes(entry.name));
        json.NumberField("size", entry.size);
        if (entry.sha256)
            json.StringField("sha256", *entry.sha256);
        WriteEngine(json, entry.engine);
        WriteSignatures(json, entry.signature);
        json.EndObject();
    }
    json.EndArray();
}

uint64_t TotalSize(const ListedFile &listed)
{
    uint64_t total = 0;
    for (const auto &entry : listed.entries)
        total += entry.size;
    return total;
}

void WriteFileTables(JsonWriter &json, const ListedFile &listed)
{
    json.Key("tables");
    json.BeginArray();
    json.BeginObject();
    json.Key("language");
    if (listed.language)
        WriteId(json, *listed.language);
    else
        json.Null();
    WriteEntries(json, listed);
    json.NumberField("files", listed.entries.size());
    json.NumberField("total_size", TotalSize(listed));
    json.EndObject();
    json.EndArray();
}

void WriteIcons(JsonWriter &json, const std::vector<IconGroupFacts> &icons)
{
    json.Key("icons");
    json.BeginArray();
    for (const auto &group : icons) {
        json.BeginObject();
        WriteResourceKey(json, group.name, group.language);
        json.Key("images");
        json.BeginArray();
        for (const auto &image : group.images) {
            json.BeginObject();
            json.NumberField("id", image.id);
            json.NumberField("width", image.width);
            json.NumberField("height", image.height);
            json.NumberField("bit_count", image.bitCount);
            json.BoolField("present", image.present);
            json.BoolField("png", image.png);
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
}

void WriteVersionInfo(JsonWriter &json, const std::vector<VersionInfoFacts> &versions)
{
    json.Key("version_info");
    json.BeginArray();
    for (const auto &facts : versions) {
        json.BeginObject();
        WriteResourceKey(json, facts.name, facts.language);
        json.BoolField("malformed", facts.malformed);
        json.OptionalField("file_version", facts.malformed ? std::nullopt : std::optional(facts.fileVersion));
        json.OptionalField("product_version",
                           facts.malformed ? std::nullopt : std::optional(facts.productVersion));
        json.Key("strings");
        json.BeginArray();
        for (const auto &string : facts.strings) {
            json.BeginObject();
            json.StringField("key", string.key);
            json.StringField("value", string.value);
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
}

// Every manifest resource, then the program's own (ID 1) with the level it requests.
void WriteManifests(JsonWriter &json, const ListedFile &listed)
{
    json.Key("manifests");
    json.BeginArray();
    for (const auto &manifest : listed.branding.manifests) {
        json.BeginObject();
        WriteResourceKey(json, manifest.name, manifest.language);
        json.NumberField("size", manifest.size);
        json.EndObject();
    }
    json.EndArray();
    json.Key("manifest");
    json.BeginObject();
    json.BoolField("present", listed.manifest.present);
    const std::optional<ManifestFacts> &read = listed.manifest.read;
    json.OptionalField("execution_level", read && read->level != ExecutionLevel::kUnstated
                                              ? std::optional(LevelName(read->level))
                                              : std::nullopt);
    json.OptionalField("xml_error", listed.manifest.xmlError);
    json.EndObject();
}

// The findings, each naming its remedy by its index in "remedies", which holds each once.
void WriteFindings(JsonWriter &json, const std::vector<Finding> &findings)
{
    std::vector<std::string> remedies;
    json.Key("findings");
    json.BeginArray();
    for (const auto &finding : findings) {
        json.BeginObject();
        json.StringField("severity", WordsOf(finding.severity).word);
        json.StringField("code", CodeName(finding.code));
        json.OptionalField("subject", Given(finding.subject));
        json.StringField("message", finding.message);
        json.Key("remedy");
        if (finding.remedy.empty()) {
            json.Null();
        } else {
            auto known = std::find(remedies.begin(), remedies.end(), finding.remedy);
            json.Number(known - remedies.begin());
            if (known == remedies.end())
                remedies.push_back(finding.remedy);
        }
        json.BoolField("accepted", finding.accepted);
        json.EndObject();
    }
    json.EndArray();
    json.Key("remedies");
    json.BeginArray();
    for (const auto &remedy : remedies)
        json.String(remedy);
    json.EndArray();
}

// "32x32 4-bit" and what else list says of one image of an icon group.
std::string IconImageText(const IconImageFacts &image)
{
    std::string text = std::to_string(image.width) + "x" + std::to_string(image.height) + " " +
                       std::to_string(image.bitCount) + "-bit";
    if (!image.present)
        return text + " (image " + std::to_string(image.id) + " missing)";
    return image.png ? text + " PNG" : text;
}

// A line for each icon group, version resource (and its strings) and manifest, or "none".
std::vector<std::string> BrandingLines(const BrandingFacts &branding)
{
    std::vector<std::string> lines;
    for (const auto &group : branding.icons) {
        std::string line = "icon " + group.name.Text() + ":";
        if (group.images.empty())
            line += " no images";
        for (size_t i = 0; i < group.images.size(); i++)
            line += (i ? ", " : " ") + IconImageText(group.images[i]);
        lines.push_back(line);
    }
    if (branding.icons.empty())
        lines.push_back("icon: none");
    for (const auto &facts : branding.versions) {
        std::string name = "version info " + facts.name.Text() + ": ";
        lines.push_back(facts.malformed ? name + "malformed"
                                        : name + "file " + facts.fileVersion + ", product " + facts.productVersion);
        for (const auto &string : facts.strings)
            lines.push_back("  " + string.key + ": " + string.value);
    }
    if (branding.versions.empty())
        lines.push_back("version info: none");
    for (const auto &manifest : branding.manifests)
        lines.push_back("manifest " + manifest.name.Text() + ": " + std::to_string(manifest.size) + " bytes");
    if (branding.manifests.empty())
        lines.push_back("manifest: none");
    return lines;
}

// "    786432  data1.cab", with the entry's SHA-256 before its name when hashed.
std::string EntryLine(const ListedEntry &entry, CodePage codePage)
{
    std::string size = std::to_string(entry.size);
    return std::string(size.size() < 10 ? 10 - size.size() : 0, ' ') + size + "  " +
           (entry.sha256 ? *entry.sha256 + "  " : "") + PrintableName(entry.name, codePage, kWholeText);
}

} // namespace

std::string ListText(const ListedFile &listed)
{
    std::vector<std::string> lines;
    for (const auto &entry : listed.entries) {
        lines.push_back(EntryLine(entry, listed.codePage));
        if (entry.engine && entry.engine->kind != EngineKind::Unknown)
            lines.push_back(std::string(12, ' ') + "made with " + EngineText(*entry.engine));
        if (entry.signature)
            lines.push_back(std::string(12, ' ') + SignatureSummary(*entry.signature));
    }
    lines.push_back(std::to_string(listed.entries.size()) + (listed.entries.size() == 1 ? " file, " : " files, ") +
                    std::to_string(TotalSize(listed)) + " bytes");
    if (listed.launcher)
        for (auto &line : BrandingLines(listed.branding))
            lines.push_back(std::move(line));
    if (listed.signature)
        for (auto &line : SignatureLines(*listed.signature))
            lines.push_back(std::move(line));
    for (auto &line : FindingLines(listed.findings))
        lines.push_back(std::move(line));
    if (listed.findings.empty())
        lines.push_back(Quoted(*listed.setupName) +
                        ": no warnings: a Windows program that imports only known DLLs, API sets and files of "
                        "the payload");
    return TextLines(lines);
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
    WriteFileTables(json, listed);
    WriteIcons(json, listed.branding.icons);
    WriteVersionInfo(json, listed.branding.versions);
    WriteManifests(json, listed);
    WriteSignatures(json, listed.signature);
    WriteFindings(json, listed.findings);
    json.EndObject();
    return json.Text();
}
