/*
 * Makes the pictures that the drawing tests use and compares the results. fromRows() packs colours
 * into the bytes of a 24-bit picture, solid() feeds it equal rows, and drawDib() passes such a
 * picture to StretchDIBits. gradientImage() and firstDifference() work on QImages instead, as a
 * background to draw on and as a pixel comparison. Tests call ensureApplication() first; repeated
 * calls do nothing.
 */
#include "GdiTestSupport.h"

#include <QApplication>

namespace lumora::afxgdi::testing {

void ensureApplication()
{
    if (QApplication::instance())
        return;
    // Static because QApplication keeps a reference to argc and uses argv for as long as it lives.
    static int argc = 1;
    static char name[] = "gdi-test";
    static char* argv[] = { name, nullptr };
    new QApplication(argc, argv); // for the whole test process
}

Dib Dib::fromRows(const std::vector<std::vector<COLORREF>>& rows)
{
    Dib dib;
    dib.height = int(rows.size());
    dib.width = rows.empty() ? 0 : int(rows.front().size());
    dib.info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    dib.info.bmiHeader.biWidth = dib.width;
    dib.info.bmiHeader.biHeight = dib.height; // bottom-up
    dib.info.bmiHeader.biPlanes = 1;
    dib.info.bmiHeader.biBitCount = 24;
    dib.info.bmiHeader.biCompression = BI_RGB;
    // Rows are padded to a multiple of four bytes: 3 pixels take 9 bytes and get 12, while 200
    // pixels take 600 and stay there.
    const int stride = (dib.width * 3 + 3) & ~3;
    dib.bits.assign(std::size_t(stride) * dib.height, 0);
    for (int y = 0; y < dib.height; ++y) {
        // Bottom-up: with two rows, y = 0 goes to the second stride and y = 1 to the first. The
        // width comes from the first row, so no later row may be shorter.
        BYTE* row = dib.bits.data() + std::size_t(dib.height - 1 - y) * stride;
        for (int x = 0; x < dib.width; ++x) {
            COLORREF colour = rows[std::size_t(y)][std::size_t(x)];
            row[x * 3] = GetBValue(colour);
            row[x * 3 + 1] = GetGValue(colour);
            row[x * 3 + 2] = GetRValue(colour);
        }
    }
    return dib;
}

Dib Dib::solid(int width, int height, COLORREF colour)
{
    return fromRows(std::vector<std::vector<COLORREF>>(
        std::size_t(height), std::vector<COLORREF>(std::size_t(width), colour)));
}

int drawDib(HDC hdc, const Dib& dib, int x, int y, int width, int height)
{
    return StretchDIBits(hdc, x, y, width, height, 0, 0, dib.width, dib.height, dib.bits.data(),
        &dib.info, DIB_RGB_COLORS, SRCCOPY);
}

QImage gradientImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(
                x, y, qRgb((x * 37 + y * 11) & 0xFF, (x * 5 + y * 53) & 0xFF, (x ^ y) * 7 & 0xFF));
    return image;
}

COLORREF colourAt(const QImage& image, int x, int y)
{
    QRgb pixel = image.pixel(x, y);
    return RGB(BYTE(qRed(pixel)), BYTE(qGreen(pixel)), BYTE(qBlue(pixel)));
}

std::string firstDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return {};
}

} // namespace lumora::afxgdi::testing
