#include "report/sbom.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "base/numbers.h"
#include "base/timestamp.h"
#include "base/uuid.h"
#include "preflight/installer_engine.h"
#include "report/json_writer.h"
#include "table/names.h"

namespace fs = std::filesystem;

namespace {

// What the schema takes as a version; a longer one stays a property.
const size_t kLongestVersion = 1024;

// A component of the document: the subject, or an entry of its table.
struct Component {
    Component(std::string ref_, std::string type_, std::string name_, std::string sha256_,
              std::optional<std::string> version_ = std::nullopt)
        : ref(std::move(ref_)), type(std::move(type_)), name(std::move(name_)), sha256(std::move(sha256_)),
          version(std::move(version_))
    {
    }

    std::string ref;
    std::string type;
    std::string name;
    std::string sha256; // empty for none, as an engine within a program has
    std::optional<std::string> version;
    std::optional<std::string> supplier;
    std::vector<std::pair<std::string, std::string>> properties; // names without the namespace
    std::optional<std::string> purl;
    std::optional<std::string> cpe;
    std::vector<std::string> dependsOn; // bom-refs
};

// The stub's name in purls and the document.
const char kStubName[] = "setup-launcher-stub";

// A purl's name or version: every byte but the unreserved ones percent-encoded.
std::string PurlEncoded(std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == '~')
            encoded += static_cast<char>(c);
        else
            encoded += std::string{'%', kHex[c >> 4], kHex[c & 15]};
    }
    return encoded;
}

// pkg:generic/NAME[@VERSION][?checksum=sha256:HEX], which scanners match a file without a
// package ecosystem by.
std::string GenericPurl(std::string_view name, const std::optional<std::string> &version,
                        const std::optional<std::string> &sha256)
{
    std::string purl = "pkg:generic/" + PurlEncoded(name);
    if (version)
        purl += "@" + PurlEncoded(*version);
    if (sha256)
        purl += "?checksum=sha256:" + *sha256;
    return purl;
}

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
                        PrintableName(entry.name, codePage, kWholeText), *entry.sha256};
    component.properties = {{"index", std::to_string(index)}, {"size", std::to_string(entry.size)}};
    if (!IsAscii(entry.name))
        component.properties.emplace_back("name-hex", HexBytes(entry.name));
    AddVersionFacts(component, entry.versionStrings, false);
    if (entry.versionError)
        component.properties.emplace_back("version-info-error", *entry.versionError);
    AddSignatureFacts(component, entry.signature);
    if (entry.kind != EntryKind::kData)
        component.purl = GenericPurl(component.name, component.version, component.sha256);
    return component;
}

// The engine a program was made with, as scanners match it: a CPE 2.3 name and a purl, both
// only with the version the program shows, as a name without one would match every advisory.
std::optional<Component> EngineComponent(const ListedEntry &entry, const std::string &programRef)
{
    if (!entry.engine || entry.engine->kind == EngineKind::Unknown)
        return std::nullopt;
    const EngineNames &names = NamesOf(entry.engine->kind);
    Component engine{programRef + "-engine", "application", names.name, "", Given(entry.engine->version)};
    engine.properties = {{"engine-of", programRef}};
    engine.purl = GenericPurl(names.purlName, engine.version, std::nullopt);
    if (engine.version)
        engine.cpe = std::string("cpe:2.3:a:") + names.cpeVendor + ":" + names.cpeProduct + ":" + *engine.version +
                     ":*:*:*:*:*:*:*";
    return engine;
}

// The code the launcher runs, which packing leaves as it is: of this release when it is the
// code of this launcher-pack's own stub.
Component StubComponent(const ListedFile &listed, const SbomTool &tool)
{
    bool ours = tool.stubSha256 && *tool.stubSha256 == *listed.stubSha256;
    Component stub{"stub", "application", kStubName, *listed.stubSha256,
                   ours ? std::optional(tool.version) : std::nullopt};
    stub.properties = {{"hash-of", "every section but the resources"},
                       {"stub-of-this-release", ours ? "true" : "false"}};
    stub.purl = GenericPurl(kStubName, stub.version, stub.sha256);
    return stub;
}

// The listed file itself, named by its version information where that names the product: an
// application, a raw table too, as scanners refuse a document about a file (its kind says
// which it is).
Component SubjectComponent(const ListedFile &listed)
{
    std::string fileName = fs::u8path(listed.file).filename().u8string();
    Component subject{listed.launcher ? "launcher" : "table", "application", fileName, *listed.sha256};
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
    if (!component.sha256.empty()) {
        json.Key("hashes");
        json.BeginArray();
        json.BeginObject();
        json.StringField("alg", "SHA-256");
        json.StringField("content", component.sha256);
        json.EndObject();
        json.EndArray();
    }
    if (component.cpe)
        json.StringField("cpe", *component.cpe);
    if (component.purl)
        json.StringField("purl", *component.purl);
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

void WriteDependency(JsonWriter &json, const Component &component)
{
    if (component.dependsOn.empty())
        return;
    json.BeginObject();
    json.StringField("ref", component.ref);
    json.Key("dependsOn");
    json.BeginArray();
    for (const auto &ref : component.dependsOn)
        json.String(ref);
    json.EndArray();
    json.EndObject();
}

std::string SbomJson(const ListedFile &listed, const SbomTool &tool)
{
    Component subject = SubjectComponent(listed);
    // The entries in table order, then the stub and the engines.
    std::vector<Component> components, others;
    for (const auto &entry : listed.entries) {
        Component component = EntryComponent(entry, components.size() + 1, listed.codePage);
        if (auto engine = EngineComponent(entry, component.ref)) {
            component.dependsOn.push_back(engine->ref);
            others.push_back(std::move(*engine));
        }
        for (size_t imported : entry.importedEntries)
            component.dependsOn.push_back("entry-" + std::to_string(imported + 1));
        subject.dependsOn.push_back(component.ref);
        components.push_back(std::move(component));
    }
    if (listed.stubSha256) {
        others.insert(others.begin(), StubComponent(listed, tool));
        subject.dependsOn.push_back("stub");
    }
    for (auto &other : others)
        components.push_back(std::move(other));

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
    for (const auto &component : components)
        WriteComponent(json, component);
    json.EndArray();
    json.Key("dependencies");
    json.BeginArray();
    WriteDependency(json, subject);
    for (const auto &component : components)
        WriteDependency(json, component);
    json.EndArray();
    json.EndObject();
    return json.Text();
}
