#include "cli/try_command.h"

#include <iostream>

#include "base/bounds.h"
#include "cli/operands.h"
#include "platform/launcher_run.h"
#include "platform/platform.h"
#include "report/try_report.h"

namespace fs = std::filesystem;

namespace {

int TimeoutOption(const Arguments &args)
{
    auto given = args.Value(OptionId::kTimeout);
    if (!given)
        return kTryTimeoutDefault;
    size_t used = 0;
    long seconds = 0;
    try {
        seconds = std::stol(*given, &used);
    } catch (const std::exception &) {
        used = 0;
    }
    if (used != given->size() || seconds < 1 || seconds > kTryTimeoutMost)
        throw UsageError(std::string(OptionName(OptionId::kTimeout)) + " takes whole seconds from 1 to " +
                         std::to_string(kTryTimeoutMost) + ", not " + *given);
    return static_cast<int>(seconds);
}

} // namespace

int RunTry(const Arguments &args)
{
    if (args.Operands().size() != 1)
        throw UsageError("needs exactly one LAUNCHER");
    TryOptions options;
    options.timeoutSeconds = TimeoutOption(args);
    if (auto keep = args.Value(OptionId::kKeep))
        options.keep = fs::u8path(*keep);
    options.runner = InstalledBeside(LAUNCHER_RUNNER_NAME, "runner", ": it is installed with launcher-pack");
    try {
        TryOutcome outcome = TryLauncher(fs::u8path(args.Operands().front()), options);
        std::cout << (args.Has(OptionId::kJson) ? TryJson(outcome) : TryText(outcome));
        return outcome.Passed() ? 0 : 1;
    } catch (const platform::MissingProgram &missing) {
        std::cerr << "launcher-pack try: " << missing.what() << "\n";
        return 2;
    }
}
