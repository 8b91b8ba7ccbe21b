// launcher-pack list --json and --hash: the document, read by Python's JSON parser, holds
// everything the text list shows; the digests are sha256sum's of the extracted files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "icon_files.h"
#include "pack_tool.h"
#include "payload.h"
#include "pe/pe_writer.h"
#include "pe/resource_tree.h"
#include "table_bytes.h"

using namespace packtest;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// Questions to Python's parser about documents of list --json, answered by one run of it.
class Parser {
public:
    // Whether the text list shows every string of the document.
    void Text(const fs::path &json, const std::string &text, const std::string &what)
    {
        fs::path file = json;
        WriteBytes(file.replace_extension(".txt"), text);
        Ask({"text", json.string(), file.string()}, "", what);
    }

    // The value at path in the document, as JSON: expected, or starting with it.
    void Field(const fs::path &json, const std::string &path, std::string expected)
    {
        // The answer is compared as JSON text, so an expected string carries its own quotes and
        // escapes, while 1033 and null stand bare. The path doubles as the label of a failure.
        Ask({"field", json.string(), path}, std::move(expected), path);
    }

    // Queues an ordinary Field question, then turns its flag to false so that CheckAnswers
    // compares by prefix. back() is this question's flag because Field has just pushed it; nothing
    // may be queued between the two steps.
    void FieldStart(const fs::path &json, const std::string &path, std::string start)
    {
        Field(json, path, std::move(start));
        whole_.back() = false;
    }

    // Nothing is compared until this runs: the other methods just queue questions, so a test that
    // leaves this call out passes unchecked. It must come last, while the documents named in the
    // questions still exist.
    void CheckAnswers() const
    {
        std::vector<std::string> command{"python3", LIST_JSON_AS_TEXT};
        command.insert(command.end(), args_.begin(), args_.end());
        RunResult run = RunProgram(command);
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> answers;
        // Answers are split at NUL, not at newlines, because a text list is itself many lines
        // long. An empty answer between two NULs still counts as one.
        std::istringstream out(run.out);
        for (std::string answer; std::getline(out, answer, '\0');)
            answers.push_back(answer);
        // Answers are matched to questions by position alone, so the counts must agree before the
        // loop indexes expected_, what_ and whole_.
        ASSERT_EQ(answers.size(), expected_.size()) << run.out;
        for (size_t i = 0; i < answers.size(); i++) {
            if (whole_[i])
                EXPECT_EQ(answers[i], expected_[i]) << what_[i];
            else
                EXPECT_THAT(answers[i], testing::StartsWith(expected_[i])) << what_[i];
        }
    }

private:
    // expected_, what_ and whole_ grow by one per question and share an index; args_ grows by the
    // words of the request, so that index does not fit it. A question starts as one whose answer
    // must match in full.
    void Ask(std::vector<std::string> request, std::string expected, const std::string &what)
    {
        args_.insert(args_.end(), request.begin(), request.end());
        expected_.push_back(std::move(expected));
        what_.push_back(what);
        whole_.push_back(true);
    }

    std::vector<std::string> args_, expected_, what_;
    std::vector<bool> whole_;
};

class ListJson : public PayloadTest {
protected:
    // list --json with these arguments, written to a file for the parser.
    fs::path Json(const std::vector<std::string> &args)
    {
        std::vector<std::string> command{"list", "--json"};
        command.insert(command.end(), args.begin(), args.end());
        RunResult run = RunPack(command);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(WithoutCodePageNote(run.err), IsEmpty());
        fs::path file = dir_ / ("list" + std::to_string(documents_++) + ".json");
        WriteBytes(file, run.out);
        return file;
    }

    int documents_ = 0;
};

