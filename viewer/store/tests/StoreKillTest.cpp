/*
 * Kills a helper process while it stores, compacts or deletes repeated images, then examines the
 * database from this process. The helper prints a line only after a piece of work has returned, so
 * each reported line is a promise that the file must keep. Every test calls setUpDatabase and then
 * startNewProgram, because the recordsets opened here find the database through the override set
 * there. Expected pictures are computed again from their seeds instead of being kept.
 */
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "viewer/store/CImageRecordset.h"
#include "viewer/store/Compaction.h"
#include "viewer/store/HeadlessCompactProgress.h"
#include "viewer/store/RepeatedImages.h"
#include "viewer/store/StoreContext.h"
#include "viewer/store/tests/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

using lumora::testing::ChildProcess;
using namespace store::testing;

namespace {

std::string writer()
{
    return lumora::testing::builtFile("lumora-store-test-writer").string();
}

// Counts line ends, so a line still being written does not count as finished work.
std::size_t lineCount(ChildProcess& child)
{
    const std::string& output = child.output();
    return static_cast<std::size_t>(std::count(output.begin(), output.end(), '\n'));
}

// Starts the helper and kills it once it has reported `lines` finished pieces of work
// (at once for 0); its output, whole lines only.
std::string runAndKill(const std::vector<std::string>& arguments, std::size_t lines)
{
    ChildProcess child(writer(), arguments);
    EXPECT_TRUE(child.running());
    if (lines > 0) {
        // A helper that exits early also ends the wait, so its failure does not cost the full
        // minute.
        EXPECT_TRUE(
            lumora::testing::waitFor([&] { return lineCount(child) >= lines || !child.running(); },
                std::chrono::seconds(60)));
    }
    // The output is read after the kill and may hold more lines than were waited for.
    child.kill();
    std::string output = child.output();
    // The kill can cut the last line short: "stored 5 5\nstor" becomes "stored 5 5\n", and output
    // without a line end becomes empty.
    output.erase(output.rfind('\n') == std::string::npos ? 0 : output.rfind('\n') + 1);
    return output;
}

// The picture of `id` as the store gives it back.
std::string storedPicture(LONG id)
{
    // The placeholders returned on failure cannot equal a real picture, since writerPicture gives
    // at least 200 bytes.
    CImageRecordset recordset;
    recordset.OpenTable();
    recordset.SelectById(id);
    if (recordset.IsEOF())
        return "<missing>";
    const auto out = lumora::testing::sandboxDir() / "read-back.bin";
    if (!recordset.WriteDataToFile(out.c_str()))
        return "<unwritable>";
    return lumora::testing::readFile(out);
}

TEST(StoreKill, everyStoredPictureSurvivesAKillAtAnyMoment)
{
    const std::string database = setUpDatabase();
    startNewProgram(database);
    // Kept across all rounds, so a later kill is also checked against the pictures of earlier
    // ones.
    std::map<LONG, std::uint32_t> reported;
    std::uint32_t firstSeed = 1;
    for (std::size_t moment : { 0, 1, 2, 5, 13, 30 }) {
        SCOPED_TRACE("killed after " + std::to_string(moment) + " stores");
        std::istringstream lines(
            runAndKill({ "store", database, std::to_string(firstSeed), "100000" }, moment));
        std::string word;
        LONG id = 0;
        std::uint32_t seed = 0;
        while (lines >> word >> id >> seed) {
            // emplace refuses a key it already holds, which exposes an ID given out again after a
            // restart.
            EXPECT_TRUE(reported.emplace(id, seed).second) << "ID " << id << " handed out twice";
        }
        // Each round gets its own seed range (1, 100001, 200001 and so on), so no seed is stored
        // twice.
        firstSeed += 100000;

        ASSERT_EQ(integrityCheck(database), "ok");
        for (const auto& [storedId, storedSeed] : reported)
            ASSERT_EQ(storedPicture(storedId), writerPicture(storedSeed)) << "ID " << storedId;
    }
    // The last round alone waits for 30 reports; fewer means that a helper stopped by itself.
    EXPECT_GE(reported.size(), 30u);
}

TEST(StoreKill, aKilledCompactionNeverLeavesTheDatabaseMissing)
{
    const std::string database = setUpDatabase();
    startNewProgram(database);
    {
        ChildProcess fill(writer(), { "store", database, "1", "24" });
        ASSERT_EQ(fill.wait(std::chrono::seconds(60)), 0);
    }
    RawDatabase before(database);
    const auto ids = before.ids();
    ASSERT_EQ(ids.size(), 24u);

    for (std::size_t moment : { 0, 1, 2, 4, 7 }) {
        SCOPED_TRACE("killed after " + std::to_string(moment) + " compactions");
        runAndKill({ "compact", database, "1000" }, moment);
        ASSERT_TRUE(std::filesystem::exists(database));
        ASSERT_EQ(integrityCheck(database), "ok");
        // Compaction has to keep the order of the records as well as their IDs.
        EXPECT_EQ(RawDatabase(database).ids(), ids);
    }
    // Whatever the kills left beside it, the next run clears away.
    HeadlessCompactProgress dialog;
    ASSERT_TRUE(CompactImageDatabase(dialog));
    std::vector<std::string> databaseFiles;
    for (const std::string& name : filesIn(std::filesystem::path(database).parent_path())) {
        // The helper leaves its input pictures beside the database as "Images.mdb.picture-" plus
        // its process ID. They are no remains of a compaction and are left out.
        if (name.rfind("Images", 0) == 0 && name.find(".picture-") == std::string::npos)
            databaseFiles.push_back(name);
    }
    EXPECT_EQ(databaseFiles, std::vector<std::string> { "Images.mdb" });
    // The fill began at seed 1, so the record at index i holds the picture of seed i + 1.
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(storedPicture(LONG(ids[i])), writerPicture(std::uint32_t(i + 1)));
}

TEST(StoreKill, aKillWhileRepeatedImagesAreDeletedDeletesNone)
{
    const std::string database = setUpDatabase();
    startNewProgram(database);
    // Records 11 to 20 repeat records 1 to 10.
    for (int copy = 0; copy < 2; ++copy) {
        ChildProcess fill(writer(), { "store", database, "1", "10" });
        ASSERT_EQ(fill.wait(std::chrono::seconds(60)), 0);
    }
    const auto ids = RawDatabase(database).ids();
    ASSERT_EQ(ids.size(), 20u);

    // The helper prints this once it sees its own uncommitted deletion, then pauses. The kill
    // therefore lands inside the transaction, and the next connection must find all 20 records
    // again.
    EXPECT_EQ(runAndKill({ "dedupe", database }, 1), "deleting\n");
    EXPECT_EQ(RawDatabase(database).ids(), ids);
    EXPECT_EQ(integrityCheck(database), "ok");
    // Indexes 0 and 10 both expect seed 1, since the second fill repeated the first.
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(storedPicture(LONG(ids[i])), writerPicture(std::uint32_t(i % 10 + 1)));

    // The run that is not killed deletes them all.
    HeadlessCompactProgress dialog;
    ASSERT_TRUE(DeleteRepeatedImages(dialog));
    // Of each pair the earlier record survives.
    EXPECT_EQ(
        RawDatabase(database).ids(), std::vector<std::int64_t>(ids.begin(), ids.begin() + 10));
}

} // namespace
