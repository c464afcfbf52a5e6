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
//   concurrent processes never see or leave half a write, and lose nothing. A writer that
//   finds another process writing waits for it (up to 30 s, then ERROR_BUSY).
// - A write of data equal to what is stored (same type and bytes) does not write.
// - A key can be marked read-only (lumora-reg, or RegMarkKeyReadOnly): opening it, or a
//   key below it, for writing fails with ERROR_ACCESS_DENIED, and so does every write to
//   it or below it (also through a handle opened before the mark, and deleting a key
//   whose subtree holds a read-only key).
// - A handle opened for reading only refuses writes with ERROR_ACCESS_DENIED: setting or
//   deleting values needs KEY_SET_VALUE, creating a subkey KEY_CREATE_SUB_KEY, deleting a
//   subkey any write right. Reads are not checked against the handle's rights.
// - A handle stays bound to the key it opened: once that key is deleted (by any process),
//   later calls on the handle fail with ERROR_KEY_DELETED, even when a key of the same
//   path is created again. Closing it still succeeds.
// - Paths below a key are names joined by '\'; a trailing '\' is ignored, an empty name
//   (leading or doubled '\') is ERROR_INVALID_PARAMETER. The three roots are separate
//   trees (HKEY_CLASSES_ROOT is not a view of the other two).
// Results are Win32 error numbers (ERROR_SUCCESS = 0), as the system tests them; a
// handle that is null, closed or never opened gives ERROR_INVALID_HANDLE. A registry
// file that is not a database gives ERROR_BADDB and is left as it is.
//
// Any thread may call; calls are serialised inside the process. The file is opened once
// per process, on the first call that needs it, at $LUMORA_HOME/registry.db as it is then
// (created 0600); a later change of LUMORA_HOME does not move the process to another file.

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
// The most the key allows: KEY_ALL_ACCESS, or KEY_READ for a read-only key.
constexpr REGSAM MAXIMUM_ALLOWED = 0x02000000;

// Failures of the registry file itself.
constexpr LSTATUS ERROR_BADDB = 1009; // the file is not a registry database
constexpr LSTATUS ERROR_REGISTRY_IO_FAILED = 1016; // reading or writing the file failed

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Creates the key `subKey` under `key` (with every missing key on the way) or opens it.
// `disposition`, when given, tells which happened.
LSTATUS RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
    REGSAM access, void* security, PHKEY result, DWORD* disposition);
// Short form: create or open with the most access the key allows (MAXIMUM_ALLOWED), so
// that a read-only key still opens, for reading.
LSTATUS RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result);

// Opens an existing key; ERROR_FILE_NOT_FOUND when it does not exist. A null or empty
// `subKey` opens `key` itself again.
LSTATUS RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
// Short form: opens with MAXIMUM_ALLOWED, as RegCreateKey does.
LSTATUS RegOpenKey(HKEY key, LPCSTR subKey, PHKEY result);

LSTATUS RegCloseKey(HKEY key);

// Stores `size` bytes of `data` as value `name` (null or empty: the default value), with
// `type` (any number; the bytes are not checked against it). Strings are stored as given:
// a caller that wants the terminating zero kept passes it in `size`. Overwriting keeps the
// value's name as first written and its place in the order of values.
LSTATUS RegSetValueEx(
    HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);

// Reads value `name`. `type` and `size` may be null. With `data` null, only the type and
// the size are given. When `*size` is too small, returns ERROR_MORE_DATA and sets `*size`
// to the size needed; the buffer is left untouched. ERROR_FILE_NOT_FOUND when missing.
LSTATUS RegQueryValueEx(
    HKEY key, LPCSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);

LSTATUS RegDeleteValue(HKEY key, LPCSTR name);

// Deletes `subKey` with everything below it (this stand-in never refuses a key for
// having subkeys). A null or empty `subKey` deletes `key` itself; a root cannot be deleted
// (ERROR_ACCESS_DENIED).
LSTATUS RegDeleteKey(HKEY key, LPCSTR subKey);

// Enumeration, in order of creation: ERROR_NO_MORE_ITEMS past the end. `nameSize` counts
// the terminating zero; a name that does not fit gives ERROR_MORE_DATA.
constexpr LSTATUS ERROR_NO_MORE_ITEMS = 259;
LSTATUS RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD nameSize);

// Marks or unmarks a key (and so everything below it) read-only. Needs no rights of the
// handle: it is the owner's switch (lumora-reg). Unmarking a key below a read-only key
// leaves it read-only through that key.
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

// The registry file of this process: the one in use once opened, else the one the first
// call will open.
std::string registryFilePath();

} // namespace lumora::registry
