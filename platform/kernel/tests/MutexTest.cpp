/*
 * Checks mutexes within one process: sharing by name, ownership by thread, recursion, time limits,
 * abandonment and lifetime. Since an owner may take its mutex again, a wait on the test's own
 * thread cannot show that the mutex is held; waitFromOtherThread asks from a new thread instead.
 * WAIT_TIMEOUT from it means that someone else owns the mutex, and WAIT_OBJECT_0 that it was free.
 */
#include "platform/kernel/Handles.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Mutexes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

// The result of one wait on `mutex` from a thread of its own, which then ends (releasing
// what it obtained, so that it abandons nothing).
DWORD waitFromOtherThread(HANDLE mutex, DWORD timeoutMs)
{
    // Stays WAIT_FAILED unless the thread stores its result, and the join makes that result
    // visible here before it is returned.
    DWORD result = WAIT_FAILED;
    std::thread([&] {
        result = WaitForSingleObject(mutex, timeoutMs);
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED)
            ReleaseMutex(mutex);
    }).join();
    return result;
}

TEST(KernelMutex, secondCreateOfANameReachesTheSameMutex)
{
    HANDLE first = CreateMutex(nullptr, FALSE, "Lumora2213");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE second = CreateMutex(nullptr, FALSE, "Lumora2213");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

    ASSERT_EQ(WaitForSingleObject(first, INFINITE), WAIT_OBJECT_0);
    // Taken through the first handle and refused through the second, which proves that both lead
    // to one mutex.
    EXPECT_EQ(waitFromOtherThread(second, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(ReleaseMutex(first));
    EXPECT_EQ(waitFromOtherThread(second, 0), WAIT_OBJECT_0);

    // Ownership belongs to the mutex, not to the handle it was taken through.
    ASSERT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(second));
    EXPECT_EQ(waitFromOtherThread(first, 0), WAIT_OBJECT_0);
    CloseHandle(first);
    CloseHandle(second);
}

TEST(KernelMutex, initialOwnershipIsTakenOnlyByTheCreator)
{
    HANDLE created = CreateMutex(nullptr, TRUE, "ThumbViewLumora1");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(waitFromOtherThread(created, 0), WAIT_TIMEOUT);

    // Asking for initial ownership of an existing mutex does not take it.
    BOOL releasedByLateCreator = TRUE;
    // The last error belongs to a thread, so it has to be read inside the late thread, and before
    // CloseHandle can change it.
    DWORD lateError = 0;
    std::thread([&] {
        HANDLE late = CreateMutex(nullptr, TRUE, "ThumbViewLumora1");
        releasedByLateCreator = ReleaseMutex(late);
        lateError = GetLastError();
        CloseHandle(late);
    }).join();
    EXPECT_FALSE(releasedByLateCreator);
    EXPECT_EQ(lateError, ERROR_NOT_OWNER);

    ASSERT_TRUE(ReleaseMutex(created));
    EXPECT_EQ(waitFromOtherThread(created, 0), WAIT_OBJECT_0);
    CloseHandle(created);
}

TEST(KernelMutex, everyRecursiveWaitNeedsItsRelease)
{
    HANDLE mutex = CreateMutex(nullptr, FALSE, "QELMutexObjectForMapFilePlugIn");
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    // Three waits need three releases: after two the count is still 1 and other threads are
    // refused, after the third it is 0 and the mutex is free. A fourth release has nothing to give
    // back and fails.
    ASSERT_TRUE(ReleaseMutex(mutex));
    ASSERT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(waitFromOtherThread(mutex, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(waitFromOtherThread(mutex, 0), WAIT_OBJECT_0);
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    CloseHandle(mutex);
}

TEST(KernelMutex, timedWaitGivesUpNoEarlierThanAsked)
{
    // Owned by the test's thread for the whole wait, so the other thread can only time out.
    HANDLE mutex = CreateMutex(nullptr, TRUE, "held");
    DWORD result = WAIT_FAILED;
    std::chrono::steady_clock::duration waited {};
    std::thread([&] {
        const auto start = std::chrono::steady_clock::now();
        result = WaitForSingleObject(mutex, 60);
        waited = std::chrono::steady_clock::now() - start;
    }).join();
    EXPECT_EQ(result, WAIT_TIMEOUT);
    // Only the lower bound is checked, since a busy machine may wake the thread much later.
    EXPECT_GE(waited, std::chrono::milliseconds(60));
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

TEST(KernelMutex, threadThatEndsHoldingItAbandonsIt)
{
    for (const char* name : { "named", "" }) {
        SCOPED_TRACE(*name ? "named" : "unnamed");
        HANDLE mutex = CreateMutex(nullptr, FALSE, name);
        // The thread ends without a release, and the join guarantees that it has ended before the
        // next wait. A failed assertion in here leaves only the lambda, not the test.
        std::thread([&] { ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0); }).join();
        EXPECT_EQ(WaitForSingleObject(mutex, 1000), WAIT_ABANDONED);
        ASSERT_TRUE(ReleaseMutex(mutex));
        // Once taken over it is an ordinary mutex again.
        EXPECT_EQ(waitFromOtherThread(mutex, 1000), WAIT_OBJECT_0);
        // Abandonment is reported once, to the wait that takes the mutex over; this later wait
        // gets the plain result.
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
}

TEST(KernelMutex, namedMutexEndsWithItsLastHandle)
{
    // The name must be unknown at first, or the checks for a new mutex below would mean nothing.
    HANDLE opened = OpenMutex(SYNCHRONIZE, FALSE, "gone");
    EXPECT_EQ(opened, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    HANDLE first = CreateMutex(nullptr, FALSE, "gone");
    HANDLE second = OpenMutex(MUTEX_ALL_ACCESS, FALSE, "gone");
    ASSERT_NE(second, nullptr);
    // Closes the creator's handle first, to show that the handle from OpenMutex keeps the name
    // alive just as well.
    CloseHandle(first);
    HANDLE third = OpenMutex(MUTEX_ALL_ACCESS, FALSE, "gone");
    EXPECT_NE(third, nullptr) << "one handle still holds it";
    CloseHandle(second);
    CloseHandle(third);

    EXPECT_EQ(OpenMutex(MUTEX_ALL_ACCESS, FALSE, "gone"), nullptr);
    HANDLE again = CreateMutex(nullptr, FALSE, "gone");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(again);
}

TEST(KernelMutex, unnamedMutexesAreSeparate)
{
    // Owned here, so if the two handles shared a mutex the wait on the second would time out.
    HANDLE first = CreateMutex(nullptr, TRUE, nullptr);
    HANDLE second = CreateMutex(nullptr, FALSE, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(waitFromOtherThread(second, 0), WAIT_OBJECT_0);
    EXPECT_EQ(waitFromOtherThread(first, 0), WAIT_TIMEOUT);
    ReleaseMutex(first);
    CloseHandle(first);
    CloseHandle(second);
}

TEST(KernelMutex, longNamesAreKeptApartByAllTheirBytes)
{
    // With the digit added the names are 281 bytes long and differ only in the last one. Cutting
    // them anywhere shorter would make them equal, and the second create would report
    // ERROR_ALREADY_EXISTS.
    const std::string common(280, 'x');
    HANDLE first = CreateMutex(nullptr, TRUE, (common + "1").c_str());
    ASSERT_NE(first, nullptr) << GetLastError();
    HANDLE other = CreateMutex(nullptr, FALSE, (common + "2").c_str());
    ASSERT_NE(other, nullptr) << GetLastError();
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(waitFromOtherThread(other, 0), WAIT_OBJECT_0);
    HANDLE same = CreateMutex(nullptr, FALSE, (common + "1").c_str());
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // The first handle owns this mutex, so the timeout confirms that the equal long name led back
    // to it.
    EXPECT_EQ(waitFromOtherThread(same, 0), WAIT_TIMEOUT);
    ReleaseMutex(first);
    for (HANDLE handle : { first, other, same })
        CloseHandle(handle);
}

TEST(KernelMutex, handlesThatAreNoMutexFail)
{
    HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
    // Closed before the loop, so that its first row holds a value that was once a valid mutex
    // handle.
    ASSERT_TRUE(CloseHandle(mutex));
    struct Row {
        const char* name;
        HANDLE handle;
    };
    for (const Row& row : { Row { "closed", mutex }, Row { "null", nullptr },
             Row { "invalid", INVALID_HANDLE_VALUE } }) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WaitForSingleObject(row.handle, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(ReleaseMutex(row.handle));
        EXPECT_FALSE(CloseHandle(row.handle));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
}

} // namespace
