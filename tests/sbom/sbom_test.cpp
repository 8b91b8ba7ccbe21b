// launcher-pack sbom: every document it writes is valid by the official CycloneDX 1.6 schema,
// names the entries as list --json does with the digests sha256sum gives, and is the same
// bytes for the same launcher.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>

#include "pack_tool.h"
#include "payload.h"
#include "signer.h"

using namespace packtest;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// The namespace launcher-pack derives its serial numbers in.
const char kSerialNamespace[] = "21e9c535-2a1e-4efa-96f8-10f31ddd281e";

// Takes the digest from outside launcher-pack, so a hashing mistake there cannot hide. The tool
// prints 64 hex digits, then the file name, and the first 64 characters are kept. A failed run is
// reported but does not end the test; the caller then compares with whatever was printed.
std::string Sha256sum(const fs::path &file)
{
    RunResult sum = RunProgram({"sha256sum", file.string()});
    EXPECT_EQ(sum.status, 0) << sum.err;
    return sum.out.substr(0, 64);
}

// The image at path marked as a DLL in its COFF header.
void MarkAsDll(const fs::path &path)
{
    std::string image = ReadBytes(path);
    // The header offset is read from its two low bytes, least significant first, which is enough
    // for an image whose PE header starts below 0x10000. The casts keep a byte of 0x80 or more
    // from turning negative before it is shifted.
    size_t peOffset = static_cast<unsigned char>(image[0x3c]) | static_cast<unsigned char>(image[0x3d]) << 8;
    // Past the 4-byte PE signature, Characteristics fills bytes 18 and 19 of the COFF header, so
    // this is its high byte, where 0x20 stands for 0x2000. With the PE header at 0x80, the byte
    // changed is 0x97. The image keeps its length and its other flags.
    image[peOffset + 4 + 19] |= 0x20; // IMAGE_FILE_DLL, 0x2000
    WriteBytes(path, image);
}

// Fixture of the tests below: it makes launchers from the payload folder, runs sbom on them, and
// queries the resulting documents through a Python script rather than through launcher-pack's own
// code.
class Sbom : public PayloadTest {
protected:
    // A launcher with version information, whose payload holds a program and a DLL that have
    // their own.
    fs::path Branded()
    {
        // These three strings go into both the inner and the outer launcher. The quotes in the
        // company name make the document escape them, which the supplier checks rely on.
        std::vector<std::string> version{"--version-info", "ProductName=Example Suite", "--version-info",
                                         "ProductVersion=2.1", "--version-info", "CompanyName=Example \"Ltd\""};
        std::vector<std::string> inner = version;
        // FileVersion is given to the inner program alone and differs from ProductVersion, so a
        // test can tell which of the two becomes a component's version.
        inner.insert(inner.end(), {"--version-info", "FileVersion=7.0.1", "--codepage", "1252", dist_.string()});
        // The inner launcher is packed before it is copied into dist_, so it holds the plain
        // payload and not itself. The outer one is packed last and carries both copies.
        // fs::copy_file throws when its target exists, so a test can call this once.
        fs::copy_file(Make("inner.exe", inner), dist_ / "inner.exe");
        fs::copy_file(dist_ / "inner.exe", dist_ / "inner.dll");
        MarkAsDll(dist_ / "inner.dll");
        version.insert(version.end(), {"--codepage", "1252", dist_.string()});
        return Make("branded.exe", version);
    }

