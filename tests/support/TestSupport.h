#pragma once

// Helpers shared by every test program. Each test case runs in a sandbox made by
// tests/support/isolate (its own LUMORA_HOME, LUMORA_NAMESPACE and XDG folders); the
// test main refuses to run outside one, so a test can never touch the user's own files.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace lumora::testing {

// The sandbox folder of this test case; it is removed when the case ends.
std::filesystem::path sandboxDir();

// A fresh, empty folder inside the sandbox, named after `hint`.
std::filesystem::path makeTempDir(const std::string& hint);

// The folder that holds the built programs and modules (build/bin).
std::filesystem::path binDir();

// Full path of a program or module built by this project, e.g. "lumora-reg".
std::filesystem::path builtFile(const std::string& name);

// Polls `condition` until it holds or `timeout` passes; returns whether it held.
// Tests wait for conditions with deadlines, never for fixed sleeps.
bool waitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Whole contents of a file, or an empty string when it cannot be read.
std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

} // namespace lumora::testing
