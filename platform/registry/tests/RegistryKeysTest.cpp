/*
 * Exercises creating, opening, listing, deleting and write-protecting registry keys through the
 * public Reg functions. Tests build their keys with createKey, then check returned codes, listings
 * or row counts read over a second SQLite connection. Tables of lambdas run many calls against one
 * prepared state, so a row that changed that state would affect the rows after it. ReadOnlyKey
 * prepares one marked key for the tests on write protection. Handles sit mostly in OwnedKey, whose
 * out() closes the previous handle before the next call fills it.
 */
#include "platform/registry/tests/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace lumora::registry;
using namespace lumora::registry::testing;

namespace {

// Walks the indexes from 0 until the library reports the end, so the result shows the order
// RegEnumKey gives. The loop stops at 1000 so that an enumeration which never ends fails a
// comparison instead of hanging the test.
std::vector<std::string> enumerate(HKEY key)
{
    std::vector<std::string> names;
    char name[256];
    for (DWORD index = 0; index < 1000; ++index) {
        LSTATUS result = RegEnumKey(key, index, name, sizeof name);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        // Any code other than success or the end is recorded as a failure, and the names gathered
        // so far are returned.
        EXPECT_EQ(result, status(ERROR_SUCCESS)) << "index " << index;
        if (result != ERROR_SUCCESS)
            break;
        names.push_back(name);
    }
    return names;
}

TEST(RegistryKeys, createTellsWhetherTheKeyIsNewAndMakesEveryLevel)
{
    // The same OwnedKey serves both creations: out() closes the first handle before the second
    // call runs, so the key must be found again in the registry and not through an open handle.
    OwnedKey key;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\A\\B\\C", 0, nullptr, 0, KEY_ALL_ACCESS,
                  nullptr, key.out(), &disposition),
        status(ERROR_SUCCESS));
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // The same path in lower case must find the existing key, so the disposition changes from new
    // to opened.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "software\\a\\b\\c", 0, nullptr, 0, KEY_ALL_ACCESS,
                  nullptr, key.out(), &disposition),
        status(ERROR_SUCCESS));
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

    // Only the full path was created, so opening the middle level proves that the levels between
    // were made too. The listed name also shows that the second, lower-case creation did not
    // respell "C".
    OwnedKey middle;
    ASSERT_EQ(openKey("Software\\A\\B", KEY_READ, middle), status(ERROR_SUCCESS));
    EXPECT_EQ(subKeyNames(middle.get()), (std::vector<std::string> { "C" }));
}

// Order follows creation, not the alphabet, and a key that is deleted and created again goes to
// the end.
TEST(RegistryKeys, subkeysEnumerateInCreationOrder)
{
    OwnedKey parent(createKey("Software\\Order"));
    // Each OwnedKey here is a temporary that closes its handle at the end of the statement; the
    // key itself stays.
    for (const char* name : { "zeta", "Alpha", "mid" })
        OwnedKey(createKey((std::string("Software\\Order\\") + name).c_str()));
    EXPECT_EQ(enumerate(parent.get()), (std::vector<std::string> { "zeta", "Alpha", "mid" }));

    // The name is matched without case, so "alpha" removes "Alpha". After that "beta" and a new
    // "Alpha" are added, giving zeta, mid, beta, Alpha.
    ASSERT_EQ(RegDeleteKey(parent.get(), "alpha"), status(ERROR_SUCCESS));
    OwnedKey(createKey("Software\\Order\\beta"));
    OwnedKey(createKey("Software\\Order\\Alpha"));
    EXPECT_EQ(
        enumerate(parent.get()), (std::vector<std::string> { "zeta", "mid", "beta", "Alpha" }));
    // The library's own listing and the index walk must agree on the order.
    EXPECT_EQ(subKeyNames(parent.get()), enumerate(parent.get()));

    char small[4];
    EXPECT_EQ(RegEnumKey(parent.get(), 0, small, sizeof small), status(ERROR_MORE_DATA))
        << "\"zeta\" needs five bytes with its zero";
    // Four letters and the terminating zero fill these five bytes exactly, the smallest buffer
    // that succeeds.
    char exact[5];
    EXPECT_EQ(RegEnumKey(parent.get(), 0, exact, sizeof exact), status(ERROR_SUCCESS));
    EXPECT_STREQ(exact, "zeta");
    // Four subkeys are left at indexes 0 to 3, so index 4 is the first one past the end.
    EXPECT_EQ(RegEnumKey(parent.get(), 4, exact, sizeof exact), status(ERROR_NO_MORE_ITEMS));
}

