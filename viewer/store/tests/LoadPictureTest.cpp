/*
 * Follows a picture from its database record through a temporary file into a CImageObject, using
 * the real imaging component. The fixture starts COM, registers the component and opens the
 * recordset; tests store a file, call LoadPicture and check the object and the temporary folder.
 * The result of LoadPicture tells whether bytes were written, not whether they could be read as a
 * picture. The last tests need no database and check the names MakeTempName draws from the
 * program-wide counter.
 */
#include "viewer/store/CImageRecordset.h"

#include "platform/com/ComRuntime.h"
#include "platform/imaging/tests/TestPictures.h"
#include "tests/support/TestSupport.h"
#include "viewer/imageview/CImageObject.h"
#include "viewer/store/MakeTempName.h"
#include "viewer/store/ScrambleHead.h"
#include "viewer/store/StoreContext.h"
#include "viewer/store/tests/StoreTestSupport.h"

#include <gtest/gtest.h>

using namespace store::testing;
using namespace lumora::imaging::testing;
using lumora::imaging::ImageFormat;

namespace {

// The real imaging component, registered in the sandbox's registry as lumora-setup will.
class StoreLoadPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // COM has to be running before any object of the component is created. A failed ASSERT in
        // SetUp skips the test body, but TearDown still runs.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_EQ(lumora::com::registerModule(
                      lumora::testing::builtFile("libLumoraImaging.so").string(), true),
            S_OK);
        database = setUpDatabase();
        startNewProgram(database);
        recordset.OpenTable();
        ASSERT_EQ(recordset.openFailed, 0);
    }

    void TearDown() override
    {
        // Closed before CoUninitialize, so the recordset does its work while COM is still
        // available.
        recordset.CloseQuietly();
        CoUninitialize();
    }

    LONG storeFile(const std::string& path)
    {
        // The same infoOf(3, 2) goes into each record whatever the file holds, so sizes an object
        // reports later can be told apart from the recorded ones.
        return recordset.StorePictureFile(path.c_str(), "PNG", infoOf(3, 2));
    }

    std::string database;
    CImageRecordset recordset;
};

TEST_F(StoreLoadPictureTest, givesThePictureToTheObjectAndRemovesItsFile)
{
    const auto folder = lumora::testing::makeTempDir("pictures");
    // Large enough to be stored with its head scrambled.
    const auto png = writePicture(folder, "noise.png", noiseImage(30, 20), ImageFormat::Png, 24);
    // Guards the premise: if the noise compressed to LargestUnscrambledFile or less, the scrambled
    // path would go untested without notice.
    ASSERT_GT(std::filesystem::file_size(png), LargestUnscrambledFile);
    const LONG id = storeFile(png.string());
    ASSERT_EQ(id, 1);

    CImageObject object(1);
    EXPECT_TRUE(recordset.LoadPicture(object, id));
    EXPECT_TRUE(object.IsValid());
    // The record was stored with 3 and 2, so 30 and 20 can only come from decoding the restored
    // PNG.
    EXPECT_EQ(object.GetWidth(), 30);
    EXPECT_EQ(object.GetHeight(), 20);
    EXPECT_EQ(object.GetFormat(), 2);
    EXPECT_EQ(filesIn(temporaryPictureFolder()), std::vector<std::string> {});
}

