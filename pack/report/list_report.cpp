#include "report/list_report.h"

#include "base/numbers.h"
#include "base/sha256.h"
#include "branding/branding.h"
#include "output/range_reader.h"
#include "preflight/execution_level.h"
#include "report/json_writer.h"
#include "report/names.h"

const char kNoSetupEntry[] = "no setup.exe entry: the launcher would start nothing and end with status 0";

namespace {

// Resource IDs as JSON: a number, or a name as a string.
void WriteId(JsonWriter &json, const ResourceId &id)
{
    if (id.isName)
        json.String(id.Text());
    else
        json.Number(id.number);
}

void WriteEntries(JsonWriter &json, const TableView &table, CodePage codePage, bool hash)
{
    json.Key("entries");
    json.BeginArray();
    uint64_t index = 0;
    for (const auto &entry : table.Entries()) {
        json.BeginObject();
        json.Key("index");
        json.Number(++index);
        json.Key("name");
        json.String(PrintableName(entry.name, codePage));
        json.Key("name_hex");
        json.String(HexBytes(entry.name));
        json.Key("size");
        json.Number(entry.size);
        if (hash) {
            json.Key("sha256");
            json.String(EntrySha256(table, entry));
        }
        json.EndObject();
    }
    json.EndArray();
}

void WriteTables(JsonWriter &json, const TableView &table, CodePage codePage, bool hash)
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
    json.Key("files");
    json.Number(table.Entries().size());
    json.Key("total_size");
    json.Number(total);
    json.EndObject();
    json.EndArray();
}

void WriteIcons(JsonWriter &json, const ResourceTree &resources)
{
    json.Key("icons");
    json.BeginArray();
    for (const auto &group : ReadIconGroups(resources)) {
        json.BeginObject();
        json.Key("id");
        WriteId(json, group.name);
        json.Key("language");
        WriteId(json, group.language);
        json.Key("images");
        json.BeginArray();
        for (const auto &image : group.images) {
            json.BeginObject();
            json.Key("id");
            json.Number(image.id);
            json.Key("width");
            json.Number(image.width);
            json.Key("height");
            json.Number(image.height);
            json.Key("bit_count");
            json.Number(image.bitCount);
            json.Key("present");
            json.Bool(image.present);
            json.Key("png");
            json.Bool(image.png);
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
        json.Key("id");
        WriteId(json, facts.name);
        json.Key("language");
        WriteId(json, facts.language);
        json.Key("malformed");
        json.Bool(facts.malformed);
        json.Key("file_version");
        facts.malformed ? json.Null() : json.String(facts.fileVersion);
        json.Key("product_version");
        facts.malformed ? json.Null() : json.String(facts.productVersion);
        json.Key("strings");
        json.BeginArray();
        for (const auto &[key, value] : facts.strings) {
            json.BeginObject();
            json.Key("key");
            json.String(key);
            json.Key("value");
            json.String(value);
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
            json.Key("id");
            WriteId(json, resource.name);
            json.Key("language");
            WriteId(json, resource.language);
            json.Key("size");
            json.Number(resource.data.Size());
            json.EndObject();
        }
    json.EndArray();
    const Resource *manifest = ProgramManifest(resources);
    json.Key("manifest");
    json.BeginObject();
    json.Key("present");
    json.Bool(manifest != nullptr);
    std::optional<std::string> level, error;
    if (manifest) {
        try {
            std::vector<unsigned char> xml = manifest->data.Read();
            ExecutionLevel requested = RequestedExecutionLevel(ByteView(xml, "manifest"));
            if (requested != ExecutionLevel::kUnstated)
                level = LevelName(requested);
        } catch (const PackError &failure) {
            error = failure.what();
        }
    }
    json.Key("execution_level");
    level ? json.String(*level) : json.Null();
    json.Key("xml_error");
    error ? json.String(*error) : json.Null();
    json.EndObject();
}

void WriteFinding(JsonWriter &json, const char *severity, const char *code, const std::string *subject,
                  const std::string &message, const std::string *remedy)
{
    json.BeginObject();
    json.Key("severity");
    json.String(severity);
    json.Key("code");
    json.String(code);
    json.Key("subject");
    subject ? json.String(*subject) : json.Null();
    json.Key("message");
    json.String(message);
    json.Key("remedy");
    remedy ? json.String(*remedy) : json.Null();
    json.EndObject();
}

void WriteFindings(JsonWriter &json, const TableView &table)
{
    json.Key("findings");
    json.BeginArray();
    if (auto findings = TableFindings(table)) {
        for (const auto &finding : *findings)
            WriteFinding(json, finding.refusal ? "refusal" : "warning", "", nullptr, finding.message,
                         &finding.remedy);
    } else {
        WriteFinding(json, "refusal", "no-setup", nullptr, kNoSetupEntry, nullptr);
    }
    json.EndArray();
}

} // namespace

std::string EntrySha256(const TableView &table, const FileEntry &entry)
{
    Sha256 digest;
    ForEachChunk(table.EntryRange(entry), [&](const unsigned char *data, size_t size) { digest.Add(data, size); });
    return digest.Hex();
}

std::optional<std::vector<Finding>> TableFindings(const TableView &table)
{
    std::vector<std::string> payload;
    for (const auto &entry : table.Entries())
        payload.push_back(entry.name);
    const FileEntry *setup = SetupEntry(table.Entries());
    if (!setup)
        return std::nullopt;
    const ResourceTree *resources = table.Resources();
    return CheckSetupProgram(table.EntryRange(*setup), setup->name, payload,
                             resources ? ProgramManifest(*resources) : nullptr);
}

std::string ListJson(const std::string &file, const TableView &table, CodePage codePage, bool hash)
{
    JsonWriter json;
    json.BeginObject();
    json.Key("format");
    json.Number(1);
    json.Key("file");
    json.String(file);
    json.Key("kind");
    json.String(table.Resources() ? "launcher" : "table");
    WriteTables(json, table, codePage, hash);
    ResourceTree none;
    const ResourceTree &resources = table.Resources() ? *table.Resources() : none;
    WriteIcons(json, resources);
    WriteVersionInfo(json, resources);
    WriteManifests(json, resources);
    json.Key("signature");
    json.BeginObject();
    json.Key("present");
    json.Bool(table.HasSignature());
    json.EndObject();
    WriteFindings(json, table);
    json.EndObject();
    return json.Text();
}