// Starting from b, a, c, deleting and setting "a" moves it to the end, while overwriting "b"
// leaves it in its place: b, c, a.
TEST(RegistryKeys, valuesListInCreationOrder)
{
    OwnedKey key(createKey("Software\\ValueOrder"));
    for (const char* name : { "b", "a", "c" })
        ASSERT_EQ(setDword(key.get(), name, 0), status(ERROR_SUCCESS));
    ASSERT_EQ(RegDeleteValue(key.get(), "a"), status(ERROR_SUCCESS));
    ASSERT_EQ(setDword(key.get(), "a", 1), status(ERROR_SUCCESS));
    ASSERT_EQ(setDword(key.get(), "b", 1), status(ERROR_SUCCESS));
    EXPECT_EQ(valueNames(key.get()), (std::vector<std::string> { "b", "c", "a" }));
}

// The sibling's name begins with the deleted key's name, so a deletion that matched paths by bare
// prefix would take it too.
TEST(RegistryKeys, deletingAKeyTakesItsWholeSubtreeAndNothingElse)
{
    OwnedKey top(createKey("Software\\Tree"));
    OwnedKey deep(createKey("Software\\Tree\\One\\Two\\Three"));
    OwnedKey sibling(createKey("Software\\TreeSibling"));
    ASSERT_EQ(setString(top.get(), "at top", "x"), status(ERROR_SUCCESS));
    ASSERT_EQ(setString(deep.get(), "deep", "y"), status(ERROR_SUCCESS));
    ASSERT_EQ(setString(sibling.get(), "kept", "z"), status(ERROR_SUCCESS));
    // Opened after the keys exist, because the observer needs a registry file that is already
    // there. The counts before and after come from the file, not from the library's answers.
    FileObserver file;
    const auto keysBefore = file.count("SELECT count(*) FROM keys");
    const auto valuesBefore = file.count("SELECT count(*) FROM key_values");

    ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Tree"), status(ERROR_SUCCESS));

    OwnedKey gone;
    EXPECT_EQ(openKey("Software\\Tree\\One", KEY_READ, gone), status(ERROR_FILE_NOT_FOUND));
    // Four keys go: Tree, One, Two and Three. Two values go with them, "at top" and "deep".
    EXPECT_EQ(file.count("SELECT count(*) FROM keys"), keysBefore - 4);
    EXPECT_EQ(file.count("SELECT count(*) FROM key_values"), valuesBefore - 2)
        << "values of deleted keys were left behind";
    EXPECT_EQ(stringValue(sibling.get(), "kept"), "z");
}

// A handle belongs to the key it was opened on, not to the path. Creating the same path again must
// not bring old handles back to life.
TEST(RegistryKeys, handlesOfADeletedKeyFailEvenWhenThePathIsCreatedAgain)
{
    OwnedKey doomed(createKey("Software\\Doomed\\Child"));
    // Child already created this level, so this call opens it. Deleting it below makes both
    // handles stale, the child's through its parent.
    OwnedKey parent(createKey("Software\\Doomed"));
    ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Doomed"), status(ERROR_SUCCESS));
    OwnedKey reborn(createKey("Software\\Doomed\\Child"));

    OwnedKey other;
    char name[16];
    DWORD size = 0;
    // Every row must report the deleted key, whether it reads, writes, opens, lists, deletes or
    // marks. The null paths address the handle's own key.
    const struct {
        const char* name;
        std::function<LSTATUS()> call;
    } rows[] = {
        { "query",
            [&] { return RegQueryValueEx(doomed.get(), "v", nullptr, nullptr, nullptr, &size); } },
        { "set", [&] { return setDword(doomed.get(), "v", 1); } },
        { "delete value", [&] { return RegDeleteValue(doomed.get(), "v"); } },
        { "open below", [&] { return RegOpenKeyEx(doomed.get(), "x", 0, KEY_READ, other.out()); } },
        { "create below", [&] { return RegCreateKey(doomed.get(), "x", other.out()); } },
        { "reopen", [&] { return RegOpenKeyEx(doomed.get(), nullptr, 0, KEY_READ, other.out()); } },
        { "enumerate", [&] { return RegEnumKey(parent.get(), 0, name, sizeof name); } },
        { "delete", [&] { return RegDeleteKey(doomed.get(), nullptr); } },
        { "mark", [&] { return RegMarkKeyReadOnly(doomed.get(), nullptr, true); } },
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.call(), status(ERROR_KEY_DELETED)) << row.name;
    // The "set" row wrote to "v" through the old handle; an empty list shows that nothing landed
    // in the key now at that path.
    EXPECT_EQ(valueNames(reborn.get()), std::vector<std::string>()) << "the new key was touched";
    // A stale handle must still be closed by its owner, and that succeeds. release() empties the
    // OwnedKey first, so its destructor does not close the handle a second time.
    EXPECT_EQ(RegCloseKey(doomed.release()), status(ERROR_SUCCESS));
}

