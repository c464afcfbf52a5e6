#pragma once

#include "tools/common/ToolCommandLine.h"

// The commands of lumora-reg. Each takes the arguments after its name and reports a
// failure as a value whose message is the one line the program prints.

#include "platform/kernel/Result.h"

#include <string>
#include <vector>

namespace lumora::reg {

using Invocation = lumora::tools::Invocation;

Status queryCommand(const Invocation& invocation);
Status setCommand(const Invocation& invocation);
Status deleteCommand(const Invocation& invocation);
Status markReadOnlyCommand(const Invocation& invocation);
Status exportCommand(const Invocation& invocation);
Status importCommand(const Invocation& invocation);

} // namespace lumora::reg
