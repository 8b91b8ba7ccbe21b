// A command's arguments as its table of options reads them: values, flags and repeated
// options by id, the usage errors, and an option asked of a command that has none of it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"

namespace {

const Command &Named(const std::string &name)
{
    for (const Command *command : Commands())
        if (name == command->name)
            return *command;
    throw std::logic_error("no command " + name);
}

TEST(Arguments, ReadsEachKindOfOptionByItsId)
{
    Arguments args(Named("pack"), {"--accept", "elevation", "-o", "out.exe", "--strict", "setup.exe", "--accept",
                                   "machine:x64", "data.cab", "--codepage", "1252"});
    EXPECT_EQ(args.Required(OptionId::kOutput), "out.exe");
    EXPECT_TRUE(args.Has(OptionId::kStrict));
    EXPECT_FALSE(args.Has(OptionId::kStripSignature));
    EXPECT_FALSE(args.Value(OptionId::kStub));
    EXPECT_EQ(args.Values(OptionId::kAccept), (std::vector<std::string>{"elevation", "machine:x64"}));
    EXPECT_TRUE(args.Values(OptionId::kVersionInfo).empty());
    EXPECT_EQ(args.Operands(), (std::vector<std::string>{"setup.exe", "data.cab"}));
    EXPECT_EQ(args.GivenCodePage(), 1252u);
}

TEST(Arguments, WrongUsageIsAUsageError)
{
    struct Case {
        const char *command;
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        {"list", {"--hash", "--bogus", "a.exe"}, "unknown option --bogus"},
        {"list", {"a.exe", "--strict"}, "unknown option --strict"}, // pack's, not list's
        {"pack", {"setup.exe", "-o"}, "-o needs a value"},
        {"pack", {"-o", "a.exe", "-o", "b.exe"}, "-o is given twice"},
        {"list", {"--codepage", "1253x", "a.exe"}, "--codepage 1253x: no ANSI code page (--help lists them)"},
    };
    for (const Case &each : cases) {
        try {
            Arguments args(Named(each.command), each.args);
            args.GivenCodePage();
            ADD_FAILURE() << each.message;
        } catch (const UsageError &error) {
            EXPECT_EQ(std::string(error.what()).rfind(each.message, 0), 0u) << error.what();
        }
    }
    Arguments none(Named("table"), {"setup.exe"});
    EXPECT_THROW(none.Required(OptionId::kOutput), UsageError);
}

// A command that reads an option its table does not give it, or reads it as another kind,
// fails the first time it runs, whatever the command line.
TEST(Arguments, AnOptionNotInTheCommandsTableIsAFault)
{
    Arguments list(Named("list"), {"a.exe"});
    EXPECT_THROW(list.Has(OptionId::kStrict), std::logic_error);
    EXPECT_THROW(list.Value(OptionId::kHash), std::logic_error);
    EXPECT_THROW(list.Values(OptionId::kCodePage), std::logic_error);
    Arguments sbom(Named("sbom"), {"a.exe"});
    EXPECT_THROW(sbom.Required(OptionId::kDirectory), std::logic_error);
}

} // namespace
