#pragma once

// The root of the framework's objects that templates create by class: documents, frames
// and views. A CRuntimeClass names a class and makes new objects of it, so that a document
// template can make "a CThumbDoc, a CThumbMainFrame and a CThumbView" without knowing
// those classes:
//
//   new CSingleDocTemplate(2128, RUNTIME_CLASS(CThumbDoc), RUNTIME_CLASS(CThumbMainFrame),
//                          RUNTIME_CLASS(CThumbView));
//
// RUNTIME_CLASS needs nothing declared in the class; the class must be default
// constructible to be made this way.

#include <cstddef>
#include <typeinfo>

class CObject {
public:
    virtual ~CObject() = default;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

struct CRuntimeClass {
    const char* m_lpszClassName;
    CObject* (*m_pfnCreateObject)();

    // A new object of the class, or null when it cannot be made.
    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
};

namespace lumora::afx {

template <typename T> const CRuntimeClass* runtimeClassOf()
{
    static const CRuntimeClass info { typeid(T).name(), []() -> CObject* { return new T; } };
    return &info;
}

} // namespace lumora::afx

#define RUNTIME_CLASS(theClass) (lumora::afx::runtimeClassOf<theClass>())

// A place in one of the framework's lists (documents of a template, views of a document,
// templates of the application): null past the end.
struct PositionTag;
using POSITION = PositionTag*;

namespace lumora::afx {

inline POSITION positionOf(size_t index)
{
    return reinterpret_cast<POSITION>(index + 1);
}
inline size_t indexOf(POSITION position)
{
    return reinterpret_cast<size_t>(position) - 1;
}

} // namespace lumora::afx
