/*
 * Checks that the environment of a test case points into its own sandbox folder and that a child
 * process receives the same home and namespace.
 */
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace lumora::testing;

namespace {

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

TEST(Sandbox, givesEachCaseItsOwnHomeAndNamespace)
{
    ASSERT_FALSE(sandboxDir().empty());
    // Searching backwards from position 0 can match only at the very start, so the path has to
    // begin with the sandbox folder.
    EXPECT_EQ(env("LUMORA_HOME").rfind(sandboxDir().string(), 0), 0u);
    EXPECT_FALSE(env("LUMORA_NAMESPACE").empty());
    EXPECT_EQ(env("XDG_RUNTIME_DIR").rfind(sandboxDir().string(), 0), 0u);
}

TEST(Sandbox, childProcessesInheritIt)
{
    ChildProcess child("/usr/bin/env", {});
    ASSERT_EQ(child.wait(), 0);
    EXPECT_NE(child.output().find("LUMORA_NAMESPACE=" + env("LUMORA_NAMESPACE")), std::string::npos);
    EXPECT_NE(child.output().find("LUMORA_HOME=" + env("LUMORA_HOME")), std::string::npos);
}
