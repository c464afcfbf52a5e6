#pragma once

// The screen as a drawing target: a layer the size of the whole desktop, shown in a
// frameless window above every other window that lets the mouse through. Black in the
// layer is "nothing drawn" and shows the desktop beneath; the window is hidden while the
// layer is empty. That is what the drag outline of a window needs: an inverted frame,
// drawn once to show it and again to take it away.
//
// Without a widget application (tests, tools) the layer exists without a window.
// GUI thread only.

#include <QImage>
#include <QPoint>
#include <QRect>

namespace lumora::afxgdi {

class ScreenOverlay {
public:
    static ScreenOverlay& instance();

    // ARGB32 premultiplied; pixel (0, 0) is the desktop point origin().
    QImage& image() { return m_image; }
    QPoint origin() const { return m_origin; }
    // Shows what changed in `area` (desktop coordinates), hiding the window when nothing
    // is left.
    void changed(const QRect& area);
    bool visible() const;

private:
    ScreenOverlay();
    bool empty() const;

    QImage m_image;
    QPoint m_origin;
};

} // namespace lumora::afxgdi
