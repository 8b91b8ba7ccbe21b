#include "cli/arguments.h"

#include <stdexcept>

#include "base/code_pages.h"
#include "base/printable.h"
#include "platform/platform.h"

namespace {

// Outside text in a usage error, short enough for its one line.
constexpr size_t kQuotedInUsage = 32;

// A path of the command line as the host takes it: refused, as a path, when it can be none;
// resolved.
std::string HostPath(const std::string &arg)
{
    if (auto problem = platform::PathProblem(arg))
        throw PackError(Quoted(arg) + ": " + *problem);
    return platform::HostPath(arg);
}

} // namespace

Arguments::Arguments(const Command &command, const std::vector<std::string> &args) : command_(command)
{
    for (size_t i = 0; i < args.size(); i++) {
        const Option *option = command.Find(args[i]);
        if (!option) {
            if (args[i].size() > 1 && args[i][0] == '-')
                throw UsageError("unknown option " + Quoted(args[i], kQuotedInUsage));
            operands_.push_back(HostPath(args[i]));
            continue;
        }
        std::vector<std::string> &values = given_[option->id];
        if (option->kind == OptionKind::kFlag) {
            values = {""};
            continue;
        }
        if (i + 1 == args.size())
            throw UsageError(Quoted(args[i], kQuotedInUsage) + " needs a value");
        if (option->kind == OptionKind::kValue && !values.empty())
            throw UsageError(Quoted(args[i], kQuotedInUsage) + " is given twice");
        values.push_back(option->TakesPath() ? HostPath(args[i + 1]) : args[i + 1]);
        i++;
    }
    operands_ = platform::ExpandWildcards(operands_);
}

const Option &Arguments::Known(OptionId id) const
{
    if (const Option *option = command_.Find(id))
        return *option;
    throw std::logic_error(std::string(command_.name) + " has no option " + OptionName(id));
}

void Arguments::Expect(OptionId id, OptionKind kind) const
{
    if (Known(id).kind != kind)
        throw std::logic_error(std::string(command_.name) + " " + OptionName(id) + " is read as of another kind");
}

bool Arguments::Has(OptionId id) const
{
    Known(id);
    return given_.count(id) != 0;
}

std::optional<std::string> Arguments::Value(OptionId id) const
{
    Expect(id, OptionKind::kValue);
    auto found = given_.find(id);
    return found == given_.end() ? std::nullopt : std::optional(found->second.front());
}

std::string Arguments::Required(OptionId id) const
{
    if (auto value = Value(id))
        return *value;
    throw UsageError(std::string(OptionName(id)) + " is required");
}

std::vector<std::string> Arguments::Values(OptionId id) const
{
    Expect(id, OptionKind::kRepeatable);
    auto found = given_.find(id);
    return found == given_.end() ? std::vector<std::string>() : found->second;
}

CodePage Arguments::GivenCodePage() const
{
    std::optional<std::string> text = Value(OptionId::kCodePage);
    if (!text)
        return std::nullopt;
    unsigned codePage = 0;
    bool isNumber = !text->empty() && text->size() <= 5 && text->find_first_not_of("0123456789") == std::string::npos;
    if (isNumber)
        codePage = static_cast<unsigned>(std::stoul(*text));
    if (!isNumber || !FindCodePage(codePage))
        throw UsageError(std::string(OptionName(OptionId::kCodePage)) + " " + Quoted(*text, kQuotedInUsage) +
                         ": no ANSI code page (--help lists them)");
    return codePage;
}