TEST(RegistryKeys, handlesThatWereNeverOpenedOrAreClosedAreRefused)
{
    // Held as a plain HKEY because the test closes it by hand and goes on using it; an OwnedKey
    // would close it once more at the end.
    HKEY key = createKey("Software\\Closed");
    ASSERT_EQ(RegCloseKey(key), status(ERROR_SUCCESS));
    EXPECT_EQ(RegCloseKey(key), status(ERROR_INVALID_HANDLE));
    EXPECT_EQ(setDword(key, "v", 1), status(ERROR_INVALID_HANDLE));
    EXPECT_EQ(setDword(nullptr, "v", 1), status(ERROR_INVALID_HANDLE));
    // Points at a local variable and not at a key object, so the library has to refuse the handle
    // without relying on what the memory holds.
    RegistryKey* madeUp = reinterpret_cast<RegistryKey*>(&key);
    EXPECT_EQ(RegQueryValueEx(madeUp, "v", nullptr, nullptr, nullptr, nullptr),
        status(ERROR_INVALID_HANDLE));
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), status(ERROR_SUCCESS)) << "roots stay open";
    // Creating a key under the current user's root after closing that root shows that the close
    // had no effect; createKey reports a failure itself.
    OwnedKey(createKey("Software\\AfterRootClose"));
}

TEST(RegistryKeys, pathsAreNamesBetweenBackslashes)
{
    OwnedKey key(createKey("Software\\Paths\\Inner"));
    OwnedKey opened;
    // One backslash at the end is accepted, but an empty name at the start or in the middle is an
    // invalid parameter. A forward slash does not separate, so "Paths/Inner" is looked up as one
    // name and not found.
    const struct {
        const char* path;
        LSTATUS expected;
    } rows[] = {
        { "Software\\Paths\\Inner", status(ERROR_SUCCESS) },
        { "Software\\Paths\\Inner\\", status(ERROR_SUCCESS) },
        { "\\Software\\Paths", status(ERROR_INVALID_PARAMETER) },
        { "Software\\\\Paths", status(ERROR_INVALID_PARAMETER) },
        { "Software\\Paths/Inner", status(ERROR_FILE_NOT_FOUND) },
    };
    for (const auto& row : rows)
        EXPECT_EQ(openKey(row.path, KEY_READ, opened), row.expected) << row.path;
    EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\\\Bad", opened.out()),
        status(ERROR_INVALID_PARAMETER));

    // The value is written through one handle and read through the other, which proves that both
    // stand for the same key.
    ASSERT_EQ(RegOpenKeyEx(key.get(), "", 0, KEY_READ, opened.out()), status(ERROR_SUCCESS));
    ASSERT_EQ(setString(key.get(), "same", "key"), status(ERROR_SUCCESS));
    EXPECT_EQ(stringValue(opened.get(), "same"), "key") << "an empty path reopens the key";
}

TEST(RegistryKeys, rootsCannotBeDeletedAndAreSeparateTrees)
{
    // A null path and an empty one both name the root itself, and both are denied.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, nullptr), status(ERROR_ACCESS_DENIED));
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, ""), status(ERROR_ACCESS_DENIED));
    HKEY roots[] = { HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };
    for (HKEY root : roots) {
        OwnedKey key;
        ASSERT_EQ(RegCreateKey(root, "Shared\\Name", key.out()), status(ERROR_SUCCESS));
        // Read before this root's value is written. If the roots shared a tree, the second round
        // would find the value left by the first.
        EXPECT_EQ(stringValue(key.get(), "owner"), "<missing>");
        // The comparison turns into "1" for the current user's root and "0" for the other two, so
        // the final read can tell whose value it got.
        ASSERT_EQ(setString(key.get(), "owner", std::to_string(root == HKEY_CURRENT_USER)),
            status(ERROR_SUCCESS));
    }
    OwnedKey user;
    ASSERT_EQ(openKey("Shared\\Name", KEY_READ, user), status(ERROR_SUCCESS));
    EXPECT_EQ(stringValue(user.get(), "owner"), "1");
}

