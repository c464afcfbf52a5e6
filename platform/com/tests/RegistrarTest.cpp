/*
 * Runs registration scripts through the Registrar and reads the registry back to see what was
 * written, replaced, kept or refused. The first three tests share one realistic script through
 * applyBand, and the later ones use short scripts of their own under HKCU. In several tests
 * foreign keys or values are planted with writeString between two runs, because the difference
 * between NoRemove, ForceRemove, Delete and ordinary keys shows only in what happens to entries
 * the script did not write.
 */
#include "platform/com/Registrar.h"

#include "ComTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using comtest::keyExists;
using comtest::readString;
using comtest::readValue;
using comtest::subKeys;

// These two paths repeat the ForceRemove keys of bandScript, so an id changed in the script has to
// be changed here as well.
const std::string classKey = "CLSID\\{49CED7F2-1149-44CB-8063-31D999414392}";
const std::string extensionKey
    = "Software\\Microsoft\\Internet Explorer\\Extensions\\{A26ABCF0-1C8F-46e7-A67C-0489DC21B9CC}";

// A band's registration: program ids, a class key replaced whole under the shared CLSID
// key, and a browser extension entry with spaced names under shared parents.
constexpr const char* bandScript = R"(
HKCR
{
    QEL.StockBar.1 = s 'QEL Lumora'
    {
        CLSID = s '{49CED7F2-1149-44CB-8063-31D999414392}'
    }
    QEL.StockBar = s 'QEL Lumora'
    {
        CLSID = s '{49CED7F2-1149-44CB-8063-31D999414392}'
        CurVer = s 'QEL.StockBar.1'
    }
    NoRemove CLSID
    {
        ForceRemove {49CED7F2-1149-44CB-8063-31D999414392} = s 'QEL Lumora'
        {
            ProgID = s 'QEL.StockBar.1'
            VersionIndependentProgID = s 'QEL.StockBar'
            ForceRemove 'Programmable'
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
            'TypeLib' = s '{F73F7FD1-5BC2-4743-B36F-6CBB6999BE62}'
        }
    }
}
HKLM
{
    NoRemove Software
    {
        NoRemove Microsoft
        {
            NoRemove 'Internet Explorer'
            {
                NoRemove Extensions
                {
                    ForceRemove {A26ABCF0-1C8F-46e7-A67C-0489DC21B9CC} = s 'QEL Lumora'
                    {
                        val BandClsid = s '{49CED7F2-1149-44CB-8063-31D999414392}'
                        val ButtonText = s 'Lumora'
                        val 'Default Visible' = s 'Yes'
                        val 'Hot Icon' = s '%MODULE%,IDI_MOTLEY'
                        val MenuText = s 'QEL Menu Contantes'
                    }
                }
            }
        }
    }
}
)";

constexpr const char* modulePath = "/opt/lumora/lib/libQelPlugin.so";

// Each call builds a new Registrar, so unregistering relies on nothing remembered from
// registering. The replacement is given both times because the same script text, with its
// %MODULE%, is read in both directions.
HRESULT applyBand(bool registering)
{
    lumora::com::Registrar registrar;
    registrar.addReplacement("MODULE", modulePath);
    return registering ? registrar.registerScript(bandScript)
                       : registrar.unregisterScript(bandScript);
}

TEST(Registrar, writesEveryKeyAndValueOfTheScript)
{
    ASSERT_EQ(applyBand(true), S_OK);
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, "QEL.StockBar.1"), "QEL Lumora");
    // CurVer has no val in front of it, so it is a subkey whose default value holds the text, not
    // a named value of QEL.StockBar.
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, "QEL.StockBar\\CurVer"), "QEL.StockBar.1");
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, classKey), "QEL Lumora");
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, classKey + "\\InprocServer32"), modulePath);
    // ThreadingModel is written with val and so becomes a named value of InprocServer32, next to
    // the default value that holds the module path.
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, classKey + "\\InprocServer32", "ThreadingModel"),
        "Apartment");
    EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, classKey + "\\Programmable"));
    // readValue is used instead of readString because readString would also give nullopt for a
    // default value of another type.
    EXPECT_FALSE(readValue(HKEY_CLASSES_ROOT, classKey + "\\Programmable", "").has_value())
        << "a key without '=' gets no default value";
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, extensionKey, "Default Visible"), "Yes");
    // A replacement may be only part of a value: '%MODULE%,IDI_MOTLEY' becomes the path followed
    // by the rest of the text.
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, extensionKey, "Hot Icon"),
        std::string(modulePath) + ",IDI_MOTLEY");

    // Strings are stored with their terminating zero.
    auto raw = readValue(HKEY_CLASSES_ROOT, classKey + "\\ProgID", "");
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(raw->type, REG_SZ);
    // The text has 14 characters and the zero makes 15. The length is passed explicitly because
    // the string constructor would otherwise stop at that zero.
    EXPECT_EQ(std::string(raw->data.begin(), raw->data.end()), std::string("QEL.StockBar.1\0", 15));
}

