/*
 * Checks how the thumbnail options, the thumbnail rectangle and the file paths travel between the
 * registry and the caller's structures. The small helpers write, delete and read single registry
 * values directly, so a test can set up a state of its own, load it with ComRegLoadUserInfo and
 * compare the fields. Loads of options start from a structure filled with marker values, which
 * shows what the load left alone. Some tests rely on the info key already being there before their
 * first call, so they need the registry state that the test program starts with.
 */
#include "qelcom1/QelCom1.h"

#include "platform/registry/Registry.h"
#include "platform/user/SystemMetrics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr const char* InfoKey = "Software\\QELPlugin\\QELInfo";
constexpr const char* FilesPathKey = "Software\\QEL2Plugin\\FilesPath";

// Creates the key when it is absent, so the helpers need no earlier set-up. The caller closes the
// handle; a failure is recorded but does not stop the test.
HKEY openKey(const char* path)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
}

void setDword(const char* path, const char* name, LONG value)
{
    HKEY key = openKey(path);
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

void setString(const char* path, const char* name, const std::string& value)
{
    HKEY key = openKey(path);
    // The size of REG_SZ data includes the terminating zero, hence the added 1: a text of 259
    // characters is stored as 260 bytes.
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

void deleteValue(const char* path, const char* name)
{
    HKEY key = openKey(path);
    RegDeleteValue(key, name);
    RegCloseKey(key);
}

LONG storedDword(const char* name)
{
    HKEY key = openKey(InfoKey);
    // This start value is what a caller sees when the named value does not exist, so a stored -1
    // cannot be told from a missing one.
    LONG value = -1;
    DWORD size = sizeof value;
    RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return value;
}

// Every field set to a value no default has, to see which ones a load changed.
TAG_SAVETHUMBOPTIONS marked()
{
    // The numbers follow the order of the fields: the first, HeightValue, gets 901 and the second,
    // WidthValue, gets 902. The checks below use these numbers for fields that a load must leave
    // alone.
    return { 901, 902, 903, 904, 905, 906, 907, 908, 909, 910, 911 };
}

class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Whether a stored rectangle is kept depends on the screen, so its size is fixed here and
        // the results do not vary with the machine.
        lumora::user::setScreenSizeProvider([] { return SIZE { 1024, 768 }; });
    }
};

} // namespace

TEST_F(SettingsStore, newSegmentHasDefaultsAndWritesThemToTheRegistry)
{
    const TAG_SAVETHUMBOPTIONS& o = *GetComSaveThumbOptions();
    const LONG expected[] = { 50, 50, 1, 1, 0, 1, 1, 6, 24, 1, 1 };
    // The fields are copied into an array in the same order as the expected numbers, so one
    // comparison covers all eleven. Keep both lists in step when a field is added.
    const LONG actual[] = { o.HeightValue, o.WidthValue, o.DontSaveValue, o.OrAndImages,
                            o.StopSavingValue, o.FormatIndexValue, o.IgnoreValue, o.FormatValue,
                            o.BitPerPixel, o.AlwaysOntop, o.ShowBandOnce };
    EXPECT_EQ(std::memcmp(expected, actual, sizeof expected), 0);
    EXPECT_EQ(storedDword("HeightValue"), 50);
    EXPECT_EQ(storedDword("BitPerPixel"), 24);
    // The rectangle is not part of the options structure, yet its defaults are expected in the
    // registry as well.
    EXPECT_EQ(storedDword("ThumbLeftRect"), 155);
    EXPECT_EQ(storedDword("ThumbBottomRect"), 292);
}

