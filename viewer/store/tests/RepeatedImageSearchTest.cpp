/*
 * Checks FindRepeatedImages without a database, by giving it keys and a fake source of picture
 * bytes. The fake counts digests and comparisons, so the tests can judge the amount of work as
 * well as the marks. Results are held against a plain comparison of all pairs on random keys, and
 * further tests pin down the cost for large groups, for a single pair and after a cancel.
 */
#include "viewer/store/RepeatedImageSearch.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Pictures as numbers: two keys hold the same bytes when their contents are equal.
class FakeBytes final : public PictureBytes {
public:
    // The keys are held by reference and have to outlive this object; they are the same vector the
    // search marks. The contents are a copy of their own.
    FakeBytes(const std::vector<ImageKey>& keys, std::vector<int> contents, bool collidingDigest)
        : m_keys(keys)
        , m_contents(std::move(contents))
        , m_collidingDigest(collidingDigest)
    { }

    std::uint64_t digest(std::size_t index) override
    {
        ++digests;
        // With colliding digests all pictures look alike, so only same() can tell them apart.
        // Otherwise the odd multiplier keeps different contents different, even modulo 2^64.
        return m_collidingDigest ? 0 : std::uint64_t(m_contents[index]) * 0x9E3779B97F4A7C15u;
    }

    bool same(std::size_t earlier, std::size_t later) override
    {
        ++comparisons;
        // The search has to pass the earlier index first and stay within one group of equal key
        // numbers.
        EXPECT_LT(earlier, later);
        EXPECT_TRUE(SameKeyNumbers(m_keys[earlier], m_keys[later]))
            << "bytes compared across key numbers: " << earlier << ", " << later;
        return m_contents[earlier] == m_contents[later];
    }

    int digests = 0;
    int comparisons = 0;

private:
    const std::vector<ImageKey>& m_keys;
    std::vector<int> m_contents;
    bool m_collidingDigest;
};

ImageKey key(LONG id, SHORT width, LONG size = 100)
{
    // Apart from the ID only width and size vary, so keys given the same two values fall into one
    // group.
    return ImageKey { id, 10, width, 24, 2, 1, 0, size };
}

// Every key against every later one, as the plain algorithm does it.
std::vector<LONG> referenceMarks(std::vector<ImageKey> keys, const std::vector<int>& contents)
{
    // Written as i + 1 < size because size - 1 would wrap around for an empty vector. The keys are
    // a copy, so the caller's stay unmarked.
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        // A key with ID 0 marks no others but can itself be marked. For equal pictures with IDs 0,
        // 2 and 3, the 0 is passed over, 2 is kept and 3 is marked.
        if (keys[i].id == 0 || keys[i].repeated)
            continue;
        for (std::size_t j = i + 1; j < keys.size(); ++j) {
            if (!keys[j].repeated && SameKeyNumbers(keys[i], keys[j]) && contents[i] == contents[j])
                keys[j].repeated = 1;
        }
    }
    std::vector<LONG> marks;
    for (const ImageKey& k : keys)
        marks.push_back(k.repeated);
    return marks;
}

std::vector<LONG> marksOf(const std::vector<ImageKey>& keys)
{
    std::vector<LONG> marks;
    for (const ImageKey& k : keys)
        marks.push_back(k.repeated);
    return marks;
}

TEST(StoreRepeatedImageSearch, marksWhatComparingEveryPairWouldMark)
{
    // The fixed seed lets a failing round be repeated.
    std::mt19937 random(11);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const bool colliding = round % 3 == 0;
        std::vector<ImageKey> keys;
        std::vector<int> contents;
        for (int i = 0; i < 300; ++i) {
            // Few key numbers and few contents, so that groups, copies and chains abound;
            // now and then an ID of 0, which is never kept as the first of its copies.
            const LONG id = random() % 40 == 0 ? 0 : i + 1;
            ImageKey k = key(id, SHORT(random() % 3), LONG(100 + random() % 2));
            k.bpp = BYTE(random() % 2 ? 8 : 24);
            keys.push_back(k);
            contents.push_back(int(random() % 4));
        }
        // Computed before the search, which sets the marks in these same keys.
        const std::vector<LONG> expected = referenceMarks(keys, contents);
        FakeBytes bytes(keys, contents, colliding);
        const bool found = FindRepeatedImages(keys, bytes, [] { return false; });
        EXPECT_EQ(marksOf(keys), expected);
        EXPECT_EQ(found, std::count(expected.begin(), expected.end(), 1) > 0);
    }
}

TEST(StoreRepeatedImageSearch, differentPicturesOfOneSizeAreNotComparedPairwise)
{
    std::vector<ImageKey> keys;
    std::vector<int> contents;
    for (int i = 0; i < 2000; ++i) {
        keys.push_back(key(i + 1, 7));
        contents.push_back(i);
    }
    FakeBytes bytes(keys, contents, false);
    EXPECT_FALSE(FindRepeatedImages(keys, bytes, [] { return false; }));
    // One digest per picture replaces the 1,999,000 comparisons that all pairs of 2000 would take.
    EXPECT_EQ(bytes.digests, 2000);
    EXPECT_EQ(bytes.comparisons, 0);
}

TEST(StoreRepeatedImageSearch, aPairIsComparedWithoutDigests)
{
    std::vector<ImageKey> keys = { key(1, 5), key(2, 6), key(3, 5) };
    FakeBytes bytes(keys, { 1, 1, 1 }, false);
    EXPECT_TRUE(FindRepeatedImages(keys, bytes, [] { return false; }));
    // Key 2 has the same content but another width, so it is neither compared nor marked.
    EXPECT_EQ(marksOf(keys), (std::vector<LONG> { 0, 0, 1 }));
    EXPECT_EQ(bytes.digests, 0);
    EXPECT_EQ(bytes.comparisons, 1);
}

TEST(StoreRepeatedImageSearch, stopsAtOnceWhenCancelled)
{
    std::vector<ImageKey> keys;
    for (int i = 0; i < 50; ++i)
        keys.push_back(key(i + 1, 3));
    FakeBytes bytes(keys, std::vector<int>(50, 1), false);
    int steps = 0;
    // Starts at -1, which no sum of counts can equal, so the test fails if the 20th call is not
    // reached.
    int workAtCancel = -1;
    FindRepeatedImages(keys, bytes, [&] {
        if (++steps == 20)
            workAtCancel = bytes.digests + bytes.comparisons;
        return steps >= 20;
    });
    // After the callback first returns true it may not be asked again, and no digest or comparison
    // may follow.
    EXPECT_EQ(steps, 20);
    EXPECT_EQ(bytes.digests + bytes.comparisons, workAtCancel);
}

} // namespace