    // The document of sbom with these arguments, its environment over the test's, checked
    // against the schema.
    fs::path Document(const std::vector<std::string> &args, const std::vector<std::string> &environment = {})
    {
        // env sets the given NAME=value pairs for this one run and leaves the test's own
        // environment alone; with no pairs it simply starts the command.
        std::vector<std::string> command{"env"};
        command.insert(command.end(), environment.begin(), environment.end());
        command.insert(command.end(), {BuildFile("launcher-pack").string(), "sbom"});
        command.insert(command.end(), args.begin(), args.end());
        RunResult run = RunProgram(command);
        EXPECT_EQ(run.status, 0) << run.err;
        // Nothing may be left on standard error once WithoutCodePageNote has filtered it, so an
        // unexpected warning fails every test that makes a document.
        EXPECT_THAT(WithoutCodePageNote(run.err), IsEmpty());
        // The counter gives each document its own file, sbom0.cdx.json, then sbom1.cdx.json, so a
        // test can hold several and compare them.
        fs::path file = dir_ / ("sbom" + std::to_string(documents_++) + ".cdx.json");
        WriteBytes(file, run.out);
        // Validation failures are expectations, not assertions: the path is still returned, and
        // the caller's checks on single fields run and report as well.
        RunResult valid = RunProgram({DEBIAN_PYTHON3, CYCLONEDX_PY, "validate", CYCLONEDX_SCHEMA, file.string()});
        EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
        return file;
    }

    // The value at path in the document, as JSON.
    static std::string Field(const fs::path &document, const std::string &path)
    {
        // Numbers in the path index a list from 0, and a name after "properties." selects the
        // property of that name. A string comes back with its quotes and escapes, and a value that
        // is absent comes back as null, so expected values are written as JSON.
        RunResult run = RunProgram({DEBIAN_PYTHON3, CYCLONEDX_PY, "field", document.string(), path});
        EXPECT_EQ(run.status, 0) << run.err;
        // Drops the newline that ends the output. If the script printed nothing, the length wraps
        // to the largest size_t and substr returns an empty string instead of throwing.
        return run.out.substr(0, run.out.size() - 1);
    }

    // Number of the next document file; GoogleTest builds a new fixture for each test, so it
    // starts at 0 every time.
    int documents_ = 0;
};

// Runs sbom and list with the same arguments over launchers and tables of different kinds, and has
// the script reduce both outputs to text that must match exactly.
TEST_F(Sbom, NamesEveryEntryAsListDoes)
{
    fs::path branded = Branded();
    fs::path signedCopy = dir_ / "signed.exe";
    Signer(dir_.Path()).Sign(branded, signedCopy);
    fs::path table = Make("table.bin", {"--codepage", "1252", dist_.string()}, "table");
    struct Case {
        const char *what;
        std::vector<std::string> args;
    } cases[] = {
        {"the demo launcher", {BuildFile("launcher.exe").string()}},
        {"a branded launcher", {branded.string()}},
        {"names in a code page", {"--codepage", "1252", branded.string()}},
        {"a signed launcher", {signedCopy.string()}},
        {"a raw table", {table.string()}},
        {"a table in German", {BuildFile("language-launchers/german.exe").string()}},
    };
    for (const Case &c : cases) {
        fs::path document = Document(c.args);
        std::vector<std::string> list{"list", "--json", "--hash"};
        // The file is the last argument of every case, after any option; the subject is taken from
        // that place further down.
        list.insert(list.end(), c.args.begin(), c.args.end());
        RunResult listed = RunPack(list);
        ASSERT_EQ(listed.status, 0) << c.what << listed.err;
        WriteBytes(dir_ / "list.json", listed.out);
        RunResult entries = RunProgram({DEBIAN_PYTHON3, CYCLONEDX_PY, "entries", (dir_ / "list.json").string()});
        RunResult components = RunProgram({DEBIAN_PYTHON3, CYCLONEDX_PY, "components", document.string()});
        EXPECT_EQ(components.status, 0) << c.what << components.err;
        // Without this, two empty outputs would compare equal and the case would pass having
        // checked nothing.
        ASSERT_FALSE(components.out.empty()) << c.what;
        EXPECT_EQ(components.out, entries.out) << c.what;

        // The subject's digest is sha256sum's, and the serial number the version 5 UUID of it.
        fs::path subject = c.args.back();
        std::string digest = Sha256sum(subject);
        EXPECT_EQ(Field(document, "metadata.component.hashes.0.content"), "\"" + digest + "\"") << c.what;
        // Python computes the UUID independently from the namespace and the digest's hex text. The
        // number therefore depends on the launcher's bytes alone, and end='' keeps a newline out
        // of the comparison.
        RunResult uuid = RunProgram({"python3", "-c", "import sys, uuid; print(uuid.uuid5(uuid.UUID(sys.argv[1]), "
                                                      "sys.argv[2]), end='')",
                                     kSerialNamespace, digest});
        EXPECT_EQ(Field(document, "serialNumber"), "\"urn:uuid:" + uuid.out + "\"") << c.what;
        // The name without its folders: a full path here would make the document differ from one
        // folder to another.
        EXPECT_EQ(Field(document, "metadata.component.properties.setup-launcher:file-name"),
                  "\"" + subject.filename().string() + "\"")
            << c.what;
    }
}