TEST(Registrar, registeringTwiceLeavesOneCopy)
{
    ASSERT_EQ(applyBand(true), S_OK);
    // Leftovers of an older version inside the replaced-whole keys, a changed value and
    // a stranger's value in an ordinary key.
    comtest::writeString(HKEY_CLASSES_ROOT, classKey + "\\LocalServer32", "", "/old/server");
    comtest::writeString(HKEY_CLASSES_ROOT, classKey + "\\InprocServer32", "", "/old/path.so");
    comtest::writeString(HKEY_LOCAL_MACHINE, extensionKey, "Obsolete", "1");
    comtest::writeString(HKEY_CLASSES_ROOT, "QEL.StockBar", "Note", "kept");

    // The second run drops the two ForceRemove keys with everything in them and builds them anew,
    // so LocalServer32 and Obsolete vanish. QEL.StockBar is an ordinary key that is merely opened
    // and written, so Note survives.
    ASSERT_EQ(applyBand(true), S_OK);
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, classKey + "\\LocalServer32"));
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, classKey + "\\InprocServer32"), modulePath);
    EXPECT_FALSE(readString(HKEY_LOCAL_MACHINE, extensionKey, "Obsolete").has_value());
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, "QEL.StockBar", "Note"), "kept");
    // Listing the names is what can reveal a second entry; keyExists would answer true for one
    // copy or two.
    auto classes = subKeys(HKEY_CLASSES_ROOT, "CLSID");
    EXPECT_EQ(
        std::count(classes.begin(), classes.end(), "{49CED7F2-1149-44CB-8063-31D999414392}"), 1);
}

TEST(Registrar, unregisteringKeepsSharedKeysAndOtherComponentsEntries)
{
    // These entries sit under CLSID and Internet Explorer, which the script passes through as
    // NoRemove keys. They must come through both registering and unregistering untouched.
    comtest::writeString(
        HKEY_CLASSES_ROOT, "CLSID\\{11111111-2222-3333-4444-555555555555}", "", "other");
    comtest::writeString(
        HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Internet Explorer\\Toolbar", "x", "y");
    ASSERT_EQ(applyBand(true), S_OK);
    // The script knows nothing of this subkey, so the class key can only disappear if ForceRemove
    // also takes the whole subtree on unregistering.
    comtest::writeString(HKEY_CLASSES_ROOT, classKey + "\\Extra", "", "inside the replaced key");

    ASSERT_EQ(applyBand(false), S_OK);
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, classKey)) << "removed with its whole subtree";
    // The program id keys are ordinary ones. They go because nothing is left in them once the
    // script's own values and subkeys are removed.
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, "QEL.StockBar.1"));
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, "QEL.StockBar"));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, extensionKey));
    EXPECT_EQ(
        readString(HKEY_CLASSES_ROOT, "CLSID\\{11111111-2222-3333-4444-555555555555}"), "other");
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Internet Explorer\\Extensions"))
        << "never-removed keys stay even when empty";
    EXPECT_EQ(
        readString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Internet Explorer\\Toolbar", "x"),
        "y");

    // A key that is already missing counts as removed, so unregistering can be repeated.
    EXPECT_EQ(applyBand(false), S_OK) << "unregistering what is gone succeeds";
}

TEST(Registrar, ordinaryKeysGoOnlyWhenNothingElseIsInThem)
{
    constexpr const char* script = R"(
HKCU
{
    NoRemove Software
    {
        LumoraTest
        {
            Settings
            {
                val Level = d '3'
            }
        }
        Shared = s 'written by the script'
        {
            Mine
            {
                val A = s 'a'
            }
        }
    }
}
)";
    lumora::com::Registrar registrar;
    ASSERT_EQ(registrar.registerScript(script), S_OK);
    // Planted after registering, this value makes Shared a key that someone else uses too.
    comtest::writeString(HKEY_CURRENT_USER, "Software\\Shared", "Theirs", "keep me");

    // Removal has to work from the inside out. Level goes first, which empties Settings, and
    // removing Settings empties LumoraTest. Shared loses Mine and its default value but still
    // holds Theirs, so the key itself stays.
    ASSERT_EQ(registrar.unregisterScript(script), S_OK);
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Software\\LumoraTest"))
        << "a parent the script made is removed once empty";
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Software\\Shared\\Mine"));
    EXPECT_EQ(readString(HKEY_CURRENT_USER, "Software\\Shared", "Theirs"), "keep me");
    EXPECT_FALSE(readValue(HKEY_CURRENT_USER, "Software\\Shared", "").has_value())
        << "the value the script wrote goes, the key with another's value stays";
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, "Software"));
}

