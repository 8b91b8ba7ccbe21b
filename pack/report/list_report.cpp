#include "report/list_report.h"

#include "base/numbers.h"
#include "base/sha256.h"
#include "branding/branding.h"
#include "file_table.h"
#include "files/range_reader.h"
#include "pe/manifest_resource.h"
#include "preflight/execution_level.h"
#include "report/json_writer.h"
#include "report/names.h"

const char kNoSetupEntry[] = "no " SETUP_PROGRAM_NAME " entry: the launcher would start nothing and end with status 0";

namespace fs = std::filesystem;

namespace {

// Resource IDs as JSON: a number, or a name as a string.
void WriteId(JsonWriter &json, const ResourceId &id)
{
    if (id.isName)
        json.String(id.Text());
    else
        json.Number(id.number);
}

// The members that name a resource: "id" and "language".
void WriteResourceKey(JsonWriter &json, const ResourceId &name, const ResourceId &language)
{
    json.Key("id");
    WriteId(json, name);
    json.Key("language");
    WriteId(json, language);
}

void WriteEntries(JsonWriter &json, const PackedFile &table, CodePage codePage, bool hash)
{
    json.Key("entries");
    json.BeginArray();
    uint64_t index = 0;
    for (const auto &entry : table.Entries()) {
        json.BeginObject();
        json.NumberField("index", ++index);
        json.StringField("name", PrintableName(entry.name, codePage, kWholeText));
        json.StringField("name_hex", HexBytes(entry.name));
        json.NumberField("size", entry.size);
        if (hash)
            json.StringField("sha256", EntrySha256(table, entry));
        json.EndObject();
    }
    json.EndArray();
}

void WriteFileTables(JsonWriter &json, const PackedFile &table, CodePage codePage, bool hash)
{
    json.Key("tables");
    json.BeginArray();
    json.BeginObject();
    json.Key("language");
    if (table.Language())
        WriteId(json, *table.Language());
    else
        json.Null();
    WriteEntries(json, table, codePage, hash);
    uint64_t total = 0;
    for (const auto &entry : table.Entries())
        total += entry.size;
    json.NumberField("files", table.Entries().size());
    json.NumberField("total_size", total);
    json.EndObject();
    json.EndArray();
}

void WriteIcons(JsonWriter &json, const ResourceTree &resources)
{
    json.Key("icons");
    json.BeginArray();
    for (const auto &group : ReadIconGroups(resources)) {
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

void WriteVersionInfo(JsonWriter &json, const ResourceTree &resources)
{
    json.Key("version_info");
    json.BeginArray();
    for (const auto &facts : ReadVersionInfo(resources)) {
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
void WriteManifests(JsonWriter &json, const ResourceTree &resources)
{
    json.Key("manifests");
    json.BeginArray();
    for (const auto &resource : resources.Resources())
        if (resource.type == ResourceId::Number(kManifestType)) {
            json.BeginObject();
            WriteResourceKey(json, resource.name, resource.language);
            json.NumberField("size", resource.data.Size());
            json.EndObject();
        }
    json.EndArray();
    const Resource *manifest = ProgramManifest(resources);
    json.Key("manifest");
    json.BeginObject();
    json.BoolField("present", manifest != nullptr);
    std::optional<std::string> level, error;
    if (manifest) {
        try {
            std::vector<unsigned char> xml = ManifestBytes(*manifest, "manifest");
            ExecutionLevel requested = RequestedExecutionLevel(ByteView(xml, "manifest"));
            if (requested != ExecutionLevel::kUnstated)
                level = LevelName(requested);
        } catch (const PackError &failure) {
            error = failure.what();
        }
    }
    json.OptionalField("execution_level", level);
    json.OptionalField("xml_error", error);
    json.EndObject();
}

// An absent subject or remedy is null.
std::optional<std::string> Given(const std::string &text)
{
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

void WriteFindings(JsonWriter &json, const PackedFile &table, const std::string &file, CodePage codePage)
{
    static const char *const kSeverities[] = {"refusal", "warning", "note"};
    auto findings = TableFindings(table, fs::u8path(file), codePage);
    if (!findings)
        findings = {{{Severity::Refusal, "no-setup", "", kNoSetupEntry, ""}}};
    json.Key("findings");
    json.BeginArray();
    for (const auto &finding : *findings) {
        json.BeginObject();
        json.StringField("severity", kSeverities[static_cast<int>(finding.severity)]);
        json.StringField("code", finding.code);
        json.OptionalField("subject", Given(finding.subject));
        json.StringField("message", finding.message);
        json.OptionalField("remedy", Given(finding.remedy));
        json.EndObject();
    }
    json.EndArray();
}

} // namespace

std::string EntrySha256(const PackedFile &table, const FileEntry &entry)
{
    Sha256 digest;
    ForEachChunk(table.EntryRange(entry), [&](const unsigned char *data, size_t size) { digest.Add(data, size); });
    return digest.Hex();
}

std::optional<std::vector<Finding>> TableFindings(const PackedFile &table, const fs::path &file, CodePage codePage)
{
    std::vector<std::string> payload;
    for (const auto &entry : table.Entries())
        payload.push_back(entry.name);
    const FileEntry *setup = SetupEntry(table.Entries());
    if (!setup)
        return std::nullopt;
    // The listed file's name stands for OUT, whose name installer detection reads.
    return CheckSetupProgram(table.EntryRange(*setup), setup->name, payload,
                             {table.Resources(), file.filename().u8string()}, codePage);
}

std::string ListJson(const std::string &file, const PackedFile &table, CodePage codePage, bool hash)
{
    JsonWriter json;
    json.BeginObject();
    json.NumberField("format", 1);
    json.StringField("file", file);
    json.StringField("kind", table.Resources() ? "launcher" : "table");
    WriteFileTables(json, table, codePage, hash);
    ResourceTree none;
    const ResourceTree &resources = table.Resources() ? *table.Resources() : none;
    WriteIcons(json, resources);
    WriteVersionInfo(json, resources);
    WriteManifests(json, resources);
    json.Key("signature");
    json.BeginObject();
    json.BoolField("present", table.HasSignature());
    json.EndObject();
    WriteFindings(json, table, file, codePage);
    json.EndObject();
    return json.Text();
}