// Checks the digests against files that extract has written, and the whole dependency list of a
// launcher whose entries need nothing from each other. It relies on LauncherInputs() giving the
// files in the order of the entries.
TEST_F(Sbom, HashesAreThoseOfTheExtractedFiles)
{
    fs::path launcher = BuildFile("launcher.exe");
    fs::path document = Document({launcher.string()});
    RunResult extract = RunPack({"extract", launcher.string(), "-C", (dir_ / "out").string()});
    ASSERT_EQ(extract.status, 0) << extract.err;
    std::vector<fs::path> inputs = LauncherInputs();
    std::string dependsOn = "[";
    for (size_t i = 0; i < inputs.size(); i++) {
        std::string component = "components." + std::to_string(i);
        std::string name = inputs[i].filename().string();
        EXPECT_EQ(Field(document, component + ".name"), "\"" + name + "\"");
        EXPECT_EQ(Field(document, component + ".hashes.0.content"), "\"" + Sha256sum(dir_ / "out" / name) + "\"");
        // Components are indexed from 0 but referred to from 1: components.0 is entry-1. For two
        // inputs the text grows to ["entry-1", "entry-2" and is closed after the loop, behind the
        // stub.
        dependsOn += (i ? ", \"entry-" : "\"entry-") + std::to_string(i + 1) + "\"";
    }
    // After the entries, the stub, which the launcher depends on as on every entry.
    EXPECT_EQ(Field(document, "components." + std::to_string(inputs.size()) + ".bom-ref"), "\"stub\"");
    // One place past the stub there is nothing, so no further component, such as an installer
    // engine, was reported for this launcher.
    EXPECT_EQ(Field(document, "components." + std::to_string(inputs.size() + 1)), "null");
    // The complete list is compared, so an added dependency of an entry or of the stub would fail
    // here too.
    EXPECT_EQ(Field(document, "dependencies"),
              "[{\"ref\": \"launcher\", \"dependsOn\": " + dependsOn + ", \"stub\"]}]");
}

