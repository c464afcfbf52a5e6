/*
 * Kills a helper process while it works on a database, then checks what recordsets and compaction
 * find in the file. The helper prints a line once it has reached a wanted state, and the test
 * waits for that line before killing it, so the outcome does not hang on a delay. After the kill
 * the first SQLite access must come from the code under test, because an ordinary connection that
 * reads the file would recover it and hide a missing recovery. Integrity checks through a raw
 * connection therefore come last.
 */
#include "platform/dao/CDaoException.h"
#include "platform/dao/CDaoWorkspace.h"
#include "platform/dao/tests/DaoTestSupport.h"
#include "platform/dao/tests/TestRecordsets.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

using namespace lumora::dao::testing;
using lumora::testing::ChildProcess;

namespace {

std::string helper()
{
    return lumora::testing::builtFile("lumora-dao-test-helper").string();
}

// The IDs on the complete "stored <id>" lines; a line cut off by the kill does not count.
std::vector<LONG> reportedIds(const std::string& output)
{
    std::vector<LONG> ids;
    std::size_t start = 0;
    // For "stored 7", a newline and "stor", the first newline is at 8, start moves to 9 and the
    // next search finds none, so the result is 7 alone. Without the newline rule a cut "stored 12"
    // could pass as 1.
    for (std::size_t end = output.find('\n'); end != std::string::npos;
         end = output.find('\n', start)) {
        std::istringstream line(output.substr(start, end - start));
        std::string word;
        LONG id = 0;
        if (line >> word >> id && word == "stored")
            ids.push_back(id);
        start = end + 1;
    }
    return ids;
}

std::vector<LONG> idsIn(const std::string& path)
{
    std::vector<LONG> ids;
    ImageRecordset images(path);
    // Only m_ID is read below, so one field is enough; the count is set before Open.
    images.m_nFields = 1;
    images.Open();
    for (int guard = 0; !images.IsEOF() && guard < 100000; ++guard) {
        ids.push_back(images.m_ID);
        images.MoveNext();
    }
    return ids;
}

// The recordset goes out of scope on return, so it does not hold the file when the helper starts.
std::string databaseWithTwoPictures()
{
    const std::string path = makeDatabase("Images.mdb", imagesTableSql);
    ImageRecordset images(path);
    images.Open();
    storePicture(images, 1, pictureFor(1));
    storePicture(images, 2, pictureFor(2));
    return path;
}

// Starts `mode` of the helper on `path`, waits for its signal line and kills it.
void killHelperAfter(const std::string& mode, const std::string& path, const std::string& signal)
{
    ChildProcess child(helper(), { mode, path });
    // A failed ASSERT returns from this function only; the calling test runs on, with the failure
    // recorded.
    ASSERT_TRUE(child.running());
    ASSERT_TRUE(child.waitForOutput(signal, std::chrono::seconds(60))) << child.output();
    child.kill();
}

} // namespace

TEST(DaoDurability, everyReportedPictureSurvivesAKillAtAnyMoment)
{
    const std::string path = makeDatabase("Images.mdb", imagesTableSql);
    std::set<LONG> reported;
    // All rounds use the same database, and the helper carries on after the last stored ID. The
    // counts apply to one round, since every child starts with its own output.
    for (std::size_t wanted : { 1u, 2u, 4u, 7u, 12u, 20u }) {
        SCOPED_TRACE("killed after " + std::to_string(wanted) + " pictures");
        ChildProcess child(helper(), { "store", path });
        ASSERT_TRUE(child.running());
        ASSERT_TRUE(
            lumora::testing::waitFor([&] { return reportedIds(child.output()).size() >= wanted; },
                std::chrono::seconds(120)));
        child.kill();
        // The output is read again after the kill, because more pictures may have been reported
        // since the wait ended.
        for (LONG id : reportedIds(child.output()))
            reported.insert(id);

        // Read through a recordset first: it is the recordset that must recover the file.
        std::map<LONG, std::string> stored;
        {
            ImageRecordset images(path);
            images.Open();
            for (int guard = 0; !images.IsEOF() && guard < 100000; ++guard) {
                EXPECT_EQ(images.m_Size, LONG(images.m_Data.m_dwDataLength));
                // emplace reports false when the ID is already in the map, which exposes a record
                // stored twice.
                EXPECT_TRUE(stored.emplace(images.m_ID, bytesOf(images.m_Data)).second)
                    << "ID " << images.m_ID << " stored twice";
                images.MoveNext();
            }
        }
        // The check runs one way only: a picture may be stored although the kill came before its
        // line was printed, so extra records are no error.
        for (LONG id : reported) {
            ASSERT_TRUE(stored.count(id)) << "reported picture " << id << " is gone";
            EXPECT_TRUE(stored[id] == pictureFor(id)) << "picture " << id << " changed";
        }
        EXPECT_EQ(integrityCheck(path), "ok");
    }
    // The last round alone reports at least 20 different IDs, as the helper raises the ID by one
    // for each picture.
    EXPECT_GE(reported.size(), 20u);
}

