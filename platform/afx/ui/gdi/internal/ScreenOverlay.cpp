/*
 * Holds one desktop-sized image for the process and a click-through window that displays it.
 * Drawing code writes into image() and then calls changed() with the desktop rectangle it touched;
 * that call creates the window when needed, shows or hides it by whether a nonzero pixel is left,
 * and asks for a repaint, in which the window copies the image. Window and drawing code share the
 * same pixels, so a write without changed() does not by itself reach the screen.
 */
#include "platform/afx/ui/gdi/internal/ScreenOverlay.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace lumora::afxgdi {

namespace {

class OverlayWindow : public QWidget {
public:
    explicit OverlayWindow(ScreenOverlay& overlay)
        : QWidget(nullptr,
            Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool
                | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus
                | Qt::X11BypassWindowManagerHint)
        , m_overlay(overlay)
    {
        setObjectName(QStringLiteral("lumora-screen-overlay"));
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(QRect(overlay.origin(), overlay.image().size()));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        // Copies alpha too, so a pixel that went back to zero replaces what the window showed;
        // blending would leave the old one standing.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setClipRegion(event->region());
        painter.drawImage(0, 0, m_overlay.image());
    }

private:
    ScreenOverlay& m_overlay;
};

QPointer<QWidget>& overlayWindow()
{
    static QPointer<QWidget> window;
    return window;
}

// Top-level widgets must end before the application does.
void endOverlayWindow()
{
    delete overlayWindow().data();
}

} // namespace

ScreenOverlay& ScreenOverlay::instance()
{
    static auto* overlay = new ScreenOverlay; // lives as long as the process
    return *overlay;
}

ScreenOverlay::ScreenOverlay()
{
    // Used without a screen to ask. The size is settled here, on the first instance() call, and
    // not adjusted afterwards.
    QRect desktop(0, 0, 1920, 1080);
    if (QGuiApplication::instance() && QGuiApplication::primaryScreen())
        desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    m_origin = desktop.topLeft();
    m_image = QImage(desktop.size(), QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);
}

void ScreenOverlay::changed(const QRect& area)
{
    QPointer<QWidget>& window = overlayWindow();
    // A QWidget needs a QApplication; with a lesser application object the image still takes
    // drawing, but no window is made.
    if (!window && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        window = new OverlayWindow(*this);
        qAddPostRoutine(endOverlayWindow);
    }
    if (!window)
        return;
    bool show = !empty();
    if (show && !window->isVisible())
        window->show();
    else if (!show && window->isVisible())
        window->hide();
    // From desktop to window coordinates: with the origin at (-1920, 0), an area starting at x =
    // -1900 is repainted from x = 20.
    window->update(area.translated(-m_origin));
}

bool ScreenOverlay::visible() const
{
    QWidget* window = overlayWindow();
    return window && window->isVisible();
}

bool ScreenOverlay::empty() const
{
    for (int y = 0; y < m_image.height(); ++y) {
        // Tests the whole 32-bit value, alpha included: opaque black (0xFF000000) counts as drawn
        // and would keep the window up.
        const auto* row = reinterpret_cast<const QRgb*>(m_image.constScanLine(y));
        for (int x = 0; x < m_image.width(); ++x)
            if (row[x])
                return false;
    }
    return true;
}

} // namespace lumora::afxgdi