TEST_F(Sbom, SubjectIsTheLauncherOrTheTable)
{
    fs::path branded = Branded();
    struct Case {
        fs::path file;
        const char *type, *ref, *name, *version, *supplier;
    } cases[] = {
        // The launcher, named by its version information.
        {branded, "application", "launcher", "Example Suite", "\"2.1\"", "\"Example \\\"Ltd\\\"\""},
        // A raw table too is an application, as scanners refuse a document about a file.
        {Make("payload.table", {"--codepage", "1252", dist_.string()}, "table"), "application", "table",
         "payload.table", "null", "null"},
    };
    // Type, reference and name are plain text that gets its quotes here. Version and supplier are
    // already JSON in the table, since a raw table has neither and must give null without quotes.
    for (const Case &c : cases) {
        fs::path document = Document({c.file.string()});
        EXPECT_EQ(Field(document, "metadata.component.type"), "\"" + std::string(c.type) + "\"") << c.file;
        EXPECT_EQ(Field(document, "metadata.component.bom-ref"), "\"" + std::string(c.ref) + "\"") << c.file;
        EXPECT_EQ(Field(document, "metadata.component.properties.setup-launcher:kind"), "\"" + std::string(c.ref) + "\"");
        EXPECT_EQ(Field(document, "metadata.component.name"), "\"" + std::string(c.name) + "\"") << c.file;
        EXPECT_EQ(Field(document, "metadata.component.version"), c.version) << c.file;
        EXPECT_EQ(Field(document, "metadata.component.supplier.name"), c.supplier) << c.file;
        EXPECT_EQ(Field(document, "metadata.tools.components.0.name"), "\"launcher-pack\"");
        // LAUNCHER_PACK_VERSION is a string literal, which the compiler joins with the quotes on
        // either side of it.
        EXPECT_EQ(Field(document, "metadata.tools.components.0.version"), "\"" LAUNCHER_PACK_VERSION "\"");
        EXPECT_EQ(Field(document, "dependencies.0.ref"), "\"" + std::string(c.ref) + "\"") << c.file;
    }
}

// What scanners match: the stub this release packs into, each PE by a purl, the engine of an
// installer made by Debian's makensis with its CPE and purl, and the payload DLLs a program
// imports as what it depends on.
TEST_F(Sbom, NamesTheStubEnginesAndImportsForScanners)
{
    fs::path in = dir_ / "in";
    fs::create_directories(in);
    fs::copy_file(BuildFile("fixtures/engine.exe"), in / "setup.exe");
    // The name given to the copy matters: setup.exe is expected to depend on this entry, and an
    // import is matched to a payload file by the DLL's name.
    fs::copy_file(BuildFile("fixtures/engine-version.dll"), in / "engine.dll");
    fs::copy_file(BuildFile("fixtures/nsis-silent.exe"), in / "installer.exe");
    fs::path launcher = Make("scanned.exe", {in.string()});
    fs::path document = Document({launcher.string()});
    RunResult identifiers = RunProgram({DEBIAN_PYTHON3, CYCLONEDX_PY, "identifiers", document.string()});
    EXPECT_EQ(identifiers.status, 0) << identifiers.err;
    RunResult makensis = RunProgram({"makensis", "-VERSION"});
    // Skips the leading letter and keeps the digits and dots after it: from "v3.08-3" the first
    // other character is at 5, so 4 characters are taken, giving "3.08". Reading the version from
    // the installed makensis keeps the test independent of its release.
    std::string nsis = makensis.out.substr(1, makensis.out.find_first_not_of("0123456789.", 1) - 1);
    // Entries by name: engine.dll, installer.exe, setup.exe; then the stub and the engine.
    const std::string dll = Sha256sum(in / "engine.dll"), setup = Sha256sum(in / "setup.exe");
    // One line for each component with its reference, CPE and purl, None standing for no CPE. The
    // stub's digest is taken from the document itself, without its opening quote, so this line
    // shows only that purl and hash agree; the last check of the test compares the stub across
    // launchers.
    EXPECT_EQ(identifiers.out, "entry-1 None pkg:generic/engine.dll?checksum=sha256:" + dll + "\n"
                               "entry-2 None pkg:generic/installer.exe?checksum=sha256:" +
                                   Sha256sum(in / "installer.exe") + "\n"
                               "entry-3 None pkg:generic/setup.exe?checksum=sha256:" + setup + "\n"
                               "stub None pkg:generic/setup-launcher-stub@" LAUNCHER_PACK_VERSION
                               "?checksum=sha256:" + Field(document, "components.3.hashes.0.content").substr(1, 64) +
                                   "\n"
                               "entry-2-engine cpe:2.3:a:nsis_project:nsis:" + nsis + ":*:*:*:*:*:*:* "
                               "pkg:generic/nsis@" + nsis + "\n");
    EXPECT_EQ(Field(document, "components.4.name"), "\"NSIS\"");
    EXPECT_EQ(Field(document, "components.4.version"), "\"" + nsis + "\"");
    EXPECT_EQ(Field(document, "components.3.properties.setup-launcher:stub-of-this-release"), "\"true\"");
    // dependencies.0 is the launcher's. After it come the entries that depend on something, so
    // engine.dll, entry-1, has no item and entry-2 is at index 1.
    EXPECT_EQ(Field(document, "dependencies.1"), "{\"ref\": \"entry-2\", \"dependsOn\": [\"entry-2-engine\"]}");
    EXPECT_EQ(Field(document, "dependencies.2"), "{\"ref\": \"entry-3\", \"dependsOn\": [\"entry-1\"]}");
    // The stub's code is the same in every launcher packed into it, whatever its payload.
    fs::path demo = Document({BuildFile("launcher.exe").string()});
    // The stub follows the entries, so its index is the number of files packed into the demo
    // launcher.
    EXPECT_EQ(Field(demo, "components." + std::to_string(LauncherInputs().size()) + ".hashes"),
              Field(document, "components.3.hashes"));
}

