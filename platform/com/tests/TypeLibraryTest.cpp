/*
 * Registers descriptions of a type library, then reads the keys under HKEY_CLASSES_ROOT back to
 * see what was written, replaced or removed. The tests start from the one description built by
 * pluginLibrary and change a copy to get another version, another owner or an invalid entry. The
 * library's own keys are filed by id, version and locale, while an interface has a single key that
 * records which library and version it belongs to. That shared interface key is what makes the
 * order of registrations matter.
 */
#include "platform/com/TypeLibrary.h"

#include "ComTestSupport.h"

#include <gtest/gtest.h>

namespace {

using comtest::keyExists;
using comtest::readString;
using comtest::subKeys;

// {F73F7FD1-5BC2-4743-B36F-6CBB6999BE62}
constexpr GUID libraryId
    = { 0xF73F7FD1, 0x5BC2, 0x4743, { 0xB3, 0x6F, 0x6C, 0xBB, 0x69, 0x99, 0xBE, 0x62 } };
// {F75EF8EE-588E-42A0-A37D-0C7F477A1F83}
constexpr IID interfaceId
    = { 0xF75EF8EE, 0x588E, 0x42A0, { 0xA3, 0x7D, 0x0C, 0x7F, 0x47, 0x7A, 0x1F, 0x83 } };
// {49CED7F2-1149-44CB-8063-31D999414392}
constexpr CLSID classId
    = { 0x49CED7F2, 0x1149, 0x44CB, { 0x80, 0x63, 0x31, 0xD9, 0x99, 0x41, 0x43, 0x92 } };

// These key paths spell out libraryId and interfaceId in upper case with braces, so an id and its
// text must change together.
const std::string libraryKey = "TypeLib\\{F73F7FD1-5BC2-4743-B36F-6CBB6999BE62}";
const std::string interfaceKey = "Interface\\{F75EF8EE-588E-42A0-A37D-0C7F477A1F83}";
// Stored as given in the win32 key; its directory part is what the first test expects in HELPDIR.
constexpr const char* modulePath = "/opt/lumora/lib/libQelPlugin.so";

// Returns a fresh value on each call, so a test can change its copy without affecting the others.
// Version and locale keep their defaults, which the tests expect to appear as 1.0 and 0.
lumora::com::TypeLibDescription pluginLibrary()
{
    lumora::com::TypeLibDescription library;
    library.libid = libraryId;
    library.name = "PLUGINLib";
    library.helpText = "Plugin 1.0 Type Library";
    library.classes.push_back({ classId, "StockBar", "QEL Lumora", interfaceId });
    library.interfaces.push_back({ interfaceId, "IStockBar", "IStockBar Interface", true });
    return library;
}

TEST(TypeLibrary, registersTheLibraryAndItsInterfaces)
{
    ASSERT_EQ(RegisterTypeLib(pluginLibrary(), modulePath, ""), S_OK);
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, libraryKey + "\\1.0"), "Plugin 1.0 Type Library");
    // The path below the library id is version, then locale, then platform.
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, libraryKey + "\\1.0\\0\\win32"), modulePath);
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, libraryKey + "\\1.0\\FLAGS"), "0");
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, libraryKey + "\\1.0\\HELPDIR"), "/opt/lumora/lib");
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, interfaceKey), "IStockBar");
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, interfaceKey + "\\ProxyStubClsid32"),
        "{00020424-0000-0000-C000-000000000046}");
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, interfaceKey + "\\TypeLib"),
        "{F73F7FD1-5BC2-4743-B36F-6CBB6999BE62}");
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, interfaceKey + "\\TypeLib", "Version"), "1.0");
}

TEST(TypeLibrary, versionAndLocaleAreWrittenInHexadecimal)
{
    // Ten and eleven become a.b and the locale 0x409 becomes 409, in lower case and without a
    // prefix. Decimal output would give 10.11 and 1033 and send readers to other keys.
    auto library = pluginLibrary();
    library.majorVersion = 10;
    library.minorVersion = 11;
    library.locale = 0x409;
    ASSERT_EQ(RegisterTypeLib(library, modulePath, "/usr/share/help/lumora"), S_OK);
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, libraryKey + "\\a.b\\409\\win32"), modulePath);
    EXPECT_EQ(
        readString(HKEY_CLASSES_ROOT, libraryKey + "\\a.b\\HELPDIR"), "/usr/share/help/lumora");
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, interfaceKey + "\\TypeLib", "Version"), "a.b");
}