TEST_F(SettingsStore, missingKeyLeavesOptionsUntouched)
{
    // The key has to exist before this test has called the library at all; otherwise the assertion
    // ends the test here.
    ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, InfoKey), ERROR_SUCCESS);
    TAG_SAVETHUMBOPTIONS options = marked();
    EXPECT_FALSE(ComRegLoadUserInfo(nullptr, &options));
    const TAG_SAVETHUMBOPTIONS untouched = marked();
    EXPECT_EQ(std::memcmp(&options, &untouched, sizeof options), 0);
    tagRECT rect = { 1, 2, 3, 4 };
    EXPECT_FALSE(ComRegLoadUserInfo(&rect, nullptr));
    EXPECT_EQ(rect.left, 1);
}

TEST_F(SettingsStore, missingValueKeepsItsFieldAndTheResult)
{
    TAG_SAVETHUMBOPTIONS saved = { 11, 12, 0, 0, 1, 0, 0, 2, 8, 0, 0 };
    ComRegSaveUserInfo(nullptr, &saved);
    deleteValue(InfoKey, "HeightValue");
    TAG_SAVETHUMBOPTIONS options = marked();
    EXPECT_TRUE(ComRegLoadUserInfo(nullptr, &options));
    EXPECT_EQ(options.HeightValue, 901);
    // The deleted value leaves the marker 901 in its field. Putting the same number into the saved
    // copy lets one comparison check that the other ten fields were loaded.
    saved.HeightValue = 901;
    EXPECT_EQ(std::memcmp(&options, &saved, sizeof options), 0);
}

TEST_F(SettingsStore, valueOfWrongSizeIsNotRead)
{
    const WORD shortValue = 7;
    HKEY key = openKey(InfoKey);
    // The value exists but holds two bytes where a LONG has four. The load must skip it, keep the
    // marker 902 and still report success.
    RegSetValueEx(key, "WidthValue", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&shortValue), sizeof shortValue);
    RegCloseKey(key);
    TAG_SAVETHUMBOPTIONS options = marked();
    EXPECT_TRUE(ComRegLoadUserInfo(nullptr, &options));
    EXPECT_EQ(options.WidthValue, 902);
}

TEST_F(SettingsStore, storedFormat75LoadsAsBmpUntilTheNextSave)
{
    setDword(InfoKey, "FormatValue", 75);
    TAG_SAVETHUMBOPTIONS options = marked();
    ASSERT_TRUE(ComRegLoadUserInfo(nullptr, &options));
    EXPECT_EQ(options.FormatValue, 6);
    // The load turns 75 into 6 only in the caller's structure. The registry keeps 75 until the
    // options are saved again.
    EXPECT_EQ(storedDword("FormatValue"), 75);
    ComRegSaveUserInfo(nullptr, &options);
    EXPECT_EQ(storedDword("FormatValue"), 6);
}

// Neither a format of 9 nor a height of -20 is corrected or refused by the load, so code that uses
// the loaded options has to cope with such numbers.
TEST_F(SettingsStore, unknownFormatAndNegativeMinimumsLoadUnchanged)
{
    setDword(InfoKey, "FormatValue", 9);
    setDword(InfoKey, "HeightValue", -20);
    TAG_SAVETHUMBOPTIONS options = marked();
    ASSERT_TRUE(ComRegLoadUserInfo(nullptr, &options));
    EXPECT_EQ(options.FormatValue, 9);
    EXPECT_EQ(options.HeightValue, -20);
}

// One row of the rectangle test: what is saved and what a load must then give. The name becomes
// part of the test's name, so it must be unique and made of letters, digits or underscores.
struct RectCase {
    const char* name;
    tagRECT stored;
    tagRECT loaded;
};

class RectangleLoad : public SettingsStore, public ::testing::WithParamInterface<RectCase> { };

TEST_P(RectangleLoad, keepsRectanglesOnScreenAndResetsOthers)
{
    const RectCase& row = GetParam();
    tagRECT stored = row.stored;
    ComRegSaveUserInfo(&stored, nullptr);
    // No row expects all zeros, so a load that reports success without filling the rectangle fails
    // the checks.
    tagRECT rect = { 0, 0, 0, 0 };
    EXPECT_TRUE(ComRegLoadUserInfo(&rect, nullptr));
    EXPECT_EQ(rect.left, row.loaded.left);
    EXPECT_EQ(rect.top, row.loaded.top);
    EXPECT_EQ(rect.right, row.loaded.right);
    EXPECT_EQ(rect.bottom, row.loaded.bottom);
}

