/*
 * Tests compaction of a database into a second file, and the open and closed states of a
 * workspace. The fixture leaves free space by deleting pictures, compacts the file under a sibling
 * name and compares bytes, record order, permissions and leftover side files. Refusals share one
 * parameterised test, in which a setup string picks the state of the files and the row gives the
 * expected error code. Fixture recordsets go out of scope before a compaction, because an open one
 * makes it fail with FileInUse.
 */
#include "platform/dao/CDaoWorkspace.h"
#include "platform/dao/CDaoException.h"
#include "platform/dao/tests/DaoTestSupport.h"
#include "platform/dao/tests/TestRecordsets.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>

using namespace lumora::dao::testing;
using lumora::testing::readFile;

namespace {

// Six pictures of which three are deleted again, so the file has free space to lose.
std::string databaseWithFreeSpace()
{
    const std::string path = makeDatabase("Images.mdb", imagesTableSql);
    ImageRecordset images(path);
    images.Open();
    for (LONG id = 1; id <= 6; ++id)
        storePicture(images, id, pictureFor(id * 7 + 5));
    // IDs 1, 4 and 6 stay. SQLite keeps freed pages inside the file unless auto-vacuum is on, and
    // that is the space compaction can win back.
    RawDatabase(path).execute("DELETE FROM [Images List] WHERE ID IN (2, 3, 5)");
    return path;
}

// The map sorts by ID and so cannot show the order in which records were read; that order is
// appended to the vector, which must come in empty.
std::map<LONG, std::string> picturesIn(const std::string& path, std::vector<LONG>& order)
{
    std::map<LONG, std::string> pictures;
    ImageRecordset images(path);
    images.Open();
    // The guard turns a MoveNext that never reaches the end into a failed comparison instead of a
    // hang.
    for (int guard = 0; !images.IsEOF() && guard < 1000; ++guard) {
        order.push_back(images.m_ID);
        pictures[images.m_ID] = bytesOf(images.m_Data);
        images.MoveNext();
    }
    return pictures;
}

std::string copyName(const std::string& path)
{
    return std::filesystem::path(path).replace_filename("Images3.mdb").string();
}

} // namespace

TEST(CDaoWorkspace, compactsIntoANewFileWithTheSameRecordsInOrder)
{
    const std::string source = databaseWithFreeSpace();
    const std::string before = readFile(source);
    const std::string copy = copyName(source);

    CDaoWorkspace workspace;
    workspace.Create("Kestra", "Admin", "");
    workspace.CompactDatabase(source.c_str(), copy.c_str(), dbLangGeneral, 0);
    workspace.Close();

    // Comparing inside EXPECT_TRUE keeps a failure from printing the whole database, as EXPECT_EQ
    // would.
    EXPECT_TRUE(readFile(source) == before) << "the source must not change";
    EXPECT_LT(std::filesystem::file_size(copy), std::filesystem::file_size(source));
    EXPECT_EQ(integrityCheck(copy), "ok");
    std::vector<LONG> sourceOrder;
    std::vector<LONG> copyOrder;
    const auto sourcePictures = picturesIn(source, sourceOrder);
    EXPECT_TRUE(picturesIn(copy, copyOrder) == sourcePictures);
    // The literal list is needed beside the comparison with the source: two reads that both came
    // back empty would still agree.
    EXPECT_EQ(copyOrder, (std::vector<LONG> { 1, 4, 6 }));
    EXPECT_EQ(copyOrder, sourceOrder);
    EXPECT_EQ(sideFiles(source), std::vector<std::string> {});
    EXPECT_EQ(sideFiles(copy), std::vector<std::string> {});
}