TEST(Registrar, replacementsStayData)
{
    lumora::com::Registrar registrar;
    // A path that looks like script text must not become script text.
    const std::string tricky = "/opt/it's {odd} = s 'x'/lib.so";
    // Names match without regard to case: this one serves both %MODULE% and %Module% in the script
    // below.
    registrar.addReplacement("module", tricky);
    registrar.addReplacement("Name", "Lumora");
    ASSERT_EQ(registrar.registerScript(R"(
HKCU
{
    Replaced = s '%MODULE%'
    {
        val Mixed = s '%name% at 100%% from %Module%'
        'Key of %NAME%'
    }
}
)"),
        S_OK)
        << registrar.lastError();
    // The quote, braces and equals sign come back unchanged, so the text was put in after the
    // script had been split into words and was not parsed again.
    EXPECT_EQ(readString(HKEY_CURRENT_USER, "Replaced"), tricky);
    // A doubled percent sign stands for a single one, so '100%%' is stored as 100%.
    EXPECT_EQ(readString(HKEY_CURRENT_USER, "Replaced", "Mixed"), "Lumora at 100% from " + tricky);
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, "Replaced\\Key of Lumora"));
    // One subkey is expected, the one named through %NAME%. Path text taken for script could have
    // added others.
    EXPECT_EQ(subKeys(HKEY_CURRENT_USER, "Replaced").size(), 1u);

    // A replacement may not reach into other keys through a key name.
    registrar.addReplacement("NAME", "..\\Elsewhere");
    // NAME takes the place of the earlier Name, so the key name becomes 'Key ..\Elsewhere'. The
    // check for backslashes must therefore run on the name after replacement, not on the script
    // text.
    EXPECT_EQ(registrar.registerScript("HKCU { 'Key %NAME%' }"), E_INVALIDARG);
    EXPECT_NE(registrar.lastError().find("\\"), std::string::npos);
}

