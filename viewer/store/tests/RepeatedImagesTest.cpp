/*
 * Runs DeleteRepeatedImages on real database files and checks which record IDs are left. Tests
 * store small generated pictures, start the run with a headless dialog and read the IDs back
 * through a separate connection. The dialog's step and pump hooks let a test look into a running
 * pass or cancel it at a chosen phase. Further tests have the database refuse a deletion, or hand
 * over a file that is no database, to see what is reported and what remains.
 */
#include "viewer/store/RepeatedImages.h"

#include "viewer/store/CImageRecordset.h"
#include "viewer/store/HeadlessCompactProgress.h"
#include "viewer/store/StoreContext.h"
#include "viewer/store/tests/StoreTestSupport.h"

#include <gtest/gtest.h>

using namespace store::testing;

namespace {

using Ids = std::vector<std::int64_t>;

// The rows fill this in by position: { 3, gif, 90 } is content 3 with the gif info and 90 bytes.
// Pictures with equal content, length and flip flag get the same bytes, whatever their info says.
struct Picture {
    int content;
    ImageFileInfo info = infoOf(64, 48);
    std::size_t length = 400;
    bool lastByteFlipped = false;
};

class StoreRepeatedImagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        database = setUpDatabase();
        startNewProgram(database);
    }

    void store(const std::vector<Picture>& pictures)
    {
        CImageRecordset recordset;
        recordset.OpenTable();
        ASSERT_EQ(recordset.openFailed, 0);
        for (const Picture& picture : pictures) {
            std::string bytes = pictureBytes(picture.length, picture.content);
            if (picture.lastByteFlipped)
                bytes.back() = char(~bytes.back());
            const std::string file = pictureFile("picture.bin", bytes);
            ASSERT_GT(recordset.StorePictureFile(file.c_str(), "PNG", picture.info), 0);
        }
    }

    // Opens a connection for this one call, so it shows committed records and not those of a
    // transaction still open in the program.
    Ids remaining() { return RawDatabase(database).ids(); }

    // The records as this process sees them, the deletions of an open transaction
    // included (its recordsets share one connection to the file).
    std::size_t recordsSeenHere()
    {
        CImageRecordset probe;
        probe.OpenTable();
        std::size_t count = 0;
        // The limit of 1000 ends the loop even if the end of the table were never reported.
        for (; !probe.IsEOF() && count < 1000; probe.MoveNext())
            ++count;
        return count;
    }

    std::string database;
    HeadlessCompactProgress dialog;
};

struct RepeatRow {
    const char* name;
    std::vector<Picture> pictures;
    Ids remaining;
};

void PrintTo(const RepeatRow& row, std::ostream* out)
{
    *out << row.name;
}

class RepeatedImages : public StoreRepeatedImagesTest,
                       public ::testing::WithParamInterface<RepeatRow> { };

TEST_P(RepeatedImages, keepsTheFirstOfEachSetOfEqualPictures)
{
    store(GetParam().pictures);
    ASSERT_TRUE(DeleteRepeatedImages(dialog));
    EXPECT_EQ(remaining(), GetParam().remaining);
}

const ImageFileInfo gif = infoOf(64, 48, 8, 11);

