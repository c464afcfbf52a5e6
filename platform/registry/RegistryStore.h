#pragma once

// The registry's tree as kept in its SQLite file; the Reg* functions (Registry.cpp) sit
// on top of it and add handles and access rights.
//
// Model: one table of keys (each with its parent, its name in creation case and a
// read-only mark) and one table of values (key, name, type, bytes). Names are unique
// among siblings without regard to ASCII letter case (SQLite's NOCASE); rows keep
// creation order through their ids, and key ids are never reused, so an id names one key
// for ever and a deleted key is recognised as deleted.
//
// Every write is one BEGIN IMMEDIATE transaction that checks its preconditions (the key
// still exists, nothing on the way is read-only) inside the transaction, so that two
// processes writing at once serialise and neither acts on what the other removed. A
// writer that finds the file locked waits (busy timeout). Writes of what is already
// stored commit nothing.
//
// Not thread-safe: one store per process, used under its caller's lock. Results are Win32
// error numbers.

#include "platform/kernel/Result.h"
#include "platform/registry/Registry.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::registry {

using KeyId = std::int64_t;

class RegistryStore {
public:
    // The three roots always exist with these ids.
    static constexpr KeyId ClassesRoot = 1;
    static constexpr KeyId CurrentUser = 2;
    static constexpr KeyId LocalMachine = 3;

    // Opens the registry file at `path`, creating it (mode 0600) and its tables when
    // missing. The error's code is a Win32 error number (ERROR_BADDB for a file that is
    // not a registry database; such a file is never changed).
    static Result<std::unique_ptr<RegistryStore>> open(const std::string& path);
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    const std::string& path() const;

    // The key reached from `base` through `names` (none: `base` itself).
    // ERROR_KEY_DELETED when `base` no longer exists, ERROR_FILE_NOT_FOUND when a name
    // on the way is missing.
    LSTATUS find(KeyId base, const std::vector<std::string>& names, KeyId& key);

    // Like find, but creates the missing keys (all of them or none), unless `mayCreate`
    // is false (ERROR_ACCESS_DENIED) or the key where creation starts is read-only
    // (ERROR_ACCESS_DENIED). `created` tells whether the last key is new.
    LSTATUS create(KeyId base, const std::vector<std::string>& names, bool mayCreate, KeyId& key,
        bool& created);

    // Whether `key` or a key above it is marked read-only.
    LSTATUS isReadOnly(KeyId key, bool& readOnly);
    LSTATUS markReadOnly(KeyId key, bool readOnly);

    LSTATUS queryValue(KeyId key, std::string_view name, Value& value);
    LSTATUS setValue(KeyId key, std::string_view name, DWORD type, std::span<const BYTE> data);
    LSTATUS deleteValue(KeyId key, std::string_view name);

    // Deletes `key` with its subtree; ERROR_ACCESS_DENIED for a root, or when the key,
    // a key above it or one below it is read-only.
    LSTATUS deleteKey(KeyId key);

    // Subkeys and values in creation order.
    LSTATUS subKeyAt(KeyId key, DWORD index, std::string& name);
    LSTATUS listSubKeys(KeyId key, std::vector<std::string>& names);
    LSTATUS listValues(KeyId key, std::vector<Value>& values);

private:
    struct State;
    explicit RegistryStore(std::unique_ptr<State> state);

    std::unique_ptr<State> m_state;
};

} // namespace lumora::registry
