// The visited-address list: up to 8065 keys of 260 bytes at the start of the 2 MiB
// mapping, the count in the shared segment. Additions are serialised by the callers
// (the named mutex "Lumora2213"); lookups are a linear scan of whole keys.

#include "qelcom1/SharedSegment.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t KeyBytes = MAX_PATH;
constexpr LONG MaxEntries = 8065; // 8065 * 260 bytes fill all but 252 bytes of 2 MiB

using Key = char[KeyBytes];

// The first min(length, 260) bytes, zero-padded; a negative length counts as more.
void buildKey(Key& key, const char* address, int length)
{
    std::memset(key, 0, KeyBytes);
    const size_t bytes = std::min<size_t>(static_cast<unsigned int>(length), KeyBytes);
    std::memcpy(key, address, bytes);
}

bool isListed(const char* entries, LONG count, const Key& key)
{
    for (LONG i = 0; i < count; ++i) {
        if (std::memcmp(entries + static_cast<size_t>(i) * KeyBytes, key, KeyBytes) == 0)
            return true;
    }
    return false;
}

} // namespace

int ComAddNewVisitedAddress(char* address, int length)
{
    using namespace qelcom1;
    LONG& count = segment().visitedCount;
    char* entries = visitedView();
    if (!address || loadShared(count) >= MaxEntries || !entries)
        return 0;
    Key key;
    buildKey(key, address, length);
    const LONG listed = loadShared(count);
    if (isListed(entries, listed, key))
        return 2;
    std::memcpy(entries + static_cast<size_t>(listed) * KeyBytes, key, KeyBytes);
    storeShared(count, listed + 1);
    return 1;
}

bool ComIsAddressVisited(char* address, int length)
{
    using namespace qelcom1;
    const char* entries = visitedView();
    const LONG listed = std::min(loadShared(segment().visitedCount), MaxEntries);
    if (!address || !entries || listed <= 0)
        return false;
    Key key;
    buildKey(key, address, length);
    return isListed(entries, listed, key);
}
