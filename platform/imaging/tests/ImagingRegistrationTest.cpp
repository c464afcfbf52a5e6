// Registering the component where setup has not, as the tools do before they load it.

#include "platform/imaging/ImagingRegistration.h"
#include "platform/com/ComRuntime.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr const char* ServerKey = "CLSID\\{76F61208-6A7F-402E-BAE5-40C9562AA893}\\InprocServer32";

std::string registeredServer()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, ServerKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<none>";
    char buffer[4096] = {};
    // One byte is held back so that the zeroed buffer still ends in a NUL if the stored string has
    // none.
    DWORD size = sizeof(buffer) - 1;
    DWORD type = 0;
    const LSTATUS status
        = RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_SZ ? std::string(buffer) : "<no value>";
}

// Plants a registration directly, without loading or checking the file, so that a test can name a
// path that does not exist. A failed ASSERT leaves only this helper; the calling test goes on.
void registerServer(const std::string& path)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, ServerKey, &key), ERROR_SUCCESS);
    // The length counts the terminating NUL, which belongs to the data of a REG_SZ value.
    EXPECT_EQ(RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                  DWORD(path.size() + 1)),
        ERROR_SUCCESS);
    RegCloseKey(key);
}

fs::path builtModule()
{
    return lumora::testing::builtFile("libLumoraImaging.so");
}

bool sameFile(const std::string& a, const fs::path& b)
{
    std::error_code error;
    return fs::equivalent(a, b, error);
}

class ImagingRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    }
    void TearDown() override { CoUninitialize(); }
};

// One case of the table. `name` becomes part of the test's name, so it must be unique and hold
// only letters, digits and underscores; `replaced` tells whether the built module must end up
// registered.
struct RegistrationRow {
    const char* name;
    const char* before; // "" nothing registered, "gone" a missing file, "other" another file
    bool replaced;
};

// GoogleTest finds this by argument-dependent lookup and would otherwise print the row as raw
// bytes.
void PrintTo(const RegistrationRow& row, std::ostream* out)
{
    *out << row.name;
}

class ImagingRegistration : public ImagingRegistrationTest,
                            public ::testing::WithParamInterface<RegistrationRow> { };

TEST_P(ImagingRegistration, registersTheModuleBesideTheProgramOnlyWhenNeeded)
{
    const std::string before = GetParam().before;
    const std::string other = (lumora::testing::sandboxDir() / "elsewhere.so").string();
    // This is plain text and no loadable module, so the "other" row also shows that an existing
    // file is enough to keep a registration. It is written for every row but registered only for
    // that one.
    lumora::testing::writeFile(other, "a module installed elsewhere");
    if (before == "gone")
        registerServer((lumora::testing::sandboxDir() / "removed/libLumoraImaging.so").string());
    if (before == "other")
        registerServer(other);

    const lumora::Status status
        = lumora::imaging::ensureImagingComponentRegistered(builtModule().parent_path().string());
    ASSERT_TRUE(status) << status.error().message;
    // A new registration may spell the path in its own way, so file identity is compared. One that
    // was left alone must still be the very string written above, so there the text is compared.
    if (GetParam().replaced)
        EXPECT_TRUE(sameFile(registeredServer(), builtModule())) << registeredServer();
    else
        EXPECT_EQ(registeredServer(), other);
}

INSTANTIATE_TEST_SUITE_P(Imaging, ImagingRegistration,
    ::testing::Values(RegistrationRow { "nothingRegistered", "", true },
        RegistrationRow { "registeredFileIsGone", "gone", true },
        RegistrationRow { "registeredFileExists", "other", false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImagingRegistrationTest, findsTheModuleWhereAnInstallationPutsIt)
{
    // Only `bin` is passed in, and it stays empty. The module has to be found in the sibling
    // directory lib/lumora, reached from the program's directory through its parent.
    const fs::path root = lumora::testing::makeTempDir("install");
    fs::create_directories(root / "bin");
    fs::create_directories(root / "lib/lumora");
    fs::copy_file(builtModule(), root / "lib/lumora/libLumoraImaging.so");

    const lumora::Status status
        = lumora::imaging::ensureImagingComponentRegistered((root / "bin").string());
    ASSERT_TRUE(status) << status.error().message;
    EXPECT_TRUE(sameFile(registeredServer(), root / "lib/lumora/libLumoraImaging.so"))
        << registeredServer();
}

TEST_F(ImagingRegistrationTest, saysWhereItLookedWhenThereIsNoModule)
{
    const fs::path empty = lumora::testing::makeTempDir("empty");
    const lumora::Status status = lumora::imaging::ensureImagingComponentRegistered(empty.string());
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().code, ENOENT);
    // The message must name the directory that was searched, so that a user can see where the
    // module was expected.
    EXPECT_NE(status.error().message.find(empty.string()), std::string::npos)
        << status.error().message;
    // A failed search must not leave a half-made key behind.
    EXPECT_EQ(registeredServer(), "<none>");
}

} // namespace
