/*
 * Checks the lookup of module files, from an address or a handle to a path. moduleContaining turns
 * a code address into a module, and moduleFile turns that into a file name, with null standing for
 * the running program. The remaining tests cover buffers that are too small and short path names,
 * which are expected to equal the long ones.
 */
#include "platform/kernel/Modules.h"
#include "platform/kernel/Handles.h"
#include "platform/kernel/LastError.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string moduleFile(HMODULE module)
{
    // The string is built from the returned length, so a failed call, which returns 0, gives an
    // empty string.
    char buffer[MAX_PATH];
    const DWORD length = GetModuleFileName(module, buffer, MAX_PATH);
    return std::string(buffer, length);
}

// Exists only for its address, which lies in the test program and not in a library.
void functionOfTheProgram()
{ }

TEST(KernelModules, nullModuleIsTheProgram)
{
    EXPECT_EQ(moduleFile(nullptr), fs::canonical("/proc/self/exe").string());
}

TEST(KernelModules, libraryFindsItsOwnFile)
{
    HMODULE kernel = lumora::kernel::moduleContaining(reinterpret_cast<const void*>(&CloseHandle));
    ASSERT_NE(kernel, nullptr);
    const fs::path file = moduleFile(kernel);
    EXPECT_TRUE(file.is_absolute()) << file;
    EXPECT_EQ(file.filename(), "libLumoraKernel.so");
    EXPECT_TRUE(fs::exists(file));

    HMODULE program
        = lumora::kernel::moduleContaining(reinterpret_cast<const void*>(&functionOfTheProgram));
    EXPECT_EQ(moduleFile(program), moduleFile(nullptr));

    int onTheStack = 0;
    EXPECT_EQ(lumora::kernel::moduleContaining(&onTheStack), nullptr);
}

TEST(KernelModules, loadedLibraryHandleNamesItsFile)
{
    HMODULE kernel = lumora::kernel::moduleContaining(reinterpret_cast<const void*>(&CloseHandle));
    const std::string file = moduleFile(kernel);
    // RTLD_NOLOAD gives a handle only if the library is already loaded. It still adds a reference,
    // which dlclose gives back.
    void* loaded = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(moduleFile(loaded), file);
    dlclose(loaded);

    int notAModule = 0;
    char buffer[MAX_PATH];
    EXPECT_EQ(GetModuleFileName(&notAModule, buffer, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(KernelModules, truncatesLikeTheSystem)
{
    const std::string full = moduleFile(nullptr);
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // With room for 5, four characters and the terminator are written, yet the result is 5, the
    // buffer size. The byte after them must keep its 'x'.
    EXPECT_EQ(GetModuleFileName(nullptr, buffer, 5), 5u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(buffer), full.substr(0, 4));
    EXPECT_EQ(buffer[5], 'x');
}

TEST(KernelModules, shortPathIsTheLongPath)
{
    const std::string path = lumora::testing::makeTempDir("a long folder name").string();
    char buffer[MAX_PATH];
    EXPECT_EQ(GetShortPathName(path.c_str(), buffer, MAX_PATH), path.size());
    EXPECT_EQ(std::string(buffer), path);
    // When the buffer is too small the result counts the terminator, so a path of 10 characters
    // asks for 11; on success it does not.
    EXPECT_EQ(GetShortPathName(path.c_str(), buffer, 3), path.size() + 1);
    EXPECT_EQ(GetShortPathName((path + "/absent").c_str(), buffer, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

} // namespace
