#pragma once

// The commands of lumora-img. Each goes through CImageObject and the real imaging
// component (needs a COM apartment and the component registered), writes its result to
// standard output (text, or one JSON document with --json) and its failures as one line
// each on standard error, and returns the exit status: 0 when everything worked, 1 when
// something failed.

#include <string>
#include <vector>

namespace lumora::img {

struct Invocation {
    std::vector<std::string> arguments; // after the command word
    bool json = false;
};

int infoCommand(const Invocation& invocation); // FILE...
int convertCommand(const Invocation& invocation); // IN OUT FORMAT BPP
int thumbCommand(const Invocation& invocation); // IN OUT W H

// Writes "lumora-img: message" on standard error.
void reportError(const std::string& message);

} // namespace lumora::img