TEST_F(ListJson, HoldsEverythingTheTextShows)
{
    fs::path manifest = dir_ / "setup.manifest";
    WriteBytes(manifest, "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\"><trustInfo "
                         "xmlns=\"urn:schemas-microsoft-com:asm.v3\"><security><requestedPrivileges>"
                         "<requestedExecutionLevel level=\"asInvoker\"/></requestedPrivileges></security>"
                         "</trustInfo></assembly>");
    fs::path branded = Make("branded.exe", {"--icon", MakeIco(dir_.Path(), "brand.ico", {16, 32}, {256}).string(),
                                            "--version-info", "CompanyName=Ex\"ample\\ Ltd", "--version-info",
                                            "FileVersion=2.1.0.7", "--manifest", manifest.string(),
                                            "--codepage", "1252", dist_.string()});
    fs::path warned = dir_ / "warned";
    fs::create_directories(warned);
    fs::copy_file(BuildFile("fixtures/version.exe"), warned / "setup.exe");
    fs::path warnedExe = Make("warned.exe", {warned.string()});
    fs::path table = Make("table.bin", {"--codepage", "1252", dist_.string()}, "table");
    struct Case {
        const char *what;
        std::vector<std::string> args;
    } cases[] = {
        {"the demo launcher", {BuildFile("launcher.exe").string()}},
        {"a branded launcher", {branded.string()}},
        {"names in a code page", {"--codepage", "1252", "--hash", branded.string()}},
        {"a launcher with findings", {warnedExe.string()}},
        {"a raw table", {"--hash", table.string()}},
        {"a table in German", {BuildFile("language-launchers/german.exe").string()}},
    };
    Parser parser;
    for (const Case &c : cases) {
        std::vector<std::string> list{"list"};
        list.insert(list.end(), c.args.begin(), c.args.end());
        RunResult text = RunPack(list);
        ASSERT_EQ(text.status, 0) << c.what << text.err;
        parser.Text(Json(c.args), text.out, c.what);
    }

    fs::path plain = Json({branded.string()});
    parser.Field(plain, "kind", "\"launcher\"");
    parser.Field(plain, "file", "\"" + branded.string() + "\"");
    parser.Field(plain, "tables.0.language", "1033");
    // A name beyond ASCII in the code page the launcher records, and its bytes in hex; in a raw
    // table, which records none, kept as \xNN.
    parser.Field(plain, "code_page", "1252");
    parser.Field(plain, "tables.0.entries.0.name", "\"donn\\u00e9es.txt\"");
    parser.Field(plain, "tables.0.entries.0.name_hex", "\"646f6e6ee965732e747874\"");
    parser.Field(Json({"--codepage", "1251", branded.string()}), "tables.0.entries.0.name", "\"donn\\u0439es.txt\"");
    parser.Field(Json({table.string()}), "code_page", "null");
    parser.Field(Json({table.string()}), "tables.0.entries.0.name", "\"donn\\\\xe9es.txt\"");
    parser.Field(plain, "version_info.0.strings.0", "{\"key\": \"CompanyName\", \"value\": \"Ex\\\"ample\\\\ Ltd\"}");
    parser.Field(plain, "manifest", "{\"present\": true, \"execution_level\": \"asInvoker\", \"xml_error\": null}");
    parser.Field(plain, "signature.present", "false");
    // Each finding with its severity, its stable code and what it concerns.
    fs::path findings = Json({warnedExe.string()});
    parser.Field(findings, "findings.0.severity", "\"warning\"");
    parser.Field(findings, "findings.0.code", "\"plantable-dll\"");
    parser.Field(findings, "findings.0.subject", "\"VERSION.dll\"");
    parser.Field(findings, "findings.0.remedy", "0");
    parser.Field(findings, "findings.0.accepted", "false");
    parser.FieldStart(findings, "remedies.0", "\"redirect a DLL of Windows");
    fs::path note = Json({"--codepage", "1252", branded.string()});
    parser.Field(note, "findings.0.severity", "\"note\"");
    parser.Field(note, "findings.0.code", "\"codepage\"");
    parser.Field(note, "findings.0.subject", "\"1252\"");
    parser.Field(note, "findings.0.remedy", "0");
    parser.Field(Json({table.string()}), "kind", "\"table\"");
    parser.Field(Json({table.string()}), "tables.0.language", "null");
    parser.Field(Json({BuildFile("language-launchers/german.exe").string()}), "tables.0.language", "1031");
    parser.CheckAnswers();
}

// A named resource: its id as list shows it, and beside it its text and its UTF-16 units, in
// which two names that show alike differ.
TEST_F(ListJson, NamedResourcesGiveTheirTextAndUnits)
{
    fs::path plain = Make("plain.exe", {(dist_ / "setup.exe").string()});
    ResourceTree tree{PeImage(plain)};
    ResourceId name;
    name.isName = true;
    name.name = u"MANI\"FEST\u00e9";
    name.name += static_cast<char16_t>(0xd800); // a lone surrogate
    const std::string xml = "<assembly/>";
    // 24 is the resource type of manifests. This one is identified by a name, not a number, and
    // the name mixes a quote, a letter beyond ASCII and half a surrogate pair, which valid UTF-8
    // cannot hold.
    tree.Set({ResourceId::Number(24), name, ResourceId::Number(1033), 0,
              {{std::vector<unsigned char>(xml.begin(), xml.end())}}});
    fs::path named = dir_ / "named.exe";
    WriteImage(PeImage(plain), tree, named);
    fs::path json = Json({named.string()});
    Parser parser;
    parser.Field(json, "manifests.0.id", "\"\\\"MANI\\\"FEST??\\\"\"");
    parser.Field(json, "manifests.0.id_name", "\"MANI\\\"FEST\\u00e9\\\\ud800\"");
    parser.Field(json, "manifests.0.id_utf16", "\"004d0041004e00490022004600450053005400e9d800\"");
    parser.Field(json, "manifests.0.language", "1033");
    parser.CheckAnswers();
}

