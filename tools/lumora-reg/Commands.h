#pragma once

// The commands of lumora-reg. Each takes the arguments after its name and reports a
// failure as a value whose message is the one line the program prints.

#include "platform/kernel/Result.h"

#include <string>
#include <vector>

namespace lumora::reg {

struct Invocation {
    std::vector<std::string> arguments; // after the command name
    bool json = false;
};

Status queryCommand(const Invocation& invocation);
Status setCommand(const Invocation& invocation);
Status deleteCommand(const Invocation& invocation);
Status markReadOnlyCommand(const Invocation& invocation);
Status exportCommand(const Invocation& invocation);
Status importCommand(const Invocation& invocation);

} // namespace lumora::reg