TEST(CDaoWorkspace, copyKeepsTheSourcesPermissions)
{
    // Under the common umask 022 a newly created file gets 0644, so 0600 and 0640 are the modes
    // that show the copying.
    for (mode_t mode : { mode_t(0600), mode_t(0640), mode_t(0644) }) {
        // The trace prints the mode in decimal: 384 for 0600, 416 for 0640, 420 for 0644.
        SCOPED_TRACE(mode);
        const std::string source = makeDatabase("Images.mdb", imagesTableSql);
        ::chmod(source.c_str(), mode);
        const std::string copy = copyName(source);
        CDaoWorkspace::CompactDatabase(source.c_str(), copy.c_str());
        struct stat info { };
        ASSERT_EQ(::stat(copy.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, mode);
    }
}

struct CompactFailureCase {
    const char* name;
    const char* setup; // "existingCopy", "sameFile", "missingSource", "openRecordset", "textSource"
    int options;
    const char* password;
    LONG code;
};

class CompactFailure : public ::testing::TestWithParam<CompactFailureCase> { };

TEST_P(CompactFailure, raisesAndTouchesNoFile)
{
    const CompactFailureCase& row = GetParam();
    const std::string setup = row.setup;
    std::string source = databaseWithFreeSpace();
    std::string copy = copyName(source);
    if (setup == "existingCopy")
        lumora::testing::writeFile(copy, "keep me");
    if (setup == "sameFile")
        copy = source;
    if (setup == "missingSource")
        std::filesystem::remove(source);
    if (setup == "textSource")
        lumora::testing::writeFile(source, std::string(4096, 't'));
    // Read after the setup, so that text written over the source counts as its starting state.
    const std::string sourceBefore = readFile(source);
    // Declared outside the condition so that an opened recordset still holds the file during the
    // call below.
    ImageRecordset holder(source);
    if (setup == "openRecordset")
        holder.Open();

    EXPECT_EQ(daoErrorOf([&] {
        CDaoWorkspace::CompactDatabase(
            source.c_str(), copy.c_str(), dbLangGeneral, row.options, row.password);
    }),
        row.code);
    EXPECT_TRUE(readFile(source) == sourceBefore);
    // An existing copy must keep its content. With "sameFile" the copy is the source, which was
    // compared above and must exist, so only the other setups expect no file.
    if (setup == "existingCopy") {
        EXPECT_EQ(readFile(copy), "keep me");
    } else if (setup != "sameFile") {
        EXPECT_FALSE(std::filesystem::exists(copy));
    }
    EXPECT_FALSE(std::filesystem::exists(copy + "-journal"));
}

// The lambda makes the row name the test suffix, as in
// Dao/CompactFailure.raisesAndTouchesNoFile/copyExists, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Dao, CompactFailure,
    ::testing::Values(
        CompactFailureCase { "copyExists", "existingCopy", 0, "", DaoError::DatabaseExists },
        CompactFailureCase { "copyIsTheSource", "sameFile", 0, "", DaoError::DatabaseExists },
        CompactFailureCase { "sourceMissing", "missingSource", 0, "", DaoError::FileNotFound },
        CompactFailureCase {
            "sourceOpenInARecordset", "openRecordset", 0, "", DaoError::FileInUse },
        CompactFailureCase {
            "sourceNotADatabase", "textSource", 0, "", DaoError::UnrecognizedFormat },
        CompactFailureCase { "options", "", 2, "", DaoError::NotSupported },
        CompactFailureCase { "password", "", 0, "secret", DaoError::NotSupported }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CDaoWorkspace, keepsNameAndUserWhileOpen)
{
    CDaoWorkspace workspace;
    EXPECT_FALSE(workspace.IsOpen());
    workspace.Create("Kestra", "Admin", "");
    EXPECT_TRUE(workspace.IsOpen());
    EXPECT_STREQ(workspace.GetName(), "Kestra");
    EXPECT_STREQ(workspace.GetUserName(), "Admin");
    // A second Create is refused while the workspace is open; after Close the same object can be
    // created again under another name.
    EXPECT_EQ(daoErrorOf([&] { workspace.Create("Other", "Admin", ""); }), DaoError::ObjectInvalid);
    workspace.Close();
    EXPECT_FALSE(workspace.IsOpen());
    workspace.Create("Again", "Admin", "");
    EXPECT_TRUE(workspace.IsOpen());
}