TEST_F(ListJson, HashesAreThoseOfTheExtractedFiles)
{
    fs::path launcher = BuildFile("launcher.exe");
    RunResult extract = RunPack({"extract", launcher.string(), "-C", (dir_ / "out").string()});
    ASSERT_EQ(extract.status, 0) << extract.err;
    RunResult list = RunPack({"list", "--hash", launcher.string()});
    ASSERT_EQ(list.status, 0) << list.err;
    std::istringstream lines(list.out);
    int hashed = 0;
    // An entry's line is size, digest and name; the 64 hex digits of a SHA-256 in second place
    // tell it from the other lines. The name is read up to white space, so this works for inputs
    // without spaces in their names.
    for (std::string line, size, digest, name; std::getline(lines, line);) {
        // Past the entries, and an image's signature beneath its entry.
        if (!(std::istringstream(line) >> size >> digest >> name) || digest.size() != 64)
            continue;
        hashed++;
        RunResult sum = RunProgram({"sha256sum", (dir_ / "out" / name).string()});
        EXPECT_EQ(sum.out.substr(0, 64), digest) << name;
    }
    // Without this count a listing that showed no digests would pass, as the loop would have
    // compared nothing.
    EXPECT_EQ(hashed, static_cast<int>(LauncherInputs().size()));
}

TEST_F(ListJson, ErrorsGoToStandardErrorAlone)
{
    // The length 4 is needed because the literal holds NULs. The count promises two entries, but
    // just nine bytes follow it.
    WriteBytes(dir_ / "cut.bin", std::string("\x02\0\0\0", 4) + "setup.exe");
    for (const fs::path &file : {dir_ / "cut.bin", BuildFile("language-launchers/two-tables.exe"), dir_ / "none"}) {
        RunResult run = RunPack({"list", "--json", "--hash", file.string()});
        EXPECT_EQ(run.status, 1) << file;
        EXPECT_THAT(run.out, IsEmpty()) << file;
        EXPECT_THAT(run.err, HasSubstr("launcher-pack: " + file.string() + ": ")) << file;
        // The first newline is the last character, so the message is exactly one line.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
}

// A byte that is not UTF-8 is the text \xNN, a backslash the text \\, in list --json and in the
// SBOM as in the text list: once decoded, a name holding the text \xff and a name holding the
// byte 0xff read apart, and name_hex gives the bytes.
TEST_F(ListJson, ByteAndBackslashReadApart)
{
    struct Case {
        const char *name;
        const char *shown; // by the text list, and the decoded JSON's value
        const char *hex;
    } cases[] = {
        {"\\x41.txt", R"(\\x41.txt)", "5c7834312e747874"},
        {"\x41.txt", "A.txt", "412e747874"},
        {"\\xff.txt", R"(\\xff.txt)", "5c7866662e747874"},
        {"\xff.txt", R"(\xff.txt)", "ff2e747874"},
        {"\\", R"(\\)", "5c"},
    };
    std::vector<TestEntry> entries;
    for (const Case &c : cases)
        entries.push_back({c.name, "data"});
    fs::path table = dir_ / "names.bin";
    WriteBytes(table, MakeTable(entries));
    fs::path listed = Json({table.string()});
    RunResult sbom = RunPack({"sbom", table.string()});
    ASSERT_EQ(sbom.status, 0) << sbom.err;
    fs::path document = dir_ / "names.cdx.json";
    WriteBytes(document, sbom.out);
    RunResult text = RunPack({"list", table.string()});
    ASSERT_EQ(text.status, 0) << text.err;

    Parser parser;
    for (size_t i = 0; i < std::size(cases); i++) {
        // The value as Python writes it back: its backslashes escaped.
        std::string value = "\"";
        for (char c : std::string(cases[i].shown))
            value += c == '\\' ? std::string("\\\\") : std::string(1, c);
        value += "\"";
        std::string entry = "tables.0.entries." + std::to_string(i) + ".";
        parser.Field(listed, entry + "name", value);
        parser.Field(listed, entry + "name_hex", "\"" + std::string(cases[i].hex) + "\"");
        parser.Field(document, "components." + std::to_string(i) + ".name", value);
        EXPECT_THAT(text.out, HasSubstr(std::string(" ") + cases[i].shown + "\n")) << cases[i].name;
    }
    parser.CheckAnswers();
}

} // namespace
