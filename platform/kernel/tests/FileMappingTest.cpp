/*
 * Checks shared-memory mappings through the Win32-style calls, with all handles and views held
 * inside one process. The tests get handles from createMapping, map views of them and then compare
 * the bytes, the returned pointers and GetLastError. A named mapping lives as long as a handle or
 * a view holds it, so each test unmaps and closes what it opened. A leftover would make a later
 * create of the same name report ERROR_ALREADY_EXISTS and would add to the count of
 * leftoverObjects.
 */
#include "platform/kernel/FileMappings.h"
#include "platform/kernel/Handles.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/UserPaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr DWORD twoMiB = 2 * 1024 * 1024;
// Two tests create this name and both expect fresh, zeroed memory, so neither may leave a handle
// or a view behind.
const char* const visitedName = "Global\\MappingQELFilePlugIn";

// INVALID_HANDLE_VALUE asks for memory without a file behind it. The size fills the low half of
// the 64-bit length and the high half stays 0; a null name gives an unnamed mapping.
HANDLE createMapping(const char* name, DWORD size, DWORD protect = PAGE_READWRITE)
{
    return CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, protect, 0, size, name);
}

bool allZero(const void* memory, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(memory);
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

// Shared-memory objects of this test's namespace that are still there.
int leftoverObjects()
{
    // The dots on both sides match the namespace as a whole field of
    // "lumora.<uid>.<namespace>.<kind>.<name>": ".t1." does not match an object of namespace
    // "t12".
    const std::string marker = "." + lumora::kernel::lumoraNamespace() + ".";
    int count = 0;
    // The comparison binds tighter than +=, so each matching name adds 1 and each other name adds
    // 0.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm"))
        count += entry.path().filename().string().find(marker) != std::string::npos;
    return count;
}

TEST(KernelFileMapping, handlesOfOneNameShareTheMemory)
{
    HANDLE created = createMapping(visitedName, twoMiB);
    ASSERT_NE(created, nullptr) << GetLastError();
    // A successful create sets the error number as well, since a non-null handle alone doesn't
    // tell a new mapping from one that was there before.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // A length of 0 maps everything from the offset to the end, which is why all 2 MiB can be read
    // below.
    auto* writer = static_cast<char*>(MapViewOfFile(created, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(allZero(writer, twoMiB));
    std::strcpy(writer + 260, "http://example.com/");

    HANDLE again = createMapping(visitedName, twoMiB);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    HANDLE opened = OpenFileMapping(FILE_MAP_READ, FALSE, visitedName);
    ASSERT_NE(opened, nullptr);
    // One handle comes from a second create and the other from an open; both must reach the bytes
    // written through the first handle.
    for (HANDLE handle : { again, opened }) {
        auto* reader = static_cast<const char*>(MapViewOfFile(handle, FILE_MAP_READ, 0, 0, 0));
        ASSERT_NE(reader, nullptr);
        EXPECT_STREQ(reader + 260, "http://example.com/");
        UnmapViewOfFile(reader);
    }
    UnmapViewOfFile(writer);
    for (HANDLE handle : { created, again, opened })
        CloseHandle(handle);
}

TEST(KernelFileMapping, existingMappingKeepsItsSize)
{
    HANDLE created = createMapping("sized", 8192);
    // The second create succeeds but gets the existing 8192 bytes; the 16384 asked for here is
    // ignored. Hence a view of 16384 bytes is refused and one of 8192 works.
    HANDLE larger = createMapping("sized", 16384);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(MapViewOfFile(larger, FILE_MAP_READ, 0, 0, 16384), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    void* whole = MapViewOfFile(larger, FILE_MAP_READ, 0, 0, 8192);
    EXPECT_NE(whole, nullptr);
    UnmapViewOfFile(whole);
    CloseHandle(created);
    CloseHandle(larger);
}

TEST(KernelFileMapping, readAccessRefusesWritableViews)
{
    HANDLE created = createMapping("guarded", 4096);
    HANDLE readOnlyOpen = OpenFileMapping(FILE_MAP_READ, FALSE, "guarded");
    // The mapping itself was created writable. What counts is the access each handle was obtained
    // with, so this handle refuses writable views although its mapping allows them elsewhere.
    HANDLE readOnlyCreate = createMapping("guarded", 4096, PAGE_READONLY);
    for (HANDLE handle : { readOnlyOpen, readOnlyCreate }) {
        EXPECT_EQ(MapViewOfFile(handle, FILE_MAP_WRITE, 0, 0, 0), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        void* view = MapViewOfFile(handle, FILE_MAP_READ, 0, 0, 0);
        EXPECT_NE(view, nullptr);
        UnmapViewOfFile(view);
    }
    for (HANDLE handle : { created, readOnlyOpen, readOnlyCreate })
        CloseHandle(handle);
}

TEST(KernelFileMapping, viewAtAnOffsetSeesThatPartOfTheMemory)
{
    // View offsets must be aligned, so the test takes the page size of the running machine instead
    // of assuming 4096.
    const auto page = static_cast<DWORD>(sysconf(_SC_PAGESIZE));
    HANDLE mapping = createMapping("paged", 4 * page);
    auto* whole = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    whole[2 * page] = 'x';
    // The view starts two pages in, so its byte 0 is byte 2 * page of the whole: with 4096-byte
    // pages, part[0] is whole[8192].
    auto* part = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 2 * page, page));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part[0], 'x');
    UnmapViewOfFile(part);
    UnmapViewOfFile(whole);
    CloseHandle(mapping);
}

TEST(KernelFileMapping, lastCloseRemovesTheMapping)
{
    HANDLE created = createMapping(visitedName, twoMiB);
    HANDLE opened = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, visitedName);
    auto* view = static_cast<char*>(MapViewOfFile(opened, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    // Leaves a mark that the zero check at the end would find if the old memory came back.
    view[0] = 'v';
    CloseHandle(created);
    CloseHandle(opened);

    // The view still holds the mapping, as on the system.
    HANDLE whileViewed = OpenFileMapping(FILE_MAP_READ, FALSE, visitedName);
    ASSERT_NE(whileViewed, nullptr);
    // This handle has to go before the view does, or it would keep the mapping alive and the open
    // below would succeed.
    CloseHandle(whileViewed);
    UnmapViewOfFile(view);

    EXPECT_EQ(OpenFileMapping(FILE_MAP_READ, FALSE, visitedName), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Counts objects of any kind in this namespace, so something left behind by an earlier test
    // fails here too.
    EXPECT_EQ(leftoverObjects(), 0);
    HANDLE fresh = createMapping(visitedName, twoMiB);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    auto* freshView = static_cast<char*>(MapViewOfFile(fresh, FILE_MAP_READ, 0, 0, 0));
    EXPECT_TRUE(allZero(freshView, twoMiB));
    UnmapViewOfFile(freshView);
    CloseHandle(fresh);
}

TEST(KernelFileMapping, unnamedMappingsAreSeparate)
{
    HANDLE first = createMapping(nullptr, 4096);
    HANDLE second = createMapping(nullptr, 4096);
    // Two null names must not be taken for one shared name, which would report
    // ERROR_ALREADY_EXISTS here.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    auto* a = static_cast<char*>(MapViewOfFile(first, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    auto* b = static_cast<char*>(MapViewOfFile(second, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    a[0] = 'a';
    EXPECT_EQ(b[0], 0);
    UnmapViewOfFile(a);
    UnmapViewOfFile(b);
    CloseHandle(first);
    CloseHandle(second);
}

TEST(KernelFileMapping, longNameWorks)
{
    // The 307 bytes are above the 150-byte limit of sharedObjectName, so the object's name is a
    // cut prefix plus a digest.
    const std::string name = "Global\\" + std::string(300, 'n');
    HANDLE created = createMapping(name.c_str(), 4096);
    ASSERT_NE(created, nullptr) << GetLastError();
    HANDLE opened = OpenFileMapping(FILE_MAP_READ, FALSE, name.c_str());
    EXPECT_NE(opened, nullptr);
    // The longer name has the same first 100 escaped bytes, so it is the digest that keeps the two
    // apart.
    EXPECT_EQ(OpenFileMapping(FILE_MAP_READ, FALSE, (name + "x").c_str()), nullptr);
    CloseHandle(created);
    CloseHandle(opened);
}

TEST(KernelFileMapping, badRequestsFail)
{
    HANDLE mapping = createMapping("requests", 8192);
    int local = 0;
    struct Row {
        const char* name;
        bool failed;
        DWORD expected;
    };
    // The failing call runs while the Row argument is being built, so its error number is already
    // set on entry. It is read first, before the trace and the expectations can run calls that
    // change it.
    const auto check = [](const Row& row) {
        const DWORD error = GetLastError();
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(row.failed);
        EXPECT_EQ(error, row.expected);
    };
    check({ "zeroSize", createMapping("zero", 0) == nullptr, ERROR_INVALID_PARAMETER });
    // Passes a live handle of the wrong kind, a mapping where a file is expected.
    check({ "realFileHandle",
        CreateFileMapping(mapping, nullptr, PAGE_READWRITE, 0, 4096, "file") == nullptr,
        ERROR_INVALID_HANDLE });
    check({ "executableProtection", createMapping("exec", 4096, 0x10) == nullptr,
        ERROR_INVALID_PARAMETER });
    check({ "openWithoutName", OpenFileMapping(FILE_MAP_READ, FALSE, nullptr) == nullptr,
        ERROR_INVALID_PARAMETER });
    check({ "noAccess", MapViewOfFile(mapping, 0, 0, 0, 0) == nullptr, ERROR_INVALID_PARAMETER });
    check({ "unalignedOffset", MapViewOfFile(mapping, FILE_MAP_READ, 0, 100, 0) == nullptr,
        ERROR_MAPPED_ALIGNMENT });
    // The 1 is the high half of the offset, which makes it 4 GiB, far beyond the 8192 bytes of the
    // mapping.
    check({ "offsetPastEnd", MapViewOfFile(mapping, FILE_MAP_READ, 1, 0, 0) == nullptr,
        ERROR_ACCESS_DENIED });
    check({ "nullHandle", MapViewOfFile(nullptr, FILE_MAP_READ, 0, 0, 0) == nullptr,
        ERROR_INVALID_HANDLE });
    // A stack address was never returned by MapViewOfFile, so there is no view to remove.
    check({ "unmapForeignAddress", !UnmapViewOfFile(&local), ERROR_INVALID_ADDRESS });
    CloseHandle(mapping);
}

} // namespace