// Software\Locked (with Locked\Child and the value "v") is marked read-only after the
// handle `openedBefore` was opened on it for writing.
class ReadOnlyKey : public ::testing::Test {
protected:
    // The order matters: the value and the writable handle must exist before the mark is set,
    // since afterwards both the open for writing and the write are denied. The mark is set by
    // path, not through the open handle.
    void SetUp() override
    {
        OwnedKey(createKey("Software\\Locked\\Child"));
        openedBefore.out();
        ASSERT_EQ(openKey("Software\\Locked", KEY_ALL_ACCESS, openedBefore), status(ERROR_SUCCESS));
        ASSERT_EQ(setString(openedBefore.get(), "v", "kept"), status(ERROR_SUCCESS));
        ASSERT_EQ(
            RegMarkKeyReadOnly(HKEY_CURRENT_USER, "Software\\Locked", true), status(ERROR_SUCCESS));
    }

    // Kept for the whole test so that it can check a handle that gained its write access before
    // the mark existed.
    OwnedKey openedBefore;
};

// The mark acts in two places: opening with write access is denied, and so is a write through a
// handle that already had that access. It covers the keys below and also blocks deleting a key
// above, as that would remove the marked one.
TEST_F(ReadOnlyKey, refusesEveryWriteAndStillReads)
{
    OwnedKey key;
    const struct {
        const char* name;
        std::function<LSTATUS()> call;
        LSTATUS expected;
    } rows[] = {
        { "open for reading", [&] { return openKey("Software\\Locked", KEY_READ, key); },
            status(ERROR_SUCCESS) },
        { "open child for reading",
            [&] { return openKey("Software\\Locked\\Child", KEY_READ, key); },
            status(ERROR_SUCCESS) },
        { "open for writing", [&] { return openKey("Software\\Locked", KEY_WRITE, key); },
            status(ERROR_ACCESS_DENIED) },
        { "open for setting values",
            [&] { return openKey("software\\locked", KEY_SET_VALUE, key); },
            status(ERROR_ACCESS_DENIED) },
        { "open child for writing",
            [&] { return openKey("Software\\Locked\\Child", KEY_ALL_ACCESS, key); },
            status(ERROR_ACCESS_DENIED) },
        { "create existing child for reading",
            [&] {
                // Creating a key that exists only opens it, so asking for read access succeeds
                // even below a marked key.
                return RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Locked\\Child", 0, nullptr, 0,
                    KEY_READ, nullptr, key.out(), nullptr);
            },
            status(ERROR_SUCCESS) },
        { "create new child",
            [&] {
                // Differs from the row before only in that the key does not exist; adding it would
                // change the marked tree, so it is denied despite asking for read access.
                return RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Locked\\New", 0, nullptr, 0,
                    KEY_READ, nullptr, key.out(), nullptr);
            },
            status(ERROR_ACCESS_DENIED) },
        { "set through handle opened before",
            [&] { return setString(openedBefore.get(), "v", "changed"); },
            status(ERROR_ACCESS_DENIED) },
        { "set equal data through handle opened before",
            [&] { return setString(openedBefore.get(), "v", "kept"); },
            status(ERROR_ACCESS_DENIED) },
        { "delete value", [&] { return RegDeleteValue(openedBefore.get(), "v"); },
            status(ERROR_ACCESS_DENIED) },
        { "delete the key", [&] { return RegDeleteKey(HKEY_CURRENT_USER, "Software\\Locked"); },
            status(ERROR_ACCESS_DENIED) },
        { "delete a key above it", [&] { return RegDeleteKey(HKEY_CURRENT_USER, "Software"); },
            status(ERROR_ACCESS_DENIED) },
        { "delete a key below it",
            [&] { return RegDeleteKey(HKEY_CURRENT_USER, "Software\\Locked\\Child"); },
            status(ERROR_ACCESS_DENIED) },
    };
    // One of the rows sets the data "v" already holds and is still denied, so the protection is
    // checked before equal data is skipped.
    for (const auto& row : rows)
        EXPECT_EQ(row.call(), row.expected) << row.name;
    // Refusal codes alone would not show that nothing changed, so the value and the child are
    // looked up once more after the refused writes and deletions.
    EXPECT_EQ(stringValue(openedBefore.get(), "v"), "kept");
    OwnedKey child;
    EXPECT_EQ(openKey("Software\\Locked\\Child", KEY_READ, child), status(ERROR_SUCCESS));
}

