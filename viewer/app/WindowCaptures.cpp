/*
 * Saves windows as PNG files in the folder that an environment variable names, and does nothing
 * when it is unset or empty. The delayed capture of both frames calls the immediate one, which
 * writes a partial file and renames it on success.
 */
#include "viewer/app/WindowCaptures.h"

#include "platform/afx/ui/CWnd.h"
#include "platform/afx/ui/WindowCapture.h"

#include <QPointer>
#include <QTimer>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* captureFolder()
{
    const char* folder = std::getenv("LUMORA_CAPTURE_DIR");
    return folder && *folder ? folder : nullptr;
}

} // namespace

// Letters and digits are kept in lower case, a run of other characters becomes one dash, and
// dashes at the ends are dropped: " Delete  Images..." gives "delete-images". A null caption or
// "..." gives "window".
std::string CaptureNameOf(const char* caption)
{
    std::string name;
    for (const char* c = caption; c && *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        else if (!name.empty() && name.back() != '-')
            name += '-';
    }
    while (!name.empty() && name.back() == '-')
        name.pop_back();
    return name.empty() ? std::string("window") : name;
}

void CaptureWindowNow(CWnd* window, const char* name)
{
    const char* folder = captureFolder();
    if (!folder || !window || !window->m_hWnd)
        return;
    const std::string path = std::string(folder) + "/" + name + ".png";
    const std::string partial = path + ".part";
    if (lumora::afx::captureWindow(window, partial).ok())
        std::rename(partial.c_str(), path.c_str());
}

void CaptureWindowsWhenShown(CWnd* viewerFrame, CWnd* thumbnailFrame)
{
    if (!captureFolder())
        return;
    // QPointer becomes null if its window is destroyed before the timer fires, and
    // CaptureWindowNow then returns without a picture.
    QPointer<CWnd> viewer(viewerFrame);
    QPointer<CWnd> thumbnails(thumbnailFrame);
    QTimer::singleShot(0, [viewer, thumbnails] {
        CaptureWindowNow(viewer.data(), "viewer-window");
        CaptureWindowNow(thumbnails.data(), "thumbnail-window");
    });
}
