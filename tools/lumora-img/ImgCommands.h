#pragma once

// The commands of lumora-img. Each goes through CImageObject and the real imaging
// component (needs a COM apartment and the component registered), writes its result to
// standard output (text, or one JSON document with --json) and its failures as one line
// each on standard error, and returns the exit status: 0 when everything worked, 1 when
// something failed.

#include "tools/common/ToolCommandLine.h"

#include <string>
#include <vector>

namespace lumora::img {

using Invocation = lumora::tools::Invocation;

int infoCommand(const Invocation& invocation); // FILE...
int convertCommand(const Invocation& invocation); // IN OUT FORMAT BPP
int thumbCommand(const Invocation& invocation); // IN OUT W H

// Writes "lumora-img: message" on standard error.
void reportError(const std::string& message);

} // namespace lumora::img
