#pragma once

// The registry: a tree of keys holding typed values, for the current user, kept in one
// SQLite file per user ($LUMORA_HOME/registry.db).
//
// Model: three roots (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT), each a
// tree of keys; a key has named values (the default value has the empty name), each with
// a type (REG_SZ, REG_DWORD, REG_BINARY, ...) and its bytes, kept exactly as written.
// Key and value names compare without regard to letter case (ASCII), and keep the case
// they were created with. Paths use '\' between keys, as the system writes them.
//
// Rules:
// - Every write (create key, set value, delete value, delete key) is one transaction:
//   concurrent processes never see or leave half a write, and lose nothing.
// - A write of data equal to what is stored (same type and bytes) does not write.
// - A key can be marked read-only (lumora-reg, or RegMarkKeyReadOnly): opening it, or a
//   key below it, for writing fails with ERROR_ACCESS_DENIED.
// - A handle names a key by its path; a key deleted while open makes later calls on the
//   handle fail with ERROR_KEY_DELETED.
// Results are Win32 error numbers (ERROR_SUCCESS = 0), as the system tests them.
// Any thread may call; the file is opened once per process.

#include "platform/kernel/WinTypes.h"

#include <string>
#include <vector>

struct RegistryKey;
using HKEY = RegistryKey*;
using LSTATUS = LONG;
using REGSAM = DWORD;
using PHKEY = HKEY*;

extern const HKEY HKEY_CLASSES_ROOT;
extern const HKEY HKEY_CURRENT_USER;
extern const HKEY HKEY_LOCAL_MACHINE;

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

// Access modes.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Creates the key `subKey` under `key` (with every missing key on the way) or opens it.
// `disposition`, when given, tells which happened.
LSTATUS RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                       REGSAM access, void* security, PHKEY result, DWORD* disposition);
// Short form: create or open with full access.
LSTATUS RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result);

// Opens an existing key; ERROR_FILE_NOT_FOUND when it does not exist. A null or empty
// `subKey` opens `key` itself again.
LSTATUS RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegOpenKey(HKEY key, LPCSTR subKey, PHKEY result);

LSTATUS RegCloseKey(HKEY key);

// Stores `size` bytes of `data` as value `name` (null or empty: the default value).
LSTATUS RegSetValueEx(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                      DWORD size);

// Reads value `name`. `type` and `size` may be null. With `data` null, only the type and
// the size are given. When `*size` is too small, returns ERROR_MORE_DATA and sets `*size`
// to the size needed; the buffer is left untouched. ERROR_FILE_NOT_FOUND when missing.
LSTATUS RegQueryValueEx(HKEY key, LPCSTR name, DWORD* reserved, DWORD* type, BYTE* data,
                        DWORD* size);

LSTATUS RegDeleteValue(HKEY key, LPCSTR name);

// Deletes `subKey` with everything below it (this stand-in never refuses a key for
// having subkeys).
LSTATUS RegDeleteKey(HKEY key, LPCSTR subKey);

// Enumeration, in order of creation: ERROR_NO_MORE_ITEMS past the end.
constexpr LSTATUS ERROR_NO_MORE_ITEMS = 259;
LSTATUS RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD nameSize);

// Marks or unmarks a key (and so everything below it) read-only.
LSTATUS RegMarkKeyReadOnly(HKEY key, LPCSTR subKey, bool readOnly);

namespace lumora::registry {

// The whole-tree view that lumora-reg's export and import need.
struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// The values of a key (creation order), and the names of its direct subkeys.
LSTATUS listValues(HKEY key, std::vector<Value>& values);
LSTATUS listSubKeys(HKEY key, std::vector<std::string>& names);

// The registry file of the current user.
std::string registryFilePath();

} // namespace lumora::registry