// RegOpenKey and RegCreateKey take no access argument. On a marked key they succeed with a handle
// that can only read, whereas an explicit request for full access is denied.
TEST_F(ReadOnlyKey, shortFormsOpenItForReadingOnly)
{
    OwnedKey key;
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software\\Locked", key.out()), status(ERROR_SUCCESS));
    EXPECT_EQ(stringValue(key.get(), "v"), "kept");
    EXPECT_EQ(setString(key.get(), "v", "changed"), status(ERROR_ACCESS_DENIED));
    // The child carries no mark of its own, so this shows that the short form also respects a mark
    // on the parent.
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\Locked\\Child", key.out()),
        status(ERROR_SUCCESS));
    EXPECT_EQ(setString(key.get(), "v", "changed"), status(ERROR_ACCESS_DENIED));
}

TEST_F(ReadOnlyKey, unmarkingMakesItWritableAgain)
{
    // Clearing the child's own mark succeeds but frees nothing, because the marked parent still
    // covers it.
    ASSERT_EQ(RegMarkKeyReadOnly(HKEY_CURRENT_USER, "Software\\Locked\\Child", false),
        status(ERROR_SUCCESS));
    OwnedKey key;
    EXPECT_EQ(openKey("Software\\Locked\\Child", KEY_WRITE, key), status(ERROR_ACCESS_DENIED))
        << "still read-only through its parent";
    ASSERT_EQ(
        RegMarkKeyReadOnly(HKEY_CURRENT_USER, "Software\\Locked", false), status(ERROR_SUCCESS));
    ASSERT_EQ(openKey("Software\\Locked\\Child", KEY_WRITE, key), status(ERROR_SUCCESS));
    EXPECT_EQ(setString(key.get(), "v", "now"), status(ERROR_SUCCESS));
    // The handle from before the mark works again without being reopened, so the mark suspends its
    // write access and does not take it away.
    EXPECT_EQ(setString(openedBefore.get(), "v", "changed"), status(ERROR_SUCCESS));
    // With no mark left on the key or below it, deletion is allowed as well.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Locked"), status(ERROR_SUCCESS));
}

// Access belongs to each handle: one opened for reading is refused writes although the key itself
// is not marked.
TEST(RegistryKeys, handlesOpenedForReadingRefuseWrites)
{
    OwnedKey(createKey("Software\\Plain\\Existing"));
    OwnedKey reader;
    ASSERT_EQ(openKey("Software\\Plain", KEY_READ, reader), status(ERROR_SUCCESS));
    OwnedKey sub;
    // "v" does not exist, yet deleting it is denied and not reported as missing, so access is
    // checked before the lookup. Existing subkeys can still be opened, even for writing, because
    // the limits of the parent's handle do not pass to the new one.
    const struct {
        const char* name;
        std::function<LSTATUS()> call;
        LSTATUS expected;
    } rows[] = {
        { "set value", [&] { return setDword(reader.get(), "v", 1); },
            status(ERROR_ACCESS_DENIED) },
        { "delete value", [&] { return RegDeleteValue(reader.get(), "v"); },
            status(ERROR_ACCESS_DENIED) },
        { "delete subkey", [&] { return RegDeleteKey(reader.get(), "Existing"); },
            status(ERROR_ACCESS_DENIED) },
        { "create new subkey", [&] { return RegCreateKey(reader.get(), "New", sub.out()); },
            status(ERROR_ACCESS_DENIED) },
        { "open existing subkey through create",
            [&] { return RegCreateKey(reader.get(), "Existing", sub.out()); },
            status(ERROR_SUCCESS) },
        { "open subkey for writing",
            [&] { return RegOpenKeyEx(reader.get(), "Existing", 0, KEY_WRITE, sub.out()); },
            status(ERROR_SUCCESS) },
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.call(), row.expected) << row.name;

    // Holds the right to set values and nothing more: setting "v" works, while creating a subkey
    // needs a right of its own.
    OwnedKey setOnly;
    ASSERT_EQ(openKey("Software\\Plain", KEY_SET_VALUE, setOnly), status(ERROR_SUCCESS));
    EXPECT_EQ(setDword(setOnly.get(), "v", 1), status(ERROR_SUCCESS));
    EXPECT_EQ(RegCreateKey(setOnly.get(), "New", sub.out()), status(ERROR_ACCESS_DENIED))
        << "creating needs KEY_CREATE_SUB_KEY";
}

} // namespace