// IDs count from 1 in the order stored. In "manyPicturesOfOneSize" records 3 and 6 repeat 1 and
// record 5 repeats 2, which leaves 1, 2 and 4. The rows with another format or depth hold
// identical bytes, yet both records stay, because the key numbers have to match as well.
INSTANTIATE_TEST_SUITE_P(Store, RepeatedImages,
    ::testing::Values(RepeatRow { "threeEqualCopies",
                          { { 1 }, { 100 }, { 2 }, { 3 }, { 100 }, { 4 }, { 5 }, { 6 }, { 100 } },
                          { 1, 2, 3, 4, 6, 7, 8 } },
        RepeatRow { "lastByteDiffers", { { 1 }, { 1, infoOf(64, 48), 400, true } }, { 1, 2 } },
        RepeatRow { "sameBytesOtherFormat", { { 1 }, { 1, infoOf(64, 48, 24, 1) } }, { 1, 2 } },
        RepeatRow { "sameBytesOtherDepth", { { 1 }, { 1, infoOf(64, 48, 8) } }, { 1, 2 } },
        RepeatRow { "oneRecord", { { 1 } }, { 1 } },
        RepeatRow {
            "manyPicturesOfOneSize", { { 1 }, { 2 }, { 1 }, { 3 }, { 2 }, { 1 } }, { 1, 2, 4 } },
        RepeatRow { "copiesUnderSeveralKeys",
            { { 1, gif }, { 2 }, { 1, gif }, { 2 }, { 3, gif, 90 }, { 3, gif, 90 } }, { 1, 2, 5 } },
        RepeatRow { "smallFilesStoredAsTheyAre", { { 5, gif, 100 }, { 5, gif, 100 } }, { 1 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreRepeatedImagesTest, showsItsDialogOnlyWhenThereArePictures)
{
    ASSERT_TRUE(DeleteRepeatedImages(dialog));
    // An empty table causes no step and leaves the caption as it was, so the dialog was not set up
    // for a run.
    EXPECT_EQ(dialog.steps(), 0);
    EXPECT_EQ(dialog.caption(), "Compact Process");

    store({ { 1 }, { 1 } });
    bool shownWhileRunning = false;
    // Visibility has to be sampled from inside the run, since the dialog is hidden again by the
    // time the call returns.
    dialog.onStep([&](long long) { shownWhileRunning = dialog.visible(); });
    ASSERT_TRUE(DeleteRepeatedImages(dialog));
    EXPECT_TRUE(shownWhileRunning);
    EXPECT_FALSE(dialog.visible());
    EXPECT_EQ(dialog.caption(), "Delete Repeated Images");
    EXPECT_EQ(dialog.lower(), 0);
    EXPECT_EQ(dialog.upper(), 1000);
    EXPECT_EQ(dialog.step(), 1);
    EXPECT_FALSE(dialog.cancelRequested());
    // One of the two records is deleted by now, but its key stays in the program's list after the
    // run.
    EXPECT_EQ(StoreContext::program().imageKeys.size(), 2u);
}

TEST_F(StoreRepeatedImagesTest, aSecondRunWorksOnItsOwnKeys)
{
    store({ { 1 }, { 2 }, { 1 } });
    ASSERT_TRUE(DeleteRepeatedImages(dialog));
    EXPECT_EQ(remaining(), (Ids { 1, 2 }));
    // The first run's keys would pair record 2 with what is now record 4.
    store({ { 3 }, { 2 } });
    ASSERT_TRUE(DeleteRepeatedImages(dialog));
    // The ID 3 is not given out again, so the new pictures become records 4 and 5. Record 5
    // repeats record 2 and goes. The list then holds four keys, for 1, 2, 4 and 5, and none from
    // the first run.
    EXPECT_EQ(remaining(), (Ids { 1, 2, 4 }));
    EXPECT_EQ(StoreContext::program().imageKeys.size(), 4u);
}

// The blobs really hold 30, 20 and 30 bytes. Record 3 equals record 1 and goes, while the shorter
// record 2 has to stay although its key matches, so the true lengths must count.
TEST_F(StoreRepeatedImagesTest, aSizeFieldThatLiesDoesNotMakeTheComparisonReadPastTheBytes)
{
    store({ { 1, infoOf(64, 48), 30 }, { 1, infoOf(64, 48), 20 }, { 1, infoOf(64, 48), 30 } });
    // All three claim a megabyte, so their key numbers are equal.
    RawDatabase(database).execute("UPDATE [Images List] SET [Size] = 1048576");
    ASSERT_TRUE(DeleteRepeatedImages(dialog));
    EXPECT_EQ(remaining(), (Ids { 1, 2 }));
}

struct CancelRow {
    // Also selects the phase in the test body, so a renamed row needs the matching string changed
    // there.
    const char* name;
    Ids remaining;
};

void PrintTo(const CancelRow& row, std::ostream* out)
{
    *out << row.name;
}

class CancelledSearch : public StoreRepeatedImagesTest,
                        public ::testing::WithParamInterface<CancelRow> { };

// Four copies of one picture and one other; cancelled in the phase the row names.
TEST_P(CancelledSearch, deletesNothingAfterTheCancel)
{
    // Records 2, 4 and 5 repeat record 1, so a run without a cancel would leave 1 and 3.
    store({ { 1 }, { 1 }, { 2 }, { 1 }, { 1 } });
    const std::string phase = GetParam().name;
    dialog.onStep([&](long long steps) {
        if (phase == "whileCollecting" && steps == 2)
            dialog.requestCancel();
        // Five keys mean that collecting is complete, so the cancel falls after that phase.
        if (phase == "whileComparing" && StoreContext::program().imageKeys.size() == 5)
            dialog.requestCancel();
        // Four visible records out of five mean that exactly one deletion has been made.
        if (phase == "afterTheFirstDeletion" && recordsSeenHere() == 4)
            dialog.requestCancel();
    });
    if (phase == "throughItsMessages")
        dialog.onPump([&] { dialog.requestCancel(); });
    ASSERT_TRUE(DeleteRepeatedImages(dialog));
    EXPECT_EQ(remaining(), GetParam().remaining);
    // The request has to be cleared at the end, or the next run with this dialog would start out
    // cancelled.
    EXPECT_FALSE(dialog.cancelRequested());
}

INSTANTIATE_TEST_SUITE_P(Store, CancelledSearch,
    ::testing::Values(CancelRow { "whileCollecting", { 1, 2, 3, 4, 5 } },
        CancelRow { "whileComparing", { 1, 2, 3, 4, 5 } },
        CancelRow { "throughItsMessages", { 1, 2, 3, 4, 5 } },
        CancelRow { "afterTheFirstDeletion", { 1, 3, 4, 5 } }),
    [](const auto& info) { return std::string(info.param.name); });

// Records 2 and 4 repeat 1, and 5 repeats 3. Once all three deletions are made, the program's own
// connection sees 3 records while the raw one still has to see 5, as the transaction is not yet
// committed.
TEST_F(StoreRepeatedImagesTest, otherProgramsSeeTheDeletionsOnlyOnceAllAreDone)
{
    store({ { 1 }, { 1 }, { 2 }, { 1 }, { 2 } });
    RawDatabase raw(database);
    std::size_t seenElsewhereMidway = 0;
    dialog.onStep([&](long long) {
        // Zero stands for "not sampled yet". If the moment with 3 records is missed it stays zero,
        // and the check for 5 fails.
        if (!seenElsewhereMidway && recordsSeenHere() == 3)
            seenElsewhereMidway = raw.ids().size();
    });
    ASSERT_TRUE(DeleteRepeatedImages(dialog));
    EXPECT_EQ(seenElsewhereMidway, 5u);
    EXPECT_EQ(remaining(), (Ids { 1, 3 }));
    EXPECT_EQ(integrityCheck(database), "ok");
}

struct RefusalRow {
    const char* name;
    const char* raise; // what the database does when record 4 is deleted
    bool reported;
    Ids remaining;
};

void PrintTo(const RefusalRow& row, std::ostream* out)
{
    *out << row.name;
}

class RefusedDeletion : public StoreRepeatedImagesTest,
                        public ::testing::WithParamInterface<RefusalRow> { };

// Records 2, 4 and 5 repeat record 1. A record that cannot be deleted stays quietly; an
// error that ends the transaction must not leave half of the deletions done.
TEST_P(RefusedDeletion, keepsAllOrReportsAndDeletesNothing)
{
    store({ { 1 }, { 1 }, { 2 }, { 1 }, { 1 } });
    // In SQLite, RAISE(ABORT) undoes just the refused statement and keeps the transaction open, so
    // 2 and 5 still go and the run succeeds. RAISE(ROLLBACK) ends the whole transaction, which
    // also brings back record 2, and the run has to report an error.
    RawDatabase(database).execute(std::string("CREATE TRIGGER refuse BEFORE DELETE ON "
                                              "[Images List] WHEN OLD.[ID] = 4 BEGIN SELECT RAISE(")
        + GetParam().raise + ", 'refused'); END");
    const lumora::Status status = DeleteRepeatedImages(dialog);
    EXPECT_EQ(!status, GetParam().reported);
    EXPECT_EQ(remaining(), GetParam().remaining);
    EXPECT_EQ(integrityCheck(database), "ok");
    EXPECT_FALSE(dialog.visible());
}

INSTANTIATE_TEST_SUITE_P(Store, RefusedDeletion,
    ::testing::Values(RefusalRow { "oneRecordRefused", "ABORT", false, { 1, 3, 4 } },
        RefusalRow { "transactionRolledBack", "ROLLBACK", true, { 1, 2, 3, 4, 5 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreRepeatedImagesTest, anUnreadableDatabaseIsAnError)
{
    // Replaces the valid database from SetUp as the program's current one.
    startNewProgram(pictureFile("Images.mdb", "not a database at all"));
    const lumora::Status status = DeleteRepeatedImages(dialog);
    EXPECT_FALSE(status);
    EXPECT_FALSE(dialog.visible());
}

TEST(StoreSameBytes, comparesUnlessThereIsNothingToCompareOrTheRunWasCancelled)
{
    HeadlessCompactProgress dialog;
    const BYTE a[] = { 1, 2, 3 };
    const BYTE b[] = { 1, 2, 4 };
    EXPECT_TRUE(SameBytes(a, a, 3, dialog));
    EXPECT_FALSE(SameBytes(a, b, 3, dialog));
    EXPECT_TRUE(SameBytes(a, b, 2, dialog));
    EXPECT_TRUE(SameBytes(a, b, 0, dialog));
    // A length of zero or less counts as equal without looking at the bytes.
    EXPECT_TRUE(SameBytes(a, b, -1, dialog));
    dialog.requestCancel();
    // The arrays differ in the third byte, yet a cancelled comparison returns true. A true result
    // is therefore no proof of equality, and a caller has to check for a cancel before it deletes
    // anything.
    EXPECT_TRUE(SameBytes(a, b, 3, dialog));
}

} // namespace
