#pragma once

// The paint event a window is in: the region Qt repaints and whether it was erased, for
// BeginPaint. A stack per thread, since painting one window can paint another.

#include <QRegion>

class CWnd;

namespace lumora::afx {

class PaintScope {
public:
    PaintScope(CWnd* window, const QRegion& region, bool erase);
    ~PaintScope();
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

    void setErased(bool erased) { m_erased = erased; }

    CWnd* window() const { return m_window; }
    const QRegion& region() const { return m_region; }
    bool needsErase() const { return m_erase && !m_erased; }

    // The innermost paint of `window`, or null when it is not painting.
    static PaintScope* of(const CWnd* window);

private:
    CWnd* m_window;
    QRegion m_region;
    bool m_erase;
    bool m_erased = false;
    PaintScope* m_outer;
};

} // namespace lumora::afx