TEST(TypeLibrary, registeringTwiceLeavesOneCopy)
{
    ASSERT_EQ(RegisterTypeLib(pluginLibrary(), "/old/place/libQelPlugin.so", ""), S_OK);
    // Plants a locale that the second registration does not write. It vanishes only if the old
    // version key is cleared first; writing over it would leave 9 in the list of subkeys below.
    comtest::writeString(HKEY_CLASSES_ROOT, libraryKey + "\\1.0\\9\\win32", "", "/stale");
    ASSERT_EQ(RegisterTypeLib(pluginLibrary(), modulePath, ""), S_OK);
    EXPECT_EQ(subKeys(HKEY_CLASSES_ROOT, libraryKey + "\\1.0"),
        (std::vector<std::string> { "0", "FLAGS", "HELPDIR" }));
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, libraryKey + "\\1.0\\0\\win32"), modulePath);
}

TEST(TypeLibrary, unregisteringRemovesOnlyWhatIsStillOurs)
{
    auto library = pluginLibrary();
    auto newer = pluginLibrary();
    newer.majorVersion = 2;
    // Version 2.0 claims no interface, so the interface key still belongs to 1.0 when that version
    // is removed.
    newer.interfaces.clear();
    ASSERT_EQ(RegisterTypeLib(library, modulePath, ""), S_OK);
    ASSERT_EQ(RegisterTypeLib(newer, modulePath, ""), S_OK);
    ASSERT_EQ(UnRegisterTypeLib(library), S_OK);
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, libraryKey + "\\1.0"));
    EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, libraryKey + "\\2.0")) << "another version stays";
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, interfaceKey));
    // With 1.0 already gone this is the last version, so the library key itself goes too.
    ASSERT_EQ(UnRegisterTypeLib(newer), S_OK);
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, libraryKey))
        << "the last version takes the library key";

    // The interface now belongs to another library: it is not ours to remove.
    auto other = pluginLibrary();
    // Any different id would do here; classId merely serves as one. Both libraries list the same
    // interface, so the later registration takes over its TypeLib entry, and removing the first
    // library must then leave that key in place.
    other.libid = classId;
    ASSERT_EQ(RegisterTypeLib(library, modulePath, ""), S_OK);
    ASSERT_EQ(RegisterTypeLib(other, "/elsewhere/other.so", ""), S_OK);
    ASSERT_EQ(UnRegisterTypeLib(library), S_OK);
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, interfaceKey + "\\TypeLib"),
        "{49CED7F2-1149-44CB-8063-31D999414392}");

    EXPECT_EQ(UnRegisterTypeLib(library), S_OK) << "removing what is gone succeeds";
}

TEST(TypeLibrary, refusalsAreReported)
{
    EXPECT_EQ(RegisterTypeLib(pluginLibrary(), "", ""), E_INVALIDARG);
    // The bad entry sits in the interface list, yet not even the library key may exist afterwards:
    // the description has to be checked before the first write.
    auto nameless = pluginLibrary();
    nameless.interfaces[0].name.clear();
    EXPECT_EQ(RegisterTypeLib(nameless, modulePath, ""), E_INVALIDARG);
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, libraryKey));

    // The key is created first so that there is something to mark read-only. The description and
    // path are valid this time, so the refusal comes from the registry and has its own error code.
    comtest::writeString(HKEY_CLASSES_ROOT, "Interface", "", "");
    ASSERT_EQ(RegMarkKeyReadOnly(HKEY_CLASSES_ROOT, "Interface", true), ERROR_SUCCESS);
    EXPECT_EQ(RegisterTypeLib(pluginLibrary(), modulePath, ""), TYPE_E_REGISTRYACCESS);
}

} // namespace
