/*
 * Renders framework windows through Qt into images and saves them as PNG files. The capture
 * functions build on each other: the folder version calls the single-window one, which takes its
 * picture from grabWindow. Failures come back as error values.
 */
#include "platform/afx/ui/WindowCapture.h"

#include "platform/afx/ui/CWnd.h"
#include "platform/afx/ui/internal/WindowTable.h"

#include <QDir>
#include <QPixmap>

#include <cerrno>

namespace lumora::afx {

namespace {

// Replaces anything but letters and digits, so "Bits/pxl" becomes "Bits_pxl", and keeps at most 40
// characters.
std::string fileSafe(const QString& title)
{
    QString safe;
    for (QChar ch : title)
        safe += (ch.isLetterOrNumber() ? ch : QChar('_'));
    return safe.left(40).toStdString();
}

} // namespace

QImage grabWindow(CWnd* window)
{
    // A null image is the failure signal that captureWindow turns into an error.
    if (!window || !window->m_hWnd)
        return {};
    QWidget* whole = window->windowWidget();
    return whole->grab().toImage();
}

lumora::Status captureWindow(CWnd* window, const std::string& path)
{
    const QImage picture = grabWindow(window);
    if (picture.isNull())
        return lumora::Error { ERROR_INVALID_WINDOW_HANDLE, "no window to capture" };
    if (!picture.save(QString::fromStdString(path), "PNG"))
        return lumora::Error { ERROR_CANTWRITE, "cannot write " + path };
    return lumora::success();
}

lumora::Status captureWindow(HWND hwnd, const std::string& path)
{
    return captureWindow(CWnd::FromHandlePermanent(hwnd), path);
}

lumora::Result<std::vector<std::string>> captureAllWindows(const std::string& folder)
{
    if (!QDir().mkpath(QString::fromStdString(folder)))
        return lumora::Error { ERROR_PATH_NOT_FOUND, "cannot make " + folder };
    std::vector<std::string> written;
    for (CWnd* window : allWindows()) {
        // The handle is tested first, before the window is asked for its style or widget.
        if (!window->m_hWnd || (window->GetStyle() & WS_CHILD)
            || !window->windowWidget()->isVisible())
            continue;
        // The handle keeps windows with equal titles from overwriting each other's files.
        const std::string path = folder + "/" + std::to_string(window->m_hWnd) + "-"
            + fileSafe(window->windowWidget()->windowTitle()) + ".png";
        auto saved = captureWindow(window, path);
        // The first failure ends the run; pictures already saved stay on disk.
        if (!saved)
            return saved.error();
        written.push_back(path);
    }
    return written;
}

} // namespace lumora::afx
