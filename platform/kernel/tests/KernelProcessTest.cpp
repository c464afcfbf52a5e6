// Kernel objects shared with, and left behind by, real other processes.

#include "platform/kernel/FileMappings.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Handles.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Mutexes.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using lumora::testing::builtFile;
using lumora::testing::ChildProcess;
using lumora::testing::makeTempDir;
using lumora::testing::sandboxDir;
using lumora::testing::writeFile;

namespace {

// The helper receives these names as arguments, so both processes reach the same object.
const char* const queueMutex = "QELMutexObjectForMapFilePlugIn";
const char* const segment = "Global\\MappingQELFilePlugIn";

std::string helper()
{
    return builtFile("lumora-kernel-test-helper").string();
}

// A file whose appearance tells a helper to go on.
std::string trigger(const std::string& name)
{
    // Only builds the path. The file must not exist until pull() writes it, or the helper would go
    // on at once.
    return (sandboxDir() / ("trigger-" + name)).string();
}

// Helpers poll for the file's existence and do not read it, so the content does not matter.
void pull(const std::string& triggerFile)
{
    writeFile(triggerFile, "go");
}

// The handle opened here outlives the killed owner and keeps the mutex in being, so its abandoned
// state is there to be reported. In mutexOfKilledHoldersCountsAsNew no handle is left, and the
// same name starts afresh.
TEST(KernelMutexAcrossProcesses, killedOwnerLeavesItAbandonedToTheNextWaiter)
{
    HANDLE mutex = CreateMutex(nullptr, FALSE, queueMutex);
    ChildProcess owner(helper(), { "hold-mutex", queueMutex });
    // The helper prints the result of its wait, and WAIT_OBJECT_0 is 0, so this line proves that
    // it owns the mutex before the test goes on.
    ASSERT_TRUE(owner.waitForOutput("held 0")) << owner.output();

    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);
    owner.kill();
    // Ten seconds is an upper bound for noticing the death; the wait returns as soon as the mutex
    // can be had.
    EXPECT_EQ(WaitForSingleObject(mutex, 10000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(mutex));

    // From now on it behaves as any mutex, for us and for another process.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    const auto release = trigger("release");
    ChildProcess next(helper(), { "hold-mutex", queueMutex, release });
    // Also shows that the abandoned state was reported just once: a second report would print
    // "held 128", the value of WAIT_ABANDONED.
    ASSERT_TRUE(next.waitForOutput("held 0")) << next.output();
    pull(release);
    EXPECT_EQ(next.wait(), 0);
    // The helper released the mutex before it exited, so this is a plain success and not
    // WAIT_ABANDONED.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

TEST(KernelMutexAcrossProcesses, waitTimesOutWhileAnotherProcessHoldsIt)
{
    const auto release = trigger("release");
    ChildProcess owner(helper(), { "hold-mutex", "Lumora2213", release });
    ASSERT_TRUE(owner.waitForOutput("held 0")) << owner.output();
    // OpenMutex does not create, so it has to come after the helper has reported that it holds the
    // mutex.
    HANDLE mutex = OpenMutex(SYNCHRONIZE, FALSE, "Lumora2213");
    ASSERT_NE(mutex, nullptr) << GetLastError();
    EXPECT_EQ(WaitForSingleObject(mutex, 10), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);

    pull(release);
    EXPECT_EQ(WaitForSingleObject(mutex, 10000), WAIT_OBJECT_0);
    ReleaseMutex(mutex);
    EXPECT_EQ(owner.wait(), 0);
    CloseHandle(mutex);
}

TEST(KernelMutexAcrossProcesses, mutexOfKilledHoldersCountsAsNew)
{
    ChildProcess owner(helper(), { "hold-mutex", queueMutex });
    ASSERT_TRUE(owner.waitForOutput("held 0")) << owner.output();
    owner.kill();
    EXPECT_EQ(OpenMutex(SYNCHRONIZE, FALSE, queueMutex), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    HANDLE mutex = CreateMutex(nullptr, FALSE, queueMutex);
    // A successful create resets the last error, which still held ERROR_FILE_NOT_FOUND from the
    // open above. This is how callers tell a new mutex from an existing one.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "fresh, not abandoned";
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

// Several processes race to create one mutex and one mapping, then count under the mutex.
TEST(KernelMutexAcrossProcesses, oneCreatorAndNoLostCounts)
{
    constexpr int processes = 6;
    constexpr int rounds = 2000;
    // Helpers wait for this file before they create anything, so they start close together and
    // really race.
    const auto go = trigger("go");
    // Helpers keep their handles open until this file exists. Otherwise the early ones could all
    // be gone before a late one starts, which would then be a second creator, and the counter
    // would vanish before it is read below.
    const auto finish = trigger("finish");
    std::vector<std::unique_ptr<ChildProcess>> counters;
    for (int i = 0; i < processes; ++i)
        counters.push_back(std::make_unique<ChildProcess>(helper(),
            std::vector<std::string> { "count", "counter", std::to_string(rounds), go, finish }));
    pull(go);
    int created = 0;
    for (auto& counter : counters) {
        ASSERT_TRUE(counter->waitForOutput("done", std::chrono::seconds(60))) << counter->output();
        // Adds 1 for a helper whose CreateMutex did not report ERROR_ALREADY_EXISTS, and 0 for the
        // others.
        created += counter->output().find("done created") != std::string::npos;
    }
    EXPECT_EQ(created, 1);

    HANDLE mapping = OpenFileMapping(FILE_MAP_READ, FALSE, "counter");
    ASSERT_NE(mapping, nullptr);
    const auto* counter = static_cast<const int*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    // 6 processes times 2000 rounds give 12000. If two helpers were inside the mutex together,
    // both could read 5 and both write 6, and the total would fall short.
    EXPECT_EQ(*counter, processes * rounds);
    UnmapViewOfFile(counter);
    CloseHandle(mapping);
    pull(finish);
    for (auto& child : counters)
        EXPECT_EQ(child->wait(), 0);
}

TEST(KernelMappingAcrossProcesses, bothProcessesSeeEachOthersWrites)
{
    const auto close = trigger("close");
    // The size is 2 MiB, so the valid offsets run from 0 to 2097151; 7 is the byte that fills
    // them.
    ChildProcess creator(helper(), { "hold-mapping", segment, "2097152", "7", close });
    ASSERT_TRUE(creator.waitForOutput("filled")) << creator.output();
    EXPECT_NE(creator.output().find("created"), std::string::npos);

    HANDLE mapping = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, segment);
    ASSERT_NE(mapping, nullptr) << GetLastError();
    // A length of 0 maps the whole object, which the check of the last byte below relies on.
    auto* bytes = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(bytes[2097151], 7);

    // The helper must print this 41 and then add 1, and the 42 must show up in the view that is
    // already mapped here, without mapping again.
    bytes[1000] = 41;
    ChildProcess toucher(helper(), { "touch-mapping", segment, "1000" });
    EXPECT_EQ(toucher.wait(), 0);
    EXPECT_NE(toucher.output().find("byte 41"), std::string::npos) << toucher.output();
    EXPECT_EQ(bytes[1000], 42);

    pull(close);
    EXPECT_EQ(creator.wait(), 0);
    EXPECT_EQ(bytes[0], 7) << "our view outlives the creator's close";
    UnmapViewOfFile(bytes);
    CloseHandle(mapping);
}

TEST(KernelMappingAcrossProcesses, lastCloseAnywhereEndsIt)
{
    const auto close = trigger("close");
    ChildProcess creator(helper(), { "hold-mapping", segment, "4096", "9", close });
    ASSERT_TRUE(creator.waitForOutput("filled")) << creator.output();
    HANDLE mapping = OpenFileMapping(FILE_MAP_READ, FALSE, segment);
    ASSERT_NE(mapping, nullptr);
    // Closes one of two handles in different processes, so the name must survive and the next open
    // must succeed.
    CloseHandle(mapping);
    HANDLE again = OpenFileMapping(FILE_MAP_READ, FALSE, segment);
    EXPECT_NE(again, nullptr) << "the creator still holds it";
    CloseHandle(again);

    pull(close);
    // Waiting for the exit makes sure that the creator has closed its view and handle before the
    // name is looked up.
    ASSERT_EQ(creator.wait(), 0);
    EXPECT_EQ(OpenFileMapping(FILE_MAP_READ, FALSE, segment), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// The holders get no close file, so they never unmap or close. What they leave behind must not be
// taken for a live mapping.
TEST(KernelMappingAcrossProcesses, mappingOfKilledHoldersCountsAsNew)
{
    std::vector<std::unique_ptr<ChildProcess>> holders;
    for (const char* fill : { "5", "6" }) {
        holders.push_back(std::make_unique<ChildProcess>(
            helper(), std::vector<std::string> { "hold-mapping", segment, "2097152", fill }));
        ASSERT_TRUE(holders.back()->waitForOutput("filled")) << holders.back()->output();
    }
    // The second holder joined the first one's mapping, so there are two users to lose and not two
    // separate objects.
    EXPECT_NE(holders[1]->output().find("existed"), std::string::npos);
    for (auto& holder : holders)
        holder->kill();

    EXPECT_EQ(OpenFileMapping(FILE_MAP_READ, FALSE, segment), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    HANDLE mapping
        = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 2097152, segment);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    const auto* bytes
        = static_cast<const unsigned char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(bytes, nullptr);
    // The second holder had filled the mapping with 6, so any leftover memory would show up as
    // bytes other than zero.
    bool zero = true;
    for (int i = 0; i < 2097152 && zero; ++i)
        zero = bytes[i] == 0;
    EXPECT_TRUE(zero);
    UnmapViewOfFile(bytes);
    CloseHandle(mapping);
}

TEST(KernelFileLockAcrossProcesses, fileHeldOpenByAnotherProcessCannotGo)
{
    const auto folder = makeTempDir("QEL");
    const std::string held = (folder / "123.tmp").string();
    // The helper opens the file without creating it, so it has to exist first.
    writeFile(held, "list");
    ChildProcess holder(helper(), { "hold-file", held });
    ASSERT_TRUE(holder.waitForOutput("holding")) << holder.output();

    EXPECT_FALSE(DeleteFile(held.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(MoveFile(held.c_str(), (folder / "moved.tmp").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);

    holder.kill();
    // The lock ends with the process that held it, so the same call that failed above now
    // succeeds.
    EXPECT_TRUE(DeleteFile(held.c_str())) << GetLastError();
}

} // namespace
