/*
 * Checks that a handle value works only while its object is open, and only in calls meant for its
 * kind. One test closes a mutex and creates another, to see that the old value does not reach the
 * new object. The other passes mutex and mapping handles to the wrong calls, reading the last
 * error right after a failure because a later call could replace it.
 */
#include "platform/kernel/Handles.h"
#include "platform/kernel/FileMappings.h"
#include "platform/kernel/FileSearch.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Mutexes.h"

#include <gtest/gtest.h>

namespace {

TEST(KernelHandles, closedHandleStaysInvalidWhenItsSlotIsReused)
{
    HANDLE closed = CreateMutex(nullptr, FALSE, nullptr);
    ASSERT_TRUE(CloseHandle(closed));
    // Owned from the start, so the ReleaseMutex below can succeed only if the failed calls on the
    // old handle did not touch it.
    HANDLE reused = CreateMutex(nullptr, TRUE, nullptr);
    ASSERT_NE(reused, closed);
    EXPECT_EQ(WaitForSingleObject(closed, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(closed));
    EXPECT_TRUE(ReleaseMutex(reused)) << "the new handle is untouched";
    EXPECT_TRUE(CloseHandle(reused));
}

TEST(KernelHandles, handleOfAnotherKindIsRefused)
{
    HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
    HANDLE mapping
        = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
    WIN32_FIND_DATA data {};

    EXPECT_EQ(WaitForSingleObject(mapping, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReleaseMutex(mapping));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(MapViewOfFile(mutex, FILE_MAP_READ, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindNextFile(mutex, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindClose(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "FindClose left the mutex alone";
    ReleaseMutex(mutex);

    // CloseHandle closes every kind.
    EXPECT_TRUE(CloseHandle(mutex));
    EXPECT_TRUE(CloseHandle(mapping));
}

} // namespace