TEST(Registrar, badScriptsWriteNothing)
{
    struct Row {
        const char* name;
        const char* bad; // placed on line 2, after a valid line
    };
    // The two number cases sit just past a limit: 4294967296 is 2^32, one more than a DWORD holds,
    // and 'ABC' has three digits, which is a byte and a half.
    const Row rows[] = {
        { "brace never closed", "HKCU { Broken {" },
        { "quote never closed", "HKCU { Broken = s 'abc }" },
        { "unknown value kind", "HKCU { Broken = x 'abc' }" },
        { "value without data", "HKCU { Broken = s }" },
        { "value at a root", "HKCU { val A = s 'b' }" },
        { "value without '='", "HKCU { Broken { val V s 'x' } }" },
        { "unknown root", "HKEY_USERS { Broken }" },
        { "stray closing brace", "HKCU { } }" },
        { "backslash in a key name", "HKCU { 'Broken\\Deeper' }" },
        { "empty key name", "HKCU { '' }" },
        { "odd binary digits", "HKCU { Broken { val V = b 'ABC' } }" },
        { "binary not hexadecimal", "HKCU { Broken { val V = b 'ZZ' } }" },
        { "number not a number", "HKCU { Broken { val V = d 'twelve' } }" },
        { "number beyond 32 bits", "HKCU { Broken { val V = d '4294967296' } }" },
        { "replacement nobody gave", "HKCU { Broken = s '%NOPE%' }" },
        { "percent never closed", "HKCU { Broken = s '50%' }" },
        { "quote inside a word", "HKCU { Bro'ken }" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string script = std::string("HKCU { Valid = s 'x' }\n") + row.bad + "\n";
        lumora::com::Registrar registrar;
        EXPECT_EQ(registrar.registerScript(script), E_INVALIDARG);
        EXPECT_NE(registrar.lastError().find("line 2"), std::string::npos) << registrar.lastError();
        EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Valid"));
        EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Broken"));
        // Unregistering reads the script under the same rules and refuses it too, rather than
        // removing whatever it understood.
        EXPECT_EQ(registrar.unregisterScript(script), E_INVALIDARG);
    }
}

TEST(Registrar, valueKindsAreStoredAsTheRegistryKeepsThem)
{
    lumora::com::Registrar registrar;
    // The root and the keyword are in lower case on purpose: hkcu and noremove have to work like
    // HKCU and NoRemove.
    ASSERT_EQ(registrar.registerScript(R"(
hkcu
{
    noremove Kinds
    {
        val Hex = d '0x10'
        val Largest = d '4294967295'
        val Bytes = b '00FF1a'
        val NoBytes = b ''
        val Empty = s ''
        val Quote = s 'it''s'
    }
}
)"),
        S_OK)
        << registrar.lastError();
    // A missing value comes back as REG_NONE with no bytes. That keeps it apart from NoBytes,
    // which exists as REG_BINARY and is empty as well.
    auto bytesOf = [](const char* name) {
        auto value = readValue(HKEY_CURRENT_USER, "Kinds", name);
        return value ? std::make_pair(value->type, value->data)
                     : std::make_pair(REG_NONE, std::vector<BYTE> {});
    };
    using Bytes = std::vector<BYTE>;
    // A DWORD is stored with its lowest byte first, so 0x10 becomes 10 00 00 00. The data may be
    // written in hexadecimal or decimal.
    EXPECT_EQ(bytesOf("Hex"), std::make_pair(REG_DWORD, Bytes { 0x10, 0, 0, 0 }));
    // 4294967295 is the largest number that fits, one below the value refused in the bad scripts.
    EXPECT_EQ(bytesOf("Largest"), std::make_pair(REG_DWORD, Bytes { 0xFF, 0xFF, 0xFF, 0xFF }));
    EXPECT_EQ(bytesOf("Bytes"), std::make_pair(REG_BINARY, Bytes { 0x00, 0xFF, 0x1A }));
    EXPECT_EQ(bytesOf("NoBytes"), std::make_pair(REG_BINARY, Bytes {}));
    // An empty string still stores its terminating zero and so has one byte, where empty binary
    // data has none.
    EXPECT_EQ(bytesOf("Empty"), std::make_pair(REG_SZ, Bytes { 0 }));
    // Inside quotes a doubled quote stands for one, so 'it''s' is read as it's.
    EXPECT_EQ(readString(HKEY_CURRENT_USER, "Kinds", "Quote"), "it's");
}

TEST(Registrar, deleteKeysGoOnRegisterAndStayOnUnregister)
{
    comtest::writeString(HKEY_CURRENT_USER, "Software\\Old\\Deep", "v", "1");
    constexpr const char* script = "HKCU { NoRemove Software { Delete Old } }";
    lumora::com::Registrar registrar;
    // Delete takes the key with its subkey Deep and does not create it again.
    ASSERT_EQ(registrar.registerScript(script), S_OK);
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Software\\Old"));
    // Puts the key back so that unregistering has something it could wrongly remove.
    comtest::writeString(HKEY_CURRENT_USER, "Software\\Old", "v", "2");
    ASSERT_EQ(registrar.unregisterScript(script), S_OK);
    EXPECT_EQ(readString(HKEY_CURRENT_USER, "Software\\Old", "v"), "2");
}

TEST(Registrar, refusedWritesAreReported)
{
    comtest::writeString(HKEY_CURRENT_USER, "Locked", "", "as it was");
    ASSERT_EQ(RegMarkKeyReadOnly(HKEY_CURRENT_USER, "Locked", true), ERROR_SUCCESS);
    lumora::com::Registrar registrar;
    // The script tries both to change the default value and to add a subkey. The refusal must
    // reach the caller as the registry's own error, not as the E_INVALIDARG used for a bad script.
    EXPECT_EQ(registrar.registerScript("HKCU { Locked = s 'changed' { Inner } }"),
        HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    // The message gives the root's full name even though the script says HKCU.
    EXPECT_NE(registrar.lastError().find("HKEY_CURRENT_USER\\Locked"), std::string::npos)
        << registrar.lastError();
    EXPECT_EQ(readString(HKEY_CURRENT_USER, "Locked"), "as it was");
    // A key that exists but may not be removed is an error, unlike a missing one, which
    // unregistering accepts.
    EXPECT_EQ(registrar.unregisterScript("HKCU { ForceRemove Locked }"),
        HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, "Locked"));
}

} // namespace
