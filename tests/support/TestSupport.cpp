/*
 * Gives the tests their sandbox and build folders, a polling wait, and whole-file reading and
 * writing. The sandbox folder comes from the environment, and the folders that makeTempDir creates
 * lie below it.
 */
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace lumora::testing {

std::filesystem::path sandboxDir()
{
    const char* dir = std::getenv("LUMORA_TEST_SANDBOX");
    return dir ? std::filesystem::path(dir) : std::filesystem::path();
}

std::filesystem::path makeTempDir(const std::string& hint)
{
    static int counter = 0;
    // The counter runs across all hints in this process, so the same hint used twice gives two
    // folders, such as "db-1" and "db-2".
    auto dir = sandboxDir() / (hint + "-" + std::to_string(++counter));
    std::filesystem::create_directories(dir);
    return dir;
}

std::filesystem::path binDir()
{
    if (const char* build = std::getenv("LUMORA_BUILD_DIR"))
        return std::filesystem::path(build) / "bin";
    // Test programs live in build/tests; the programs beside them in build/bin.
    return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "bin";
}

std::filesystem::path builtFile(const std::string& name)
{
    return binDir() / name;
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::microseconds(200);
    while (true) {
        // Testing the condition before the clock means it is tried at least once, even with a
        // time-out of zero.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
        // The pause grows from 200 to 400, 800 and so on up to 20000 microseconds, so quick
        // conditions are noticed early and long waits cost little processor time.
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace lumora::testing
