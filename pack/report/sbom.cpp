#include "report/sbom.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/numbers.h"
#include "base/timestamp.h"
#include "base/uuid.h"
#include "report/json_writer.h"
#include "table/names.h"

namespace fs = std::filesystem;

namespace {

// The namespace of the serial numbers: each is the version 5 UUID of the subject's SHA-256,
// in lower-case hex, in it, so that anyone can derive it again from sha256sum's digest.
const Uuid kSerialNamespace = {0x21, 0xe9, 0xc5, 0x35, 0x2a, 0x1e, 0x4e, 0xfa,
                               0x96, 0xf8, 0x10, 0xf3, 0x1d, 0xdd, 0x28, 0x1e};
// What the schema takes as a version; a longer one stays a property.
const size_t kLongestVersion = 1024;

// A component of the document: the subject, or an entry of its table.
struct Component {
    std::string ref;
    std::string type;
    std::string name;
    std::string sha256;
    std::optional<std::string> version;
    std::optional<std::string> supplier;
    std::vector<std::pair<std::string, std::string>> properties; // names without the namespace
};

// The first value of key among the strings of a version resource, unless empty.
std::optional<std::string> VersionValue(const std::vector<VersionString> &strings, const char *key)
{
    auto found = std::find_if(strings.begin(), strings.end(),
                              [&](const VersionString &string) { return string.key == key; });
    if (found == strings.end() || found->value.empty())
        return std::nullopt;
    return found->value;
}

// What the Properties page of a PE shows: its product's version and supplier; the product's
// name too, where the component's name is its file's (an entry's).
void AddVersionFacts(Component &component, const std::vector<VersionString> &strings, bool nameIsProduct)
{
    std::optional<std::string> product = VersionValue(strings, "ProductName");
    if (product && nameIsProduct)
        component.name = *product;
    else if (product)
        component.properties.emplace_back("product-name", *product);
    if (auto version = VersionValue(strings, "ProductVersion")) {
        if (version->size() <= kLongestVersion)
            component.version = version;
        else
            component.properties.emplace_back("product-version", *version);
    }
    if (auto fileVersion = VersionValue(strings, "FileVersion"))
        component.properties.emplace_back("file-version", *fileVersion);
    component.supplier = VersionValue(strings, "CompanyName");
}

// Whether a PE is signed and, when it is, whether its signatures are intact and trusted (with
// roots), and only when intact, by whom and that the signed digest is the image's own.
void AddSignatureFacts(Component &component, const std::optional<JudgedSignatures> &signature)
{
    if (!signature)
        return;
    const Verdict &verdict = signature->verdict;
    component.properties.emplace_back("signed", verdict.present ? "true" : "false");
    if (!verdict.present)
        return;
    component.properties.emplace_back("intact", verdict.intact ? "true" : "false");
    if (verdict.trusted)
        component.properties.emplace_back("trusted", *verdict.trusted ? "true" : "false");
    if (verdict.intact && !verdict.signer.empty())
        component.properties.emplace_back("signer", verdict.signer);
    component.properties.emplace_back("digest-matches", verdict.intact ? "true" : "false");
}

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

Component EntryComponent(const ListedEntry &entry, size_t index, CodePage codePage)
{
    static const char *const kTypes[] = {"file", "application", "library"}; // by EntryKind
    Component component{"entry-" + std::to_string(index), kTypes[static_cast<int>(entry.kind)],
                        PrintableName(entry.name, codePage, kWholeText), *entry.sha256, {}, {}, {}};
    component.properties = {{"index", std::to_string(index)}, {"size", std::to_string(entry.size)}};
    if (!IsAscii(entry.name))
        component.properties.emplace_back("name-hex", HexBytes(entry.name));
    AddVersionFacts(component, entry.versionStrings, false);
    if (entry.versionError)
        component.properties.emplace_back("version-info-error", *entry.versionError);
    AddSignatureFacts(component, entry.signature);
    return component;
}

// The listed file itself: a launcher is an application, named by its version information
// where that names the product; a raw table is a file.
Component SubjectComponent(const ListedFile &listed)
{
    std::string fileName = fs::u8path(listed.file).filename().u8string();
    Component subject{listed.launcher ? "launcher" : "table", listed.launcher ? "application" : "file", fileName,
                      *listed.sha256, {}, {}, {}};
    subject.properties = {{"kind", subject.ref}, {"file-name", fileName}};
    std::vector<VersionString> strings;
    for (const auto &version : listed.branding.versions)
        strings.insert(strings.end(), version.strings.begin(), version.strings.end());
    AddVersionFacts(subject, strings, true);
    AddSignatureFacts(subject, listed.signature);
    return subject;
}

void WriteComponent(JsonWriter &json, const Component &component)
{
    json.BeginObject();
    json.StringField("type", component.type);
    json.StringField("bom-ref", component.ref);
    if (component.supplier) {
        json.Key("supplier");
        json.BeginObject();
        json.StringField("name", *component.supplier);
        json.EndObject();
    }
    json.StringField("name", component.name);
    if (component.version)
        json.StringField("version", *component.version);
    json.Key("hashes");
    json.BeginArray();
    json.BeginObject();
    json.StringField("alg", "SHA-256");
    json.StringField("content", component.sha256);
    json.EndObject();
    json.EndArray();
    json.Key("properties");
    json.BeginArray();
    for (const auto &[name, value] : component.properties) {
        json.BeginObject();
        json.StringField("name", "setup-launcher:" + name);
        json.StringField("value", value);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

void WriteMetadata(JsonWriter &json, const Component &subject, const SbomTool &tool)
{
    json.Key("metadata");
    json.BeginObject();
    if (tool.timestamp)
        json.StringField("timestamp", UtcTimestamp(*tool.timestamp));
    json.Key("tools");
    json.BeginObject();
    json.Key("components");
    json.BeginArray();
    json.BeginObject();
    json.StringField("type", "application");
    json.StringField("name", "launcher-pack");
    json.StringField("version", tool.version);
    json.EndObject();
    json.EndArray();
    json.EndObject();
    json.Key("component");
    WriteComponent(json, subject);
    json.EndObject();
}

} // namespace

std::string SbomJson(const ListedFile &listed, const SbomTool &tool)
{
    Component subject = SubjectComponent(listed);
    std::vector<Component> entries;
    for (const auto &entry : listed.entries)
        entries.push_back(EntryComponent(entry, entries.size() + 1, listed.codePage));

    JsonWriter json;
    json.BeginObject();
    json.StringField("$schema", "http://cyclonedx.org/schema/bom-1.6.schema.json");
    json.StringField("bomFormat", "CycloneDX");
    json.StringField("specVersion", "1.6");
    json.StringField("serialNumber", "urn:uuid:" + NameBasedUuid(kSerialNamespace, subject.sha256));
    json.NumberField("version", 1);
    WriteMetadata(json, subject, tool);
    json.Key("components");
    json.BeginArray();
    for (const auto &entry : entries)
        WriteComponent(json, entry);
    json.EndArray();
    json.Key("dependencies");
    json.BeginArray();
    json.BeginObject();
    json.StringField("ref", subject.ref);
    json.Key("dependsOn");
    json.BeginArray();
    for (const auto &entry : entries)
        json.String(entry.ref);
    json.EndArray();
    json.EndObject();
    json.EndArray();
    json.EndObject();
    return json.Text();
}
