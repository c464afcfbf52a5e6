/*
 * Checks adding, inserting, removing, resizing and copying in a string array by comparing its
 * whole contents with an expected list. One helper builds the input arrays, the other turns an
 * array into standard strings for the comparison. Steps within a test build on the contents that
 * the step before left behind.
 */
#include "platform/afx/core/CStringArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> contents(const CStringArray& array)
{
    std::vector<std::string> texts;
    for (const CString& text : array)
        texts.push_back(text.str());
    return texts;
}

CStringArray arrayOf(std::initializer_list<const char*> texts)
{
    CStringArray array;
    for (const char* text : texts)
        array.Add(text);
    return array;
}

using Texts = std::vector<std::string>;

TEST(CStringArray, addAndAccess)
{
    CStringArray array;
    EXPECT_TRUE(array.IsEmpty());
    EXPECT_EQ(array.Add("a"), 0);
    EXPECT_EQ(array.Add("b"), 1);
    EXPECT_EQ(array.GetSize(), 2);
    EXPECT_EQ(array.GetCount(), 2);
    EXPECT_EQ(array.GetUpperBound(), 1);

    array.SetAt(0, "x");
    // ElementAt and the index operator give references, so the appended characters land in the
    // stored strings.
    array.ElementAt(1) += "!";
    array[0] += "y";
    EXPECT_EQ(contents(array), (Texts { "xy", "b!" }));
    const CStringArray& constant = array;
    EXPECT_EQ(constant[1], "b!");
    EXPECT_EQ(constant.GetAt(0), "xy");
}

TEST(CStringArray, insertAndRemove)
{
    CStringArray array = arrayOf({ "a", "d" });
    array.InsertAt(1, "b", 2);
    EXPECT_EQ(contents(array), (Texts { "a", "b", "b", "d" }));

    // An element of the array itself as the value: the insertion moves it.
    array.InsertAt(0, array[3]);
    EXPECT_EQ(contents(array), (Texts { "d", "a", "b", "b", "d" }));

    array.RemoveAt(1, 3);
    EXPECT_EQ(contents(array), (Texts { "d", "d" }));
    array.RemoveAt(0);
    EXPECT_EQ(contents(array), (Texts { "d" }));

    // Index 3 lies beyond the single element, so indexes 1 and 2 are filled with empty strings
    // first.
    array.InsertAt(3, "z");
    EXPECT_EQ(contents(array), (Texts { "d", "", "", "z" }));

    CStringArray middle = arrayOf({ "m1", "m2" });
    array.InsertAt(1, &middle);
    EXPECT_EQ(contents(array), (Texts { "d", "m1", "m2", "", "", "z" }));

    array.RemoveAll();
    EXPECT_TRUE(array.IsEmpty());
}

TEST(CStringArray, sizeAppendAndCopy)
{
    CStringArray array = arrayOf({ "a", "b", "c" });
    array.SetSize(5);
    EXPECT_EQ(contents(array), (Texts { "a", "b", "c", "", "" }));
    array.SetSize(2);
    EXPECT_EQ(contents(array), (Texts { "a", "b" }));

    CStringArray more = arrayOf({ "c" });
    // The result is the index of the first element added, here the old size of 2.
    EXPECT_EQ(array.Append(more), 2);
    // The source grows while it is read, so its count must be fixed at three beforehand.
    EXPECT_EQ(array.Append(array), 3);
    EXPECT_EQ(contents(array), (Texts { "a", "b", "c", "a", "b", "c" }));

    CStringArray copy = arrayOf({ "old" });
    copy.Copy(more);
    EXPECT_EQ(contents(copy), (Texts { "c" }));
    // Clearing the target before copying would lose the text here, as source and target are the
    // same.
    copy.Copy(copy);
    EXPECT_EQ(contents(copy), (Texts { "c" }));
}

} // namespace