// The two inner files differ in nothing but the DLL flag, so library against application shows
// that the type comes from the header and not from the rest of the content.
TEST_F(Sbom, EntriesAsWhatTheyAre)
{
    fs::path document = Document({"--codepage", "1252", Branded().string()});
    // dist/ sorted by name: données.txt, inner.dll, inner.exe, setup.exe.
    struct Case {
        const char *name, *type, *version, *productName;
    } cases[] = {
        {"données.txt", "file", "null", "null"},
        {"inner.dll", "library", "\"2.1\"", "\"Example Suite\""},
        {"inner.exe", "application", "\"2.1\"", "\"Example Suite\""},
        {"setup.exe", "application", "null", "null"},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case &c = cases[i];
        std::string component = "components." + std::to_string(i);
        EXPECT_EQ(Field(document, component + ".name"), "\"" + std::string(c.name) + "\"");
        EXPECT_EQ(Field(document, component + ".type"), "\"" + std::string(c.type) + "\"") << c.name;
        EXPECT_EQ(Field(document, component + ".bom-ref"), "\"entry-" + std::to_string(i + 1) + "\"") << c.name;
        // 2.1 is the ProductVersion; the FileVersion, 7.0.1, is expected in a property of its own
        // below.
        EXPECT_EQ(Field(document, component + ".version"), c.version) << c.name;
        EXPECT_EQ(Field(document, component + ".properties.setup-launcher:product-name"), c.productName) << c.name;
    }
    EXPECT_EQ(Field(document, "components.2.supplier.name"), "\"Example \\\"Ltd\\\"\"");
    EXPECT_EQ(Field(document, "components.2.properties.setup-launcher:file-version"), "\"7.0.1\"");
    EXPECT_EQ(Field(document, "components.3.properties.setup-launcher:size"),
              "\"" + std::to_string(fs::file_size(dist_ / "setup.exe")) + "\"");
    // The index property counts from 1 like the references, so components.3 has "4". Property
    // values are strings, numbers included.
    EXPECT_EQ(Field(document, "components.3.properties.setup-launcher:index"), "\"4\"");
}

