#include "platform/afx/core/CStringArray.h"

#include "platform/afx/core/CArchive.h"

#include <algorithm>
#include <cassert>

void CStringArray::SetSize(int newSize, int)
{
    assert(newSize >= 0);
    if (newSize >= 0)
        m_items.resize(static_cast<std::size_t>(newSize));
}

const CString& CStringArray::GetAt(int index) const
{
    assert(validIndex(index));
    return m_items[static_cast<std::size_t>(index)];
}

void CStringArray::SetAt(int index, const CString& text)
{
    assert(validIndex(index));
    if (validIndex(index))
        m_items[static_cast<std::size_t>(index)] = text;
}

CString& CStringArray::ElementAt(int index)
{
    assert(validIndex(index));
    return m_items[static_cast<std::size_t>(index)];
}

int CStringArray::Add(const CString& text)
{
    m_items.push_back(text);
    return GetUpperBound();
}

int CStringArray::Append(const CStringArray& other)
{
    int first = GetSize();
    // Copied first, so that appending an array to itself doubles it.
    std::vector<CString> added(other.m_items);
    m_items.insert(m_items.end(), added.begin(), added.end());
    return first;
}

void CStringArray::Copy(const CStringArray& other)
{
    if (&other != this)
        m_items = other.m_items;
}

void CStringArray::InsertAt(int index, const CString& text, int count)
{
    assert(index >= 0 && count >= 0);
    if (index < 0 || count <= 0)
        return;
    if (index > GetSize())
        SetSize(index);
    // A copy, because `text` may be an element that the insertion moves.
    CString value(text);
    m_items.insert(m_items.begin() + index, static_cast<std::size_t>(count), value);
}

void CStringArray::InsertAt(int startIndex, const CStringArray* other)
{
    assert(startIndex >= 0 && other);
    if (startIndex < 0 || !other || other->IsEmpty())
        return;
    if (startIndex > GetSize())
        SetSize(startIndex);
    std::vector<CString> added(other->m_items);
    m_items.insert(m_items.begin() + startIndex, added.begin(), added.end());
}

void CStringArray::RemoveAt(int index, int count)
{
    assert(validIndex(index) && count >= 0 && index + count <= GetSize());
    if (!validIndex(index) || count <= 0)
        return;
    int last = std::min(index + count, GetSize());
    m_items.erase(m_items.begin() + index, m_items.begin() + last);
}

bool CStringArray::Serialize(CArchive& archive)
{
    if (archive.IsStoring()) {
        archive.WriteCount(static_cast<DWORD>(m_items.size()));
        for (const CString& text : m_items)
            archive << text;
        return !archive.IsBroken();
    }
    m_items.clear();
    DWORD count = archive.ReadCount();
    // Grown one text at a time: the count is not trusted to size anything, and the loop
    // ends at the first text the file does not hold (every text needs at least one byte).
    for (DWORD i = 0; i < count && !archive.IsBroken(); ++i) {
        CString text;
        archive >> text;
        if (!archive.IsBroken())
            m_items.push_back(std::move(text));
    }
    return !archive.IsBroken();
}