TEST_F(StoreLoadPictureTest, reportsOnlyWhetherTheBytesWereWritten)
{
    RawDatabase raw(database);
    // Bytes that are no picture: written, but the object cannot read them.
    const LONG garbage = storeFile(pictureFile("garbage.png", pictureBytes(400, 1)));
    ASSERT_EQ(garbage, 1);
    // Inserted by raw SQL to get a record that exists but has a zero-length blob, which gives
    // LoadPicture nothing to write.
    raw.execute(
        "INSERT INTO [Images List] ([ID], [Type], [Size], [Data]) VALUES (7, 'PNG', 0, X'')");

    const struct {
        const char* name;
        LONG id;
        bool written;
    } rows[] = {
        { "noPicture", garbage, true },
        { "emptyData", 7, false },
        { "missingId", 99, false },
        { "idBelowOne", -3, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new object for each row, so validity cannot carry over from the row before.
        CImageObject object(1);
        EXPECT_EQ(recordset.LoadPicture(object, row.id), row.written);
        EXPECT_FALSE(object.IsValid());
        EXPECT_EQ(filesIn(temporaryPictureFolder()), std::vector<std::string> {});
    }
}

// The object is built with 0 instead of 1 and stays invalid, yet LoadPicture returns true and the
// temporary file is gone.
TEST_F(StoreLoadPictureTest, withoutAComponentTheBytesAreStillWrittenAndRemoved)
{
    ASSERT_EQ(storeFile(pictureFile("p.png", pictureBytes(300, 2))), 1);
    CImageObject object(0);
    EXPECT_TRUE(recordset.LoadPicture(object, 1));
    EXPECT_FALSE(object.IsValid());
    EXPECT_EQ(filesIn(temporaryPictureFolder()), std::vector<std::string> {});
}

TEST_F(StoreLoadPictureTest, replacesAFileLeftUnderTheTemporaryName)
{
    const auto folder = lumora::testing::makeTempDir("pictures");
    const auto bmp = writePicture(folder, "2x2.bmp", twoByTwo(), ImageFormat::Bmp, 24);
    ASSERT_EQ(storeFile(bmp.string()), 1);
    // The name the next MakeTempName gives: counter 2, prefix (2 + 3201) mod 1000.
    std::filesystem::create_directories(temporaryPictureFolder());
    // The name is right only while the counter is still 1 after the store, so storing must not
    // draw a temporary name. Had "stale" survived, the object could not become valid with a width
    // of 2.
    lumora::testing::writeFile(temporaryPictureFolder() / "2032.TMP", "stale");
    CImageObject object(1);
    EXPECT_TRUE(recordset.LoadPicture(object, 1));
    EXPECT_TRUE(object.IsValid());
    EXPECT_EQ(object.GetWidth(), 2);
    EXPECT_EQ(filesIn(temporaryPictureFolder()), std::vector<std::string> {});
}

struct TempNameRow {
    const char* name;
    LONG counterBefore;
    const char* fileName;
};

void PrintTo(const TempNameRow& row, std::ostream* out)
{
    *out << row.name;
}

class TempNames : public ::testing::TestWithParam<TempNameRow> { };

TEST_P(TempNames, followTheCounterAndItsPrefix)
{
    // Removing the folder first makes the later is_directory check prove that MakeTempName creates
    // it.
    std::filesystem::remove_all(temporaryPictureFolder());
    StoreContext::program().tempNameCounter = GetParam().counterBefore;
    CString path;
    MakeTempName(path);
    // The counter is raised first and the new value is used for the name.
    EXPECT_EQ(StoreContext::program().tempNameCounter, GetParam().counterBefore + 1);
    EXPECT_EQ(std::string(path), (temporaryPictureFolder() / GetParam().fileName).string());
    // The folder is made; the file is not.
    EXPECT_TRUE(std::filesystem::is_directory(temporaryPictureFolder()));
    EXPECT_FALSE(std::filesystem::exists(std::string(path)));
}

// The name is (counter + 3201) mod 1000 in decimal, then the counter's low 16 bits in hex, both
// without padding. From 798 the counter becomes 799: 4000 mod 1000 is 0 and 799 is 31f, giving
// "031f". From 65535 it becomes 65536: 68737 mod 1000 is 737 and the low 16 bits are 0, giving
// "7370".
INSTANTIATE_TEST_SUITE_P(Store, TempNames,
    ::testing::Values(TempNameRow { "atStart", 1, "2032.TMP" },
        TempNameRow { "prefixWrapsToZero", 798, "031f.TMP" },
        TempNameRow { "twoDigitPrefix", 808, "10329.TMP" },
        TempNameRow { "low16BitsOfTheCounter", 65535, "7370.TMP" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
