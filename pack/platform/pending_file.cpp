// What every host's pending file shares: that there is one at a time.
#include <atomic>
#include <stdexcept>

#include "platform/platform.h"

namespace platform {

namespace {

std::atomic<bool> claimed{false};

} // namespace

PendingFile::OnlyOne::OnlyOne()
{
    if (claimed.exchange(true))
        throw std::logic_error("a second pending file while one is open, whose clean-up it would take over");
}

PendingFile::OnlyOne::~OnlyOne() { claimed = false; }

} // namespace platform