TEST(DaoDurability, recordsetRollsBackAJournalLeftByAKilledWriter)
{
    const std::string path = databaseWithTwoPictures();
    killHelperAfter("hot-journal", path, "ready");
    ASSERT_TRUE(std::filesystem::exists(path + "-journal")) << "the helper left no journal";

    // The helper left 40 uncommitted rows with ID 1000; finding only 1 and 2 shows that they were
    // rolled back.
    EXPECT_EQ(idsIn(path), (std::vector<LONG> { 1, 2 }));
    EXPECT_EQ(sideFiles(path), std::vector<std::string> {});
    EXPECT_EQ(integrityCheck(path), "ok");
}

TEST(DaoDurability, aKillDuringATransactionLeavesTheFileAsBeforeIt)
{
    const std::string path = makeDatabase("Images.mdb", imagesTableSql);
    {
        ImageRecordset images(path);
        images.Open();
        for (LONG id = 1; id <= 12; ++id)
            storePicture(images, id, pictureFor(id));
    }
    const std::string before = lumora::testing::readFile(path);
    killHelperAfter("transaction", path, "ready");
    // The fixture shows the fault only if the helper's changes reached the file.
    ASSERT_TRUE(std::filesystem::exists(path + "-journal")) << "the helper left no journal";
    // The helper deletes every other picture and adds 30 of 200000 bytes, 6000000 in all, to push
    // changed pages out of the cache before a commit.
    ASSERT_FALSE(lumora::testing::readFile(path) == before) << "no change reached the file";

    std::vector<LONG> ids;
    {
        ImageRecordset images(path);
        images.Open();
        for (int guard = 0; !images.IsEOF() && guard < 1000; ++guard) {
            ids.push_back(images.m_ID);
            // The bytes are compared too, since pages of deleted pictures may have been reused for
            // new ones and a list of IDs would not show that.
            EXPECT_TRUE(bytesOf(images.m_Data) == pictureFor(images.m_ID))
                << "picture " << images.m_ID << " changed";
            images.MoveNext();
        }
    }
    EXPECT_EQ(ids, (std::vector<LONG> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }));
    EXPECT_EQ(integrityCheck(path), "ok");
    EXPECT_EQ(sideFiles(path), std::vector<std::string> {});
}

TEST(DaoDurability, compactionRollsBackALeftJournalBeforeCopying)
{
    const std::string path = databaseWithTwoPictures();
    const std::string copy = path + ".copy";
    killHelperAfter("hot-journal", path, "ready");
    ASSERT_TRUE(std::filesystem::exists(path + "-journal"));

    // Nothing has opened the file since the kill, so the compaction itself has to deal with the
    // journal.
    CDaoWorkspace::CompactDatabase(path.c_str(), copy.c_str());
    // Renaming the database now cannot part it from a journal: there is none.
    EXPECT_EQ(sideFiles(path), std::vector<std::string> {});
    EXPECT_EQ(idsIn(copy), (std::vector<LONG> { 1, 2 }));
    EXPECT_EQ(integrityCheck(copy), "ok");
    EXPECT_EQ(integrityCheck(path), "ok");
}

TEST(DaoDurability, compactionTakesInWhatAWriteAheadLogHeld)
{
    const std::string path = databaseWithTwoPictures();
    const std::string copy = std::filesystem::path(path).replace_filename("Images3.mdb").string();
    const std::string backup = std::filesystem::path(path).replace_filename("Images.md1").string();
    // The helper commits five rows with ID 500 with automatic checkpoints off, so they are in the
    // log and not yet in the main file.
    killHelperAfter("wal-writer", path, "ready");
    ASSERT_TRUE(std::filesystem::exists(path + "-wal")) << "the helper left no log";

    CDaoWorkspace::CompactDatabase(path.c_str(), copy.c_str());
    // The renames below move only the main file. A log left behind would part from its database
    // and lie beside the new one under a matching name.
    EXPECT_EQ(sideFiles(path), std::vector<std::string> {});
    // The swap the program makes after a compaction.
    std::filesystem::rename(path, backup);
    std::filesystem::rename(copy, path);
    std::filesystem::remove(backup);
    EXPECT_EQ(idsIn(path), (std::vector<LONG> { 1, 2, 500, 500, 500, 500, 500 }));
    EXPECT_EQ(integrityCheck(path), "ok");
}

TEST(DaoDurability, compactionRefusesADatabaseAnotherProcessHasOpen)
{
    const std::string path = databaseWithTwoPictures();
    const std::string copy = path + ".copy";
    ChildProcess holder(helper(), { "hold", path });
    // The helper prints "open" after its Open has returned, so the file is in use from here on.
    ASSERT_TRUE(holder.waitForOutput("open")) << holder.output();

    EXPECT_EQ(daoErrorOf([&] { CDaoWorkspace::CompactDatabase(path.c_str(), copy.c_str()); }),
        DaoError::FileInUse);
    EXPECT_FALSE(std::filesystem::exists(copy));

    holder.kill();
    // The same call now succeeds, which shows that the refusal came from the other process and
    // left nothing that blocks a retry.
    CDaoWorkspace::CompactDatabase(path.c_str(), copy.c_str());
    EXPECT_EQ(idsIn(copy), (std::vector<LONG> { 1, 2 }));
}