TEST_F(Sbom, SignersAndWhetherTheirDigestsMatch)
{
    // setup.exe signed, and a copy of it changed after signing; the launcher signed too.
    Signer signer(dir_.Path());
    fs::remove(dist_ / "setup.exe");
    signer.Sign(BuildFile("demo/setup.exe"), dist_ / "setup.exe");
    std::string changed = ReadBytes(dist_ / "setup.exe");
    // Flipping one bit is sure to change the byte while the size and the attached signature stay
    // as they were, so the signature still reads but its digest no longer fits.
    changed[0x200] ^= 1;
    WriteBytes(dist_ / "tampered.exe", changed);
    fs::copy_file(BuildFile("demo/setup.exe"), dist_ / "unsigned.exe");
    fs::path launcher = dir_ / "signed.exe";
    // The payload must be complete before this: the launcher's signature covers the packed files,
    // and the outer signature is judged apart from those inside.
    signer.Sign(Make("packed.exe", {"--codepage", "1252", dist_.string()}), launcher);
    fs::path document = Document({launcher.string()});
    // A signer is named, and its digest said to match, only for an intact signature.
    struct Case {
        std::string component, isSigned, intact, signer, matches;
    } cases[] = {
        {"metadata.component", "\"true\"", "\"true\"", "\"Throwaway test publisher\"", "\"true\""},
        {"components.0", "null", "null", "null", "null"}, // données.txt: no PE
        {"components.1", "\"true\"", "\"true\"", "\"Throwaway test publisher\"", "\"true\""}, // setup.exe
        {"components.2", "\"true\"", "\"false\"", "null", "\"false\""},                           // tampered.exe
        {"components.3", "\"false\"", "null", "null", "null"},                                       // unsigned.exe
    };
    // Three states are kept apart: a file that is no PE has no signed property at all, an unsigned
    // PE says "false", and a signed one adds whether it is intact. The tampered copy still says
    // signed but names no signer.
    for (const Case &c : cases) {
        std::string properties = c.component + ".properties.setup-launcher:";
        EXPECT_EQ(Field(document, properties + "signed"), c.isSigned) << c.component;
        EXPECT_EQ(Field(document, properties + "intact"), c.intact) << c.component;
        EXPECT_EQ(Field(document, properties + "signer"), c.signer) << c.component;
        EXPECT_EQ(Field(document, properties + "digest-matches"), c.matches) << c.component;
    }
}

TEST_F(Sbom, NamesInACodePage)
{
    fs::path launcher = Make("western.exe", {"--codepage", "1252", dist_.string()});
    fs::path table = Make("western.table", {"--codepage", "1252", dist_.string()}, "table");
    fs::path plain = Document({table.string()});
    fs::path western = Document({launcher.string()});
    fs::path cyrillic = Document({"--codepage", "1251", launcher.string()});
    // In the code page the launcher records, or --codepage's; a raw table records none, and a
    // name beyond ASCII is kept as \xNN. Either way its bytes are given.
    EXPECT_EQ(Field(plain, "components.0.name"), "\"donn\\\\xe9es.txt\"");
    EXPECT_EQ(Field(western, "components.0.name"), "\"données.txt\"");
    // The same stored byte, 0xe9, is é in code page 1252 and й in 1251, which proves that the
    // option overrides the recorded code page.
    EXPECT_EQ(Field(cyrillic, "components.0.name"), "\"donnйes.txt\"");
    for (const fs::path &document : {plain, western, cyrillic}) {
        // The stored bytes do not depend on how they are shown: 64 6f 6e 6e is "donn", e9 the
        // accented letter, and the rest "es.txt". The second entry, setup.exe, is plain ASCII and
        // gets no such property.
        EXPECT_EQ(Field(document, "components.0.properties.setup-launcher:name-hex"), "\"646f6e6ee965732e747874\"");
        EXPECT_EQ(Field(document, "components.1.properties.setup-launcher:name-hex"), "null");
    }
}

