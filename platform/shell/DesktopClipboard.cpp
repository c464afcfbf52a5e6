/*
 * Connects the framework to desktop services through three hooks that a static object registers at
 * load: the picture clipboard, the printer set-up dialog and the bitmap loader. A copied picture
 * is first converted to a QImage and then set on the clipboard, directly on the application's
 * thread or through a queued call from another.
 */
#include "platform/shell/DesktopClipboard.h"

#include "platform/afx/ui/CWinApp.h"
#include "platform/afx/ui/ModalSeam.h"
#include "platform/afx/ui/Resources.h"
#include "platform/afx/ui/gdi/CBitmap.h"
#include "platform/shell/CPrintDialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>
#include <cerrno>

namespace lumora::shell {

namespace {

constexpr double kInchesPerMetre = 39.3700787;

Status putOnDesktopClipboard(const gdi::ClipboardPicture& picture)
{
    // The cast gives null both without an application object and with a console-only one.
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application)
        return Error { ENOTSUP, "there is no desktop clipboard in this program" };
    // Converted before the thread test, so a bad picture is reported to the caller on either path.
    QImage image = clipboardImage(picture);
    if (image.isNull())
        return Error { EINVAL, "the picture is empty or its pixels do not match its size" };
    if (QThread::currentThread() == application->thread()) {
        QGuiApplication::clipboard()->setImage(image);
        return success();
    }
    // The lambda holds its own QImage, since the caller's picture may be gone when it runs.
    // Success here means queued, not yet on the clipboard.
    QMetaObject::invokeMethod(
        application, [image] { QGuiApplication::clipboard()->setImage(image); },
        Qt::QueuedConnection);
    return success();
}

int printSetupDialog(afx::ModalPrompt& prompt)
{
    return showPrinterSetUp(prompt.owner);
}

QImage frameworkBitmap(UINT id)
{
    const afx::ImageResource* bitmap = afx::findBitmap(id);
    return bitmap ? bitmap->load() : QImage();
}

// Installs the desktop pieces when the library loads.
struct DesktopServices {
    // Runs during static initialisation, possibly before an application exists, so it only
    // registers functions.
    DesktopServices()
    {
        installDesktopClipboard();
        afx::setPrintSetupDialog(printSetupDialog);
        ::setBitmapResourceLoader(frameworkBitmap);
    }
} desktopServices;

} // namespace

QImage clipboardImage(const gdi::ClipboardPicture& picture)
{
    // Widening before the multiplication keeps large sizes from overflowing int.
    if (picture.width <= 0 || picture.height <= 0
        || picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height))
        return {};
    bool translucent = false;
    // One pixel with alpha below 0xFF is enough to keep alpha for the whole image.
    for (std::uint32_t pixel : picture.pixels)
        translucent = translucent || (pixel >> 24) != 0xFF;
    QImage image(
        picture.width, picture.height, translucent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    for (int y = 0; y < picture.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::uint32_t* from = picture.pixels.data() + std::size_t(y) * picture.width;
        for (int x = 0; x < picture.width; ++x)
            row[x] = translucent ? from[x] : (from[x] | 0xFF000000u);
    }
    // Qt stores dots per metre: 96 dpi is 3779.5 and rounds to 3780. Zero or less keeps Qt's
    // default.
    if (picture.xDpi > 0)
        image.setDotsPerMeterX(int(picture.xDpi * kInchesPerMetre + 0.5));
    if (picture.yDpi > 0)
        image.setDotsPerMeterY(int(picture.yDpi * kInchesPerMetre + 0.5));
    return image;
}

gdi::PictureClipboardSink installDesktopClipboard()
{
    return gdi::setPictureClipboardSink(putOnDesktopClipboard);
}

} // namespace lumora::shell
