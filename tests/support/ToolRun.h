#pragma once

// Runs a program this project built (a lumora-* tool) to its end, with its standard
// output and standard error kept apart, as a user's terminal and scripts see them.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace lumora::testing {

struct ToolRun {
    std::optional<int> exitCode; // nullopt: time-out or a signal
    std::string out;
    std::string err;
};

ToolRun runBuiltProgram(const std::string& name, const std::vector<std::string>& arguments,
    std::chrono::milliseconds timeout = std::chrono::seconds(120));

} // namespace lumora::testing