TEST_F(Sbom, SameLauncherSameBytes)
{
    fs::path launcher = BuildFile("launcher.exe");
    std::string first = ReadBytes(Document({launcher.string()}));
    EXPECT_EQ(ReadBytes(Document({launcher.string()})), first);
    // Its path is no part of it, and -o writes what standard output shows.
    fs::create_directories(dir_ / "elsewhere");
    // The copy keeps its file name because the document records that name; only the folder may
    // change without changing the bytes.
    fs::copy_file(launcher, dir_ / "elsewhere" / "launcher.exe");
    EXPECT_EQ(ReadBytes(Document({(dir_ / "elsewhere" / "launcher.exe").string()})), first);
    RunResult written = RunPack({"sbom", "-o", (dir_ / "out.cdx.json").string(), launcher.string()});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_THAT(written.out + written.err, IsEmpty());
    EXPECT_EQ(ReadBytes(dir_ / "out.cdx.json"), first);
    EXPECT_THAT(first, testing::Not(HasSubstr("timestamp")));
    // An empty SOURCE_DATE_EPOCH counts as unset, so no timestamp appears.
    EXPECT_EQ(ReadBytes(Document({launcher.string()}, {"SOURCE_DATE_EPOCH="})), first);

    // With SOURCE_DATE_EPOCH, that time, and nothing else changed.
    fs::path dated = Document({launcher.string()}, {"SOURCE_DATE_EPOCH=1700000000"});
    EXPECT_EQ(Field(dated, "metadata.timestamp"), "\"2023-11-14T22:13:20Z\"");
    // The serial number comes from the launcher's digest, so a date leaves it as it was.
    EXPECT_EQ(Field(dated, "serialNumber"), Field(dir_ / "out.cdx.json", "serialNumber"));
    // A word, a sign, an exponent, and one second past the limit: 253402300799 is the last second
    // of the year 9999, the last that fits a four-digit year.
    for (const char *epoch : {"yesterday", "-1", "1e9", "253402300800"}) {
        RunResult run = RunProgram({"env", std::string("SOURCE_DATE_EPOCH=") + epoch, BuildFile("launcher-pack").string(),
                                    "sbom", "-o", (dir_ / "dated.cdx.json").string(), launcher.string()});
        EXPECT_EQ(run.status, 1) << epoch;
        EXPECT_EQ(run.err, std::string("launcher-pack: SOURCE_DATE_EPOCH=") + epoch +
                               ": not a number of seconds since 1970 up to 253402300799\n");
        EXPECT_FALSE(fs::exists(dir_ / "dated.cdx.json")) << epoch;
    }
}

TEST_F(Sbom, RefusesWhatListRefuses)
{
    // The count says two entries, but the bytes end within the first one's name. The explicit
    // length 4 keeps the zero bytes, which would otherwise end the string after the 2.
    WriteBytes(dir_ / "cut.bin", std::string("\x02\0\0\0", 4) + "setup.exe");
    fs::path out = dir_ / "out.cdx.json";
    // A table cut short, a launcher with two tables, and a file that does not exist. List's own
    // message is the expected one, so the two commands cannot drift apart in what they refuse.
    for (const fs::path &file : {dir_ / "cut.bin", BuildFile("language-launchers/two-tables.exe"), dir_ / "none"}) {
        RunResult list = RunPack({"list", "--json", "--hash", file.string()});
        RunResult run = RunPack({"sbom", "-o", out.string(), file.string()});
        EXPECT_EQ(run.status, 1) << file;
        EXPECT_THAT(run.out, IsEmpty()) << file;
        EXPECT_EQ(run.err, list.err) << file;
        // The first newline is also the last character, so the message takes a single line.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_FALSE(fs::exists(out)) << file;
    }
    // Written over the launcher, it would replace it.
    fs::path launcher = dir_ / "launcher.exe";
    // A copy, so that a failure of this test would overwrite the copy and not the launcher other
    // tests use.
    fs::copy_file(BuildFile("launcher.exe"), launcher);
    RunResult over = RunPack({"sbom", "-o", launcher.string(), launcher.string()});
    EXPECT_EQ(over.status, 1);
    EXPECT_THAT(over.err, HasSubstr(launcher.string()));
    EXPECT_EQ(ReadBytes(launcher), ReadBytes(BuildFile("launcher.exe")));
    // The refused runs leave nothing behind in the folder, neither an output nor a temporary file.
    EXPECT_EQ(Listing(dir_.Path()), (std::vector<std::string>{"cut.bin", "dist", "launcher.exe"}));
}

} // namespace
