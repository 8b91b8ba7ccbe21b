// The commands of launcher-pack, their options and the options of the tool as a whole: the one
// table that the parser, the usage, the help, the man page and the bash completion are made
// from, so that none of them can name an option the others do not.
#ifndef PACK_CLI_COMMANDS_H
#define PACK_CLI_COMMANDS_H

#include <iterator>
#include <string>
#include <utility>
#include <vector>

enum class OptionKind {
    kFlag,
    kValue,
    kRepeatable, // a value, and the option may be given many times
};

// Every option of every command, by which the commands read them.
enum class OptionId {
    kOutput,
    kDirectory,
    kStub,
    kStripSignature,
    kCodePage,
    kStrict,
    kSignCommand,
    kAccept,
    kIcon,
    kVersionInfo,
    kVersionInfoFile,
    kManifest,
    kHash,
    kJson,
    kRequireSignature,
    kSigner,
    kTrust,
    kTimeout,
    kKeep,
};

// Each option's name, once, whichever commands take it; in the order of OptionId.
constexpr std::pair<OptionId, const char *> kOptionNames[] = {
    {OptionId::kOutput, "-o"},
    {OptionId::kDirectory, "-C"},
    {OptionId::kStub, "--stub"},
    {OptionId::kStripSignature, "--strip-signature"},
    {OptionId::kCodePage, "--codepage"},
    {OptionId::kStrict, "--strict"},
    {OptionId::kSignCommand, "--sign-command"},
    {OptionId::kAccept, "--accept"},
    {OptionId::kIcon, "--icon"},
    {OptionId::kVersionInfo, "--version-info"},
    {OptionId::kVersionInfoFile, "--version-info-file"},
    {OptionId::kManifest, "--manifest"},
    {OptionId::kHash, "--hash"},
    {OptionId::kJson, "--json"},
    {OptionId::kRequireSignature, "--require-signature"},
    {OptionId::kSigner, "--signer"},
    {OptionId::kTrust, "--trust"},
    {OptionId::kTimeout, "--timeout"},
    {OptionId::kKeep, "--keep"},
};

constexpr bool OptionNamesInOrder()
{
    for (size_t i = 0; i < std::size(kOptionNames); i++)
        if (static_cast<size_t>(kOptionNames[i].first) != i)
            return false;
    return true;
}
static_assert(OptionNamesInOrder(), "kOptionNames is in the order of OptionId");

constexpr const char *OptionName(OptionId id) { return kOptionNames[static_cast<size_t>(id)].second; }

// What bash completes an option's value with; kText, nothing.
enum class OptionValues { kFiles, kDirectories, kCodePages, kVersionInfoKeys, kText };

struct Option {
    Option(OptionId id, const char *value, std::string description, OptionKind kind = OptionKind::kValue,
           bool required = false, const char *heading = nullptr, OptionValues values = OptionValues::kFiles)
        : id(id), name(OptionName(id)), value(value), description(std::move(description)), kind(kind),
          required(required), heading(heading), values(values)
    {
    }

    OptionId id;
    const char *name;        // "--codepage"
    const char *value;       // what the usage calls its value, "CP"; "" for a flag
    std::string description; // what the help says of it, after its name and value
    OptionKind kind;
    bool required;
    // The heading the help shows above this option and those after it, if it starts a group.
    const char *heading;
    OptionValues values;

    // Whether its value is a path, which the host may resolve or expand.
    bool TakesPath() const
    {
        return kind != OptionKind::kFlag && (values == OptionValues::kFiles || values == OptionValues::kDirectories);
    }
};

enum class CommandId { kTable, kPack, kList, kExtract, kVerify, kSbom, kTry };

struct Command {
    CommandId id;
    const char *name;
    const char *operands;        // what the usage shows after the options: "INPUT..."
    std::vector<Option> options; // in the help's order; the usage shows the required ones last
    // What it does: one paragraph a line; a line "  TERM\tTEXT" is a row of a table, and
    // consecutive rows are one table.
    std::string about;
    const char *examples; // one command a line, each of at most kLongestExample characters

    // The option of that name, or null.
    const Option *Find(const std::string &option) const;
    const Option *Find(OptionId option) const;
};

// An example's most characters: within the man page's 7 columns of indent on 79.
constexpr size_t kLongestExample = 72;

// Every command, in the order of the help; made on first use, as the texts they hold are.
const std::vector<const Command *> &Commands();

// The options of the tool itself, given instead of a command.
enum class GeneralAction { kHelp, kVersion, kMan, kBashCompletion };

struct GeneralOption {
    const char *name;
    GeneralAction action;
    const char *description;
};

const std::vector<GeneralOption> &GeneralOptions();

// The general option arg is, or null; --help is also -h and -?, and on Windows /?, as its own
// programs take it.
const GeneralOption *FindGeneralOption(const std::string &arg);
bool IsHelpOption(const std::string &arg);

#endif
