// A command's arguments, parsed by the command's table of options: each option is read by its
// OptionId, so a misspelt name does not compile and one the command lacks is a fault at once.
#ifndef PACK_CLI_ARGUMENTS_H
#define PACK_CLI_ARGUMENTS_H

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "cli/commands.h"
#include "table/inputs.h"

// Wrong usage: the message, then the command's usage.
struct UsageError : PackError {
    using PackError::PackError;
};

class Arguments {
public:
    // The arguments after the command's name: options as its table defines them, and operands,
    // paths resolved and wildcards expanded as the host's programs do.
    Arguments(const Command &command, const std::vector<std::string> &args);

    // Whether the option, a flag or one with a value, was given.
    bool Has(OptionId id) const;
    // The value of an option given at most once.
    std::optional<std::string> Value(OptionId id) const;
    // The same, which a UsageError demands.
    std::string Required(OptionId id) const;
    // Every value of a repeatable option, in the order given.
    std::vector<std::string> Values(OptionId id) const;
    const std::vector<std::string> &Operands() const { return operands_; }
    // The code page --codepage names, if given.
    CodePage GivenCodePage() const;

private:
    // The command's option id: asking for one it lacks, or as another kind, is the caller's fault.
    const Option &Known(OptionId id) const;
    void Expect(OptionId id, OptionKind kind) const;

    const Command &command_;
    std::map<OptionId, std::vector<std::string>> given_; // a flag has one empty value
    std::vector<std::string> operands_;
};

#endif
