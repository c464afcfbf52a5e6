// Reads and writes one value through the registry's API, and, as the baseline measured in
// the same run, the same single-row SELECT and UPSERT through the sqlite3 C API on a table
// of the registry's shape with the registry's pragmas. Prints the time per operation of
// both and their ratio. Run it through run.sh, which gives it a LUMORA_HOME of its own.
//
//   lumora-registry-bench [reads] [writes] [rounds]

#include "platform/registry/Registry.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The registry's own layout, so that both sides search the same indexes.
constexpr const char* baselineSchema = R"sql(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = NORMAL;
CREATE TABLE keys (id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,
                   name TEXT NOT NULL, read_only INTEGER NOT NULL DEFAULT 0);
CREATE UNIQUE INDEX keys_by_name ON keys (parent, name COLLATE NOCASE);
CREATE TABLE key_values (id INTEGER PRIMARY KEY, key INTEGER NOT NULL, name TEXT NOT NULL,
                         type INTEGER NOT NULL, data BLOB NOT NULL);
CREATE UNIQUE INDEX values_by_name ON key_values (key, name COLLATE NOCASE);
INSERT INTO keys (id, parent, name) VALUES (2, 0, 'HKEY_CURRENT_USER'), (4, 2, 'Bench');
)sql";

// The calls passed in do the real work, so this must not become an assert that some builds drop.
// std::exit does not unwind the stack, so after a failure the destructors of Baseline and Ours in
// main do not run.
void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "lumora-registry-bench: %s failed\n", what);
        std::exit(1);
    }
}

// Holds one connection and two statements prepared once, so the timed calls pay for binding,
// stepping and resetting but not for parsing SQL. The path must not hold an earlier baseline: the
// schema creates its tables unconditionally and would fail on a second run.
class Baseline {
public:
    explicit Baseline(const std::string& path)
    {
        check(sqlite3_open(path.c_str(), &m_db) == SQLITE_OK, "opening the baseline file");
        // The tables must exist before the statements below are prepared, since SQLite resolves
        // table names while preparing.
        check(sqlite3_exec(m_db, baselineSchema, nullptr, nullptr, nullptr) == SQLITE_OK,
            "the baseline schema");
        check(sqlite3_prepare_v2(m_db,
                  "SELECT type, data FROM key_values"
                  " WHERE key = ?1 AND name = ?2 COLLATE NOCASE",
                  -1, &m_select, nullptr)
                == SQLITE_OK,
            "preparing the select");
        // The conflict target has to match the unique index values_by_name, collation included, or
        // SQLite refuses to prepare the statement.
        check(sqlite3_prepare_v2(m_db,
                  "INSERT INTO key_values (key, name, type, data)"
                  " VALUES (?1, ?2, ?3, ?4) ON CONFLICT (key, name COLLATE NOCASE)"
                  " DO UPDATE SET type = excluded.type, data = excluded.data",
                  -1, &m_upsert, nullptr)
                == SQLITE_OK,
            "preparing the upsert");
    }
    ~Baseline()
    {
        // Statements go before the connection, because sqlite3_close refuses to close while any
        // are left.
        sqlite3_finalize(m_select);
        sqlite3_finalize(m_upsert);
        sqlite3_close(m_db);
    }

    DWORD read()
    {
        // Key 4 is the id the schema gave the Bench row.
        sqlite3_bind_int64(m_select, 1, 4);
        sqlite3_bind_text(m_select, 2, "Value", 5, SQLITE_STATIC);
        DWORD number = 0;
        // Column 1 is the data. The length test keeps the copy within the blob; a missing row or
        // another length returns 0.
        if (sqlite3_step(m_select) == SQLITE_ROW && sqlite3_column_bytes(m_select, 1) == 4)
            std::memcpy(&number, sqlite3_column_blob(m_select, 1), 4);
        // The number is copied out first, as the blob pointer ends with the reset. Without the
        // reset the statement would stay active and the next bind would fail.
        sqlite3_reset(m_select);
        return number;
    }

