/*
 * Checks that registry writes from several processes and threads all arrive. Two tests start a
 * separate writer program and one runs eight threads in this process; each then reads the key back
 * through the registry calls. Values are named by tag and index and hold the index as their
 * number, so the helpers can tell a lost value from a wrong one. Reading back starts only after
 * the writers have exited or been joined.
 */
#include "platform/registry/tests/RegistryTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <thread>

using namespace lumora::registry;
using namespace lumora::registry::testing;
using lumora::testing::ChildProcess;

namespace {

constexpr int valuesPerWriter = 300;

size_t occurrences(const std::string& text, const std::string& word)
{
    size_t count = 0;
    // Moving on by one character would also count overlapping matches; an empty word must not be
    // passed, as it matches at every position.
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

std::map<std::string, Value> valuesByName(HKEY key)
{
    std::vector<Value> values;
    EXPECT_EQ(listValues(key, values), status(ERROR_SUCCESS));
    std::map<std::string, Value> byName;
    // The name is still intact when it picks the map slot, because the move itself happens in the
    // assignment that follows.
    for (Value& value : values)
        byName[value.name] = std::move(value);
    return byName;
}

DWORD dwordOf(const Value& value)
{
    DWORD number = 0;
    // Data of any other size is not copied and reads as 0.
    if (value.data.size() == sizeof number)
        std::memcpy(&number, value.data.data(), sizeof number);
    return number;
}

void expectEveryValueOf(const std::map<std::string, Value>& values, const std::string& tag)
{
    for (int i = 0; i < valuesPerWriter; ++i) {
        auto found = values.find(tag + "-" + std::to_string(i));
        // A failed ASSERT leaves only this helper, before the missing entry is dereferenced; the
        // calling test goes on.
        ASSERT_NE(found, values.end()) << tag << "-" << i << " was lost";
        EXPECT_EQ(found->second.type, REG_DWORD);
        EXPECT_EQ(dwordOf(found->second), static_cast<DWORD>(i));
    }
}

TEST(RegistryConcurrency, twoProcessesWritingOneKeyLoseNothing)
{
    // The file exists with its tables; this process then holds the write lock while the
    // writers start, so that both meet a locked file and then each other.
    OwnedKey(createKey("Software\\Race"));
    FileObserver file;
    // Takes SQLite's write lock without changing anything, so no writer can commit until the
    // COMMIT below.
    ASSERT_TRUE(file.execute("BEGIN IMMEDIATE"));
    const std::string writer = lumora::testing::builtFile("lumora-registry-writer").string();
    ChildProcess first(writer, { "a", std::to_string(valuesPerWriter) });
    ChildProcess second(writer, { "b", std::to_string(valuesPerWriter) });
    // Both writers must have reported in before the lock is released, or one could finish before
    // the other has started.
    ASSERT_TRUE(first.waitForOutput("ready"));
    ASSERT_TRUE(second.waitForOutput("ready"));
    ASSERT_TRUE(file.execute("COMMIT"));

    ASSERT_EQ(first.wait(std::chrono::seconds(60)), 0) << first.output();
    ASSERT_EQ(second.wait(std::chrono::seconds(60)), 0) << second.output();
    EXPECT_EQ(occurrences(first.output() + second.output(), "created"), 1u)
        << "exactly one writer creates the shared key";

    OwnedKey race;
    ASSERT_EQ(openKey("Software\\Race", KEY_READ, race), status(ERROR_SUCCESS));
    const auto values = valuesByName(race.get());
    expectEveryValueOf(values, "a");
    expectEveryValueOf(values, "b");
    ASSERT_EQ(values.count("shared"), 1u);
    // Both writers set this value, so it holds the final write of whichever came last: with 300
    // values each, "a-299" or "b-299".
    const std::string last = stringValue(race.get(), "shared");
    const std::string lastIndex = "-" + std::to_string(valuesPerWriter - 1);
    EXPECT_TRUE(last == "a" + lastIndex || last == "b" + lastIndex) << last;
    // 300 values from each writer plus "shared" make 601; a larger count would mean stray values.
    EXPECT_EQ(values.size(), 2u * valuesPerWriter + 1);
    EXPECT_EQ(subKeyNames(race.get()), (std::vector<std::string> { "Shared" }));
    // Counts rows in the whole table, so a second "Deep" under any parent would show up too.
    EXPECT_EQ(file.count("SELECT count(*) FROM keys WHERE name = 'Deep'"), 1);
}

TEST(RegistryConcurrency, threadsOfOneProcessShareTheRegistry)
{
    constexpr int threadCount = 8;
    std::atomic<int> failures { 0 };
    std::atomic<int> creators { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // The loop variable is captured by value because it changes while the threads run; the
        // counters are captured by reference and outlive the threads, which are joined below.
        threads.emplace_back([t, &failures, &creators] {
            HKEY key = nullptr;
            DWORD disposition = 0;
            if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Threads", 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &key, &disposition)
                != ERROR_SUCCESS) {
                ++failures;
                return;
            }
            // The comparison adds 1 for the thread that made the key and 0 for those that found
            // it, so the total must be 1.
            creators += disposition == REG_CREATED_NEW_KEY;
            for (int i = 0; i < valuesPerWriter; ++i) {
                const std::string name = "t" + std::to_string(t) + "-" + std::to_string(i);
                if (setDword(key, name.c_str(), static_cast<DWORD>(i)) != ERROR_SUCCESS)
                    ++failures;
            }
            RegCloseKey(key);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(creators, 1);

    OwnedKey key;
    ASSERT_EQ(openKey("Software\\Threads", KEY_READ, key), status(ERROR_SUCCESS));
    const auto values = valuesByName(key.get());
    for (int t = 0; t < threadCount; ++t)
        expectEveryValueOf(values, "t" + std::to_string(t));
}

TEST(RegistryConcurrency, anotherProcessSeesWhatWasWritten)
{
    OwnedKey race(createKey("Software\\Race"));
    // Stored as a string under the name the writer will use, so the type check below proves that
    // both type and data were replaced.
    ASSERT_EQ(setString(race.get(), "a-0", "overwritten by the writer"), status(ERROR_SUCCESS));
    ChildProcess writer(
        lumora::testing::builtFile("lumora-registry-writer").string(), { "a", "1" });
    ASSERT_EQ(writer.wait(), 0) << writer.output();
    const auto values = valuesByName(race.get());
    ASSERT_EQ(values.count("a-0"), 1u);
    EXPECT_EQ(values.at("a-0").type, REG_DWORD);
    // With a count of 1 the only index is 0, so the shared value ends as "a-0".
    EXPECT_EQ(stringValue(race.get(), "shared"), "a-0");
}

} // namespace
