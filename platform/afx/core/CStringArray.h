#pragma once

// A growable, ordered array of CString, indexed from 0. The system keeps picture address
// lists in it, and archives it as the transfer file (see CArchive for the byte layout).
//
// Indexes outside the array are our own bug: they stop a debug build; in a release build
// the changing members ignore them. InsertAt past the end grows the array first, so the
// gap holds empty texts.

#include "platform/afx/core/CString.h"

#include <vector>

class CArchive;

class CStringArray {
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    int GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return m_items.empty(); }
    // Grows with empty texts or cuts off the end; growBy is a hint the vector does not need.
    void SetSize(int newSize, int growBy = -1);

    const CString& GetAt(int index) const;
    void SetAt(int index, const CString& text);
    CString& ElementAt(int index);
    const CString& operator[](int index) const { return GetAt(index); }
    CString& operator[](int index) { return ElementAt(index); }

    // The index of the new element.
    int Add(const CString& text);
    // The index of the first appended element.
    int Append(const CStringArray& other);
    void Copy(const CStringArray& other);
    void InsertAt(int index, const CString& text, int count = 1);
    void InsertAt(int startIndex, const CStringArray* other);
    void RemoveAt(int index, int count = 1);
    void RemoveAll() { m_items.clear(); }

    // Stores the array, or replaces it with the one read. In loading, the texts read
    // before a damaged or cut-off part are kept; false then (the archive is broken).
    bool Serialize(CArchive& archive);

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    bool validIndex(int index) const { return index >= 0 && index < GetSize(); }

    std::vector<CString> m_items;
};
