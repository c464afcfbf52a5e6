#pragma once

// Test helpers: database files made and inspected with SQLite directly (never through
// the code under test), and the error number of a call that should throw.

#include "platform/kernel/WinTypes.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace lumora::dao::testing {

// A new database file in the test's sandbox with the given schema and rows.
std::string makeDatabase(const std::string& name, const std::string& sql);

// A direct SQLite connection for looking at (or changing) a file behind the recordset.
class RawDatabase {
public:
    explicit RawDatabase(const std::string& path);
    ~RawDatabase();
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    void execute(const std::string& sql);
    std::vector<std::int64_t> integers(const std::string& sql);
    // The first column of the first row as bytes; nullopt for Null or no row.
    std::optional<std::string> bytes(const std::string& sql);
    std::string text(const std::string& sql);

private:
    sqlite3* m_db = nullptr;
};

std::string integrityCheck(const std::string& path);

// The error number of the CDaoException* that `call` throws (the exception is deleted),
// or 0 when it throws none.
LONG daoErrorOf(const std::function<void()>& call);

// The side files SQLite could leave beside `path`.
std::vector<std::string> sideFiles(const std::string& path);

} // namespace lumora::dao::testing
