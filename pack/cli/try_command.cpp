#include "cli/try_command.h"

#include <iostream>

#include "base/bounds.h"
#include "platform/launcher_run.h"
#include "platform/platform.h"
#include "report/try_report.h"

namespace fs = std::filesystem;

namespace {

// The runner, built beside this tool or installed with its stub.
fs::path Runner()
{
    fs::path dir = platform::OwnPath().parent_path();
    fs::path built = dir / LAUNCHER_RUNNER_NAME;
    fs::path installed = (dir / ".." / fs::u8path(LAUNCHER_STUB_DIR) / LAUNCHER_RUNNER_NAME).lexically_normal();
    for (const auto &candidate : {built, installed})
        if (fs::exists(candidate))
            return candidate;
    throw PackError("no runner found at " + PathInMessage(built) + " or " + PathInMessage(installed) +
                    ": it is installed with launcher-pack");
}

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
    options.runner = Runner();
    try {
        TryOutcome outcome = TryLauncher(fs::u8path(args.Operands().front()), options);
        std::cout << (args.Has(OptionId::kJson) ? TryJson(outcome) : TryText(outcome));
        return outcome.Passed() ? 0 : 1;
    } catch (const platform::MissingProgram &missing) {
        std::cerr << "launcher-pack try: " << missing.what() << "\n";
        return 2;
    }
}
