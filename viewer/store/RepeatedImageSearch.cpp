/*
 * Sorts record indices by their key numbers, walks the runs of equal keys and marks later copies
 * in the caller's vector. A pair goes straight to the byte comparison, while a larger run is first
 * divided by digest. The step callback is asked before each digest and comparison, and its first
 * true ends the search with the marks made so far.
 */
#include "viewer/store/RepeatedImageSearch.h"

#include <algorithm>
#include <tuple>

namespace {

using Members = std::vector<std::size_t>;

// Must hold the same six numbers that SameKeyNumbers compares, so that equal keys stand side by
// side after the sort.
auto keyNumbers(const ImageKey& key)
{
    return std::tuple(key.width, key.height, key.bpp, key.format, key.totalPage, key.size);
}

class Search {
public:
    Search(std::vector<ImageKey>& keys, PictureBytes& bytes, const std::function<bool()>& step)
        : m_keys(keys)
        , m_bytes(bytes)
        , m_step(step)
    { }

    bool run()
    {
        // Indices are sorted and the keys stay in place, because PictureBytes addresses a picture
        // by its index in keys.
        Members order(m_keys.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Stable: inside a group the members stay in table order.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return keyNumbers(m_keys[a]) < keyNumbers(m_keys[b]);
        });
        for (std::size_t begin = 0; begin < order.size() && !cancelled();) {
            std::size_t end = begin + 1;
            while (end < order.size() && SameKeyNumbers(m_keys[order[begin]], m_keys[order[end]]))
                ++end;
            if (end - begin > 1)
                searchGroup(Members(order.begin() + begin, order.begin() + end));
            begin = end;
        }
        return m_found;
    }

private:
    // Once step has returned true it is not called again, and the answer stays true.
    bool cancelled()
    {
        if (!m_cancelled)
            m_cancelled = m_step();
        return m_cancelled;
    }

    void searchGroup(const Members& group)
    {
        // A pair needs at most one comparison, so computing two digests first would gain nothing.
        if (group.size() == 2) {
            compareInOrder(group);
            return;
        }
        std::vector<std::pair<std::uint64_t, std::size_t>> digests;
        for (std::size_t index : group) {
            if (cancelled())
                return;
            digests.emplace_back(m_bytes.digest(index), index);
        }
        // By digest, and in table order among equal digests.
        std::sort(digests.begin(), digests.end());
        // Reads the flag and does not call cancelled(), which would spend a step on a pass that
        // may compare nothing.
        for (std::size_t begin = 0; begin < digests.size() && !m_cancelled;) {
            std::size_t end = begin + 1;
            while (end < digests.size() && digests[end].first == digests[begin].first)
                ++end;
            if (end - begin > 1) {
                Members equalDigests;
                for (std::size_t i = begin; i < end; ++i)
                    equalDigests.push_back(digests[i].second);
                compareInOrder(equalDigests);
            }
            begin = end;
        }
    }

    void compareInOrder(const Members& members)
    {
        for (std::size_t a = 0; a + 1 < members.size(); ++a) {
            const ImageKey& earlier = m_keys[members[a]];
            // A repeated picture's own copies were already compared with its first copy: with
            // equal pictures 0, 1 and 2, the round for 0 marks 1 and 2, and the round for 1 is
            // skipped.
            if (earlier.id == 0 || earlier.repeated)
                continue;
            for (std::size_t b = a + 1; b < members.size(); ++b) {
                ImageKey& later = m_keys[members[b]];
                if (later.repeated)
                    continue;
                if (cancelled())
                    return;
                // Equal digests can come from different bytes, so the bytes themselves decide.
                if (m_bytes.same(members[a], members[b])) {
                    later.repeated = 1;
                    m_found = true;
                }
            }
        }
    }

    std::vector<ImageKey>& m_keys;
    PictureBytes& m_bytes;
    const std::function<bool()>& m_step;
    bool m_found = false;
    bool m_cancelled = false;
};

} // namespace

bool FindRepeatedImages(
    std::vector<ImageKey>& keys, PictureBytes& bytes, const std::function<bool()>& step)
{
    return Search(keys, bytes, step).run();
}
