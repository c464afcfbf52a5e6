// The visited-address list: up to 8065 keys of 260 bytes at the start of the 2 MiB
// mapping, the count in the shared segment. Additions are serialised by the callers
// (the named mutex "Lumora2213"); lookups are a linear scan of whole keys.

#include "qelcom1/SharedSegment.h"

#include "platform/kernel/FileMappings.h"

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

// A view of the mapping for one call, unmapped when the call ends.
class MappedList {
public:
    explicit MappedList(DWORD access)
        : m_view(qelcom1::visitedMapping()
                     ? static_cast<char*>(MapViewOfFile(qelcom1::visitedMapping(), access, 0, 0, 0))
                     : nullptr)
    {
    }
    ~MappedList()
    {
        if (m_view)
            UnmapViewOfFile(m_view);
    }
    MappedList(const MappedList&) = delete;
    MappedList& operator=(const MappedList&) = delete;
    char* entries() const { return m_view; }

private:
    char* m_view;
};

} // namespace

int ComAddNewVisitedAddress(char* address, int length)
{
    using namespace qelcom1;
    LONG& count = segment().visitedCount;
    if (!address || loadShared(count) >= MaxEntries || !visitedMapping())
        return 0;
    MappedList list(FILE_MAP_ALL_ACCESS);
    if (!list.entries())
        return 0;
    Key key;
    buildKey(key, address, length);
    const LONG listed = loadShared(count);
    if (isListed(list.entries(), listed, key))
        return 2;
    std::memcpy(list.entries() + static_cast<size_t>(listed) * KeyBytes, key, KeyBytes);
    storeShared(count, listed + 1);
    return 1;
}

bool ComIsAddressVisited(char* address, int length)
{
    using namespace qelcom1;
    if (!address || !visitedMapping())
        return false;
    MappedList list(FILE_MAP_READ);
    const LONG listed = std::min(loadShared(segment().visitedCount), MaxEntries);
    if (!list.entries() || listed <= 0)
        return false;
    Key key;
    buildKey(key, address, length);
    return isListed(list.entries(), listed, key);
}
