/*
 * Checks the list of visited addresses: adding gives 1 for a new entry, 2 for one already there
 * and 0 when nothing is recorded, while a lookup only tells whether the entry exists. The helpers
 * pad each address to at least 260 bytes and pass the length separately, so a test can make the
 * two differ. The tests count on starting with an empty list.
 */
#include "qelcom1/QelCom1.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int add(std::string address, int length)
{
    address.resize(std::max<size_t>(address.size(), 260), '\0'); // the caller's guarantee
    return ComAddNewVisitedAddress(address.data(), length);
}

int add(const std::string& address)
{
    return add(address, static_cast<int>(address.size()));
}

bool visited(std::string address, int length)
{
    address.resize(std::max<size_t>(address.size(), 260), '\0');
    return ComIsAddressVisited(address.data(), length);
}

} // namespace

TEST(VisitedList, addsOnceThenRecognises)
{
    EXPECT_FALSE(visited("http://a", 8));
    EXPECT_EQ(add("http://a/"), 1);
    EXPECT_EQ(add("http://a/"), 2);
    EXPECT_TRUE(visited("http://a/", 9));
}

TEST(VisitedList, comparesExactlyAndCaseSensitively)
{
    EXPECT_EQ(add("http://example.com/Page"), 1);
    EXPECT_EQ(add("http://example.com/page"), 1);
    EXPECT_EQ(add("http://example.com/Page "), 1);
    EXPECT_EQ(add("http://example.com/Page"), 2);
}

TEST(VisitedList, keysAreTheFirst260Bytes)
{
    const std::string stem(260, 'x');
    EXPECT_EQ(add(stem + "first"), 1);
    EXPECT_EQ(add(stem + "second, longer"), 2);
    EXPECT_EQ(add(stem.substr(0, 259)), 1);
    // A negative length counts as more than 260.
    EXPECT_EQ(add(stem + "third", -1), 2);
}

TEST(VisitedList, shorterLengthRecordsThePrefix)
{
    EXPECT_EQ(add("http://site/one", 11), 1);
    EXPECT_EQ(add("http://site/two", 11), 2);
    EXPECT_EQ(add("http://site/two"), 1);
}

TEST(VisitedList, nullAddressTouchesNothing)
{
    EXPECT_EQ(ComAddNewVisitedAddress(nullptr, 5), 0);
    EXPECT_FALSE(ComIsAddressVisited(nullptr, 5));
    EXPECT_EQ(add("http://after-null/"), 1);
}

TEST(VisitedList, fullListAddsNothingAndNoLongerAnswersTwo)
{
    for (int i = 0; i < 8065; ++i)
        ASSERT_EQ(add("http://host/" + std::to_string(i)), 1) << i;
    EXPECT_EQ(add("http://host/new"), 0);
    // This address is in the list, but a full list answers 0 before it would answer 2. Only the
    // lookup still tells a known address from a new one.
    EXPECT_EQ(add("http://host/17"), 0);
    EXPECT_TRUE(visited("http://host/8064", 16));
    EXPECT_FALSE(visited("http://host/new", 15));
}