    void write(DWORD number)
    {
        sqlite3_bind_int64(m_upsert, 1, 4);
        sqlite3_bind_text(m_upsert, 2, "Value", 5, SQLITE_STATIC);
        sqlite3_bind_int64(m_upsert, 3, REG_DWORD);
        // SQLITE_STATIC makes no copy, which is enough because number lives until the step is done
        // and each call binds its own.
        sqlite3_bind_blob(m_upsert, 4, &number, 4, SQLITE_STATIC);
        // No transaction is opened around it, so each upsert commits by itself within this step.
        check(sqlite3_step(m_upsert) == SQLITE_DONE, "the baseline upsert");
        sqlite3_reset(m_upsert);
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_select = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
};

// Keeps the key open for its whole life, so the timings cover value access and not opening the
// key.
class Ours {
public:
    Ours()
    {
        check(
            RegCreateKey(HKEY_CURRENT_USER, "Bench", &m_key) == ERROR_SUCCESS, "creating the key");
    }
    ~Ours() { RegCloseKey(m_key); }

    DWORD read()
    {
        DWORD number = 0;
        // Tells the call how much room number has. It is set anew on each read because the call
        // writes the data's size back into it.
        DWORD size = sizeof number;
        RegQueryValueEx(m_key, "Value", nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size);
        return number;
    }

    void write(DWORD number)
    {
        check(RegSetValueEx(m_key, "Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                  sizeof number)
                == ERROR_SUCCESS,
            "RegSetValueEx");
    }

private:
    HKEY m_key = nullptr;
};

// Nanoseconds per call of `operation(i)`, the best of `rounds` runs of `times` calls.
double nanosecondsPerCall(const std::function<void(DWORD)>& operation, int times, int rounds)
{
    // Larger than any real timing, so the first round replaces it. The minimum is kept because
    // interruptions by other work can only make a round slower.
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < times; ++i)
            operation(static_cast<DWORD>(i));
        const std::chrono::duration<double, std::nano> spent = Clock::now() - start;
        best = std::min(best, spent.count() / times);
    }
    return best;
}

void report(const char* what, double ours, double baseline)
{
    std::printf("%-24s ours %9.0f ns   sqlite3 %9.0f ns   ratio %5.2f\n", what, ours, baseline,
        ours / baseline);
}

} // namespace

int main(int argc, char** argv)
{
    const int reads = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int writes = argc > 2 ? std::atoi(argv[2]) : 20000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    // A count of zero would divide by zero in nanosecondsPerCall, and zero rounds would report the
    // starting value 1e300. Text that is not a number becomes 0 through atoi and is caught here
    // too.
    check(reads > 0 && writes > 0 && rounds > 0, "reading the arguments");

    Ours ours;
    // Puts the value in place before timing, so reads find data and writes replace it. The timed
    // writes start at 2, so the first already differs from this 1.
    ours.write(1);
    const std::string folder = lumora::registry::registryFilePath();
    // Puts the baseline beside the registry's file, so both are on the same storage: /a/b/x.db
    // leads to /a/b/baseline.db.
    Baseline baseline(folder.substr(0, folder.rfind('/')) + "/baseline.db");
    baseline.write(1);

    // Being volatile, it forces each result to be used, so the compiler can't drop the reads.
    volatile DWORD sink = 0;
    const double oursRead
        = nanosecondsPerCall([&](DWORD) { sink = sink + ours.read(); }, reads, rounds);
    const double baselineRead
        = nanosecondsPerCall([&](DWORD) { sink = sink + baseline.read(); }, reads, rounds);
    // Every write changes the data, so that neither side may skip it.
    const double oursWrite
        = nanosecondsPerCall([&](DWORD i) { ours.write(i + 2); }, writes, rounds);
    const double baselineWrite
        = nanosecondsPerCall([&](DWORD i) { baseline.write(i + 2); }, writes, rounds);
    // After the first call each write stores 7 over 7, which shows what a write costs when nothing
    // changes. The baseline runs its full upsert even then.
    const double oursEqualWrite = nanosecondsPerCall([&](DWORD) { ours.write(7); }, writes, rounds);
    const double baselineEqualWrite
        = nanosecondsPerCall([&](DWORD) { baseline.write(7); }, writes, rounds);

    std::printf("registry value access, best of %d rounds (%d reads, %d writes each)\n", rounds,
        reads, writes);
    report("value read", oursRead, baselineRead);
    report("value write", oursWrite, baselineWrite);
    report("write of equal data", oursEqualWrite, baselineEqualWrite);
    return 0;
}