// A rectangle is kept when some of it is on the 1024 by 768 screen: 1000, 700 lies inside,
// although the right edge 1200 does not. With a right edge of -10 nothing is visible, and with
// left and right both 100 there is no width, so both rows expect the default 155, 34, 251, 292.
INSTANTIATE_TEST_SUITE_P(
    Rows, RectangleLoad,
    ::testing::Values(RectCase { "onScreen", { 10, 20, 300, 400 }, { 10, 20, 300, 400 } },
                      RectCase { "beyondScreen", { 3000, 3000, 3100, 3300 }, { 155, 34, 251, 292 } },
                      RectCase { "partlyOnScreen", { 1000, 700, 1200, 900 }, { 1000, 700, 1200, 900 } },
                      RectCase { "leftOfScreen", { -300, 10, -10, 200 }, { 155, 34, 251, 292 } },
                      RectCase { "emptyWidth", { 100, 100, 100, 300 }, { 155, 34, 251, 292 } },
                      RectCase { "inverted", { 300, 300, 100, 100 }, { 155, 34, 251, 292 } }),
    [](const ::testing::TestParamInfo<RectCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsStore, rectangleStopsAtTheFirstMissingValue)
{
    tagRECT stored = { 40, 50, 60, 70 };
    ComRegSaveUserInfo(&stored, nullptr);
    deleteValue(InfoKey, "ThumbBottomRect");
    tagRECT rect = { 1, 2, 3, 4 };
    TAG_SAVETHUMBOPTIONS options = marked();
    EXPECT_FALSE(ComRegLoadUserInfo(&rect, &options));
    EXPECT_EQ(rect.left, 40);
    EXPECT_EQ(rect.top, 50);
    // The right edge keeps its 3 although 60 is still stored, so the bottom value is read before
    // the right one and its absence ends the reading. Left and top have been overwritten by then.
    EXPECT_EQ(rect.right, 3);
    EXPECT_EQ(rect.bottom, 4);
    EXPECT_EQ(options.HeightValue, 50); // the options step still read the stored values
}

// Each call returns the same structure, so the pointer taken first also shows later changes. A
// field that is still empty is looked up again on the next call, while a filled one keeps its text
// even when the registry changes.
TEST_F(SettingsStore, filesPathFillsLazilyAndFindsLaterValues)
{
    tag_FILES_PATH* paths = ComGetFilesPath();
    EXPECT_STREQ(paths->DatabasePath, "");
    EXPECT_STREQ(paths->ViewrePath, "");
    setString(FilesPathKey, "DatabasePath", "/home/u/Images.mdb");
    EXPECT_EQ(ComGetFilesPath(), paths);
    EXPECT_STREQ(paths->DatabasePath, "/home/u/Images.mdb");
    EXPECT_STREQ(paths->HelpPath, "");
    setString(FilesPathKey, "DatabasePath", "/elsewhere.mdb");
    EXPECT_STREQ(ComGetFilesPath()->DatabasePath, "/home/u/Images.mdb"); // filled once
}

TEST_F(SettingsStore, overlongPathStaysTerminated)
{
    setString(FilesPathKey, "HelpPath", std::string(400, 'h'));
    // With its terminator this path takes 260 bytes and is kept whole. The path of 400 characters
    // is dropped, not cut to fit.
    setString(FilesPathKey, "WebPath", std::string(259, 'w'));
    const tag_FILES_PATH* paths = ComGetFilesPath();
    EXPECT_EQ(std::strlen(paths->HelpPath), 0u); // does not fit: left empty
    EXPECT_EQ(std::strlen(paths->WebPath), 259u);
}
