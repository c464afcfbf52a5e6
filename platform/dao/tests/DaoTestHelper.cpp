// Helper process for the durability tests. Modes:
//   store <db>        adds pictures through a recordset without end, printing
//                     "stored <id>" once each Update has returned
//   hold <db>         keeps a recordset open, printing "open"
//   hot-journal <db>  leaves a half-written transaction (a hot journal), printing "ready"
//   wal-writer <db>   commits rows in write-ahead mode without a checkpoint, printing "ready"
//   transaction <db>  in one workspace transaction, deletes every other picture and adds
//                     more than the page cache holds (so that changed pages reach the
//                     file before any commit), printing "ready"
// The test kills it; nothing here ends by itself except on an error.

#include "platform/dao/CDaoException.h"
#include "platform/dao/CDaoWorkspace.h"
#include "platform/dao/tests/TestRecordsets.h"

#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

using namespace lumora::dao::testing;

namespace {

void announce(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

[[noreturn]] void waitForTheKill()
{
    for (;;)
        pause();
}

int store(const std::string& path)
{
    ImageRecordset images(path);
    images.Open();
    LONG id = 0;
    if (!images.IsEOF()) {
        images.MoveLast();
        id = images.m_ID;
    }
    for (int added = 0; added < 100000; ++added) {
        ++id;
        storePicture(images, id, pictureFor(id));
        std::printf("stored %d\n", id);
        std::fflush(stdout);
    }
    return 0;
}

int hold(const std::string& path)
{
    ImageRecordset images(path);
    images.Open();
    announce("open");
    waitForTheKill();
}

bool run(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "%s: %s\n", sql, message ? message : "?");
    sqlite3_free(message);
    return false;
}

int hotJournal(const std::string& path)
{
    sqlite3* db = nullptr;
    // A tiny page cache makes SQLite write changed pages into the database file before
    // the commit, so the journal left behind must be rolled back.
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK || !run(db, "PRAGMA cache_size=2")
        || !run(db, "BEGIN IMMEDIATE"))
        return 1;
    for (int i = 0; i < 40; ++i) {
        if (!run(db, "INSERT INTO [Images List] (ID, Data) VALUES (1000, randomblob(50000))"))
            return 1;
    }
    announce("ready");
    waitForTheKill();
}

int walWriter(const std::string& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK || !run(db, "PRAGMA journal_mode=WAL")
        || !run(db, "PRAGMA wal_autocheckpoint=0"))
        return 1;
    for (int i = 0; i < 5; ++i) {
        if (!run(db, "INSERT INTO [Images List] (ID, Data) VALUES (500, randomblob(20000))"))
            return 1;
    }
    announce("ready");
    waitForTheKill();
}

int openTransaction(const std::string& path)
{
    CDaoWorkspace workspace;
    workspace.Open();
    ImageRecordset images(path);
    images.Open();
    workspace.BeginTrans();
    for (int index = 0; !images.IsEOF(); ++index) {
        if (index % 2 == 0)
            images.Delete();
        images.MoveNext();
    }
    for (LONG id = 1000; id < 1030; ++id)
        storePicture(images, id, std::string(200000, static_cast<char>(id)));
    announce("ready");
    waitForTheKill();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(
            stderr, "usage: %s store|hold|hot-journal|wal-writer|transaction <db>\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    try {
        if (mode == "store")
            return store(argv[2]);
        if (mode == "hold")
            return hold(argv[2]);
        if (mode == "hot-journal")
            return hotJournal(argv[2]);
        if (mode == "wal-writer")
            return walWriter(argv[2]);
        if (mode == "transaction")
            return openTransaction(argv[2]);
    } catch (CDaoException* error) {
        std::fprintf(stderr, "%s\n", static_cast<LPCSTR>(error->m_pErrorInfo->m_strDescription));
        error->Delete();
        return 1;
    }
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
