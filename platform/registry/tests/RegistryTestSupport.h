#pragma once

// Helpers of the registry tests: owned handles, byte strings, and a second SQLite
// connection to the registry file that shows what really reached the file.

#include "platform/registry/Registry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace lumora::registry::testing {

// Error numbers are DWORDs; the functions return LSTATUS. Compare through this.
constexpr LSTATUS status(DWORD error)
{
    return static_cast<LSTATUS>(error);
}

// A handle closed at the end of its scope.
class OwnedKey {
public:
    OwnedKey() = default;
    explicit OwnedKey(HKEY key)
        : m_key(key)
    { }
    ~OwnedKey() { reset(); }
    OwnedKey(const OwnedKey&) = delete;
    OwnedKey& operator=(const OwnedKey&) = delete;

    HKEY get() const { return m_key; }
    PHKEY out()
    {
        reset();
        return &m_key;
    }
    void reset();
    HKEY release()
    {
        HKEY key = m_key;
        m_key = nullptr;
        return key;
    }

private:
    HKEY m_key = nullptr;
};

// Creates (or opens) `path` under HKEY_CURRENT_USER; fails the test when that fails.
HKEY createKey(const char* path, REGSAM access = KEY_ALL_ACCESS);
LSTATUS openKey(const char* path, REGSAM access, OwnedKey& key);

std::vector<BYTE> bytesOf(std::string_view text);
LSTATUS setBytes(HKEY key, const char* name, DWORD type, const std::vector<BYTE>& data);
LSTATUS setString(HKEY key, const char* name, std::string_view text); // with its zero
LSTATUS setDword(HKEY key, const char* name, DWORD number);
std::string stringValue(HKEY key, const char* name); // "<missing>" when unreadable
std::vector<std::string> subKeyNames(HKEY key);
std::vector<std::string> valueNames(HKEY key);

// A connection of its own to the registry file (opened after the library opened it).
class FileObserver {
public:
    FileObserver();
    ~FileObserver();
    FileObserver(const FileObserver&) = delete;
    FileObserver& operator=(const FileObserver&) = delete;

    // Counts, from now on, every row that any connection inserts, updates or deletes in
    // the registry's tables (through triggers kept in the file), also rows rewritten with
    // the data they had, which SQLite itself would not write to disk.
    void countRowWrites();
    std::int64_t rowWrites();
    std::int64_t count(const char* sql);
    std::string text(const char* sql);
    bool execute(const char* sql);

private:
    sqlite3* m_db = nullptr;
};

} // namespace lumora::registry::testing
