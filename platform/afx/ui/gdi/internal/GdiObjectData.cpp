/*
 * Holds the process-wide map from handles to object data, guarded by one mutex, and builds the
 * stock objects that live in it. The indexed stock objects are made together at the first request
 * for one of them and go through registerObject like others, so their handles are found the same
 * way. The map and the stock objects are allocated once and never freed, which keeps them usable
 * while other statics are being destroyed.
 */
#include "platform/afx/ui/gdi/internal/GdiObjectData.h"

#include <QGuiApplication>
#include <algorithm>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace lumora::afxgdi {

namespace {

struct ObjectTable {
    std::mutex mutex;
    std::unordered_map<const void*, std::shared_ptr<GdiObjectData>> objects;
};

ObjectTable& table()
{
    static auto* objects = new ObjectTable; // outlives every static that may delete objects
    return *objects;
}

// Registers the object last, so that a lookup never meets it half set up.
template <typename T> std::shared_ptr<T> makeStock(const std::function<void(T&)>& setUp)
{
    auto data = std::make_shared<T>();
    setUp(*data);
    data->stock = true;
    registerObject(data);
    return data;
}

std::shared_ptr<BrushData> stockBrush(int style, COLORREF colour)
{
    return makeStock<BrushData>([&](BrushData& brush) {
        brush.style = style;
        brush.colour = colour;
    });
}

std::shared_ptr<PenData> stockPen(int style, COLORREF colour)
{
    return makeStock<PenData>([&](PenData& pen) {
        pen.style = style;
        pen.colour = colour;
    });
}

std::shared_ptr<FontData> stockFont()
{
    return makeStock<FontData>([](FontData& font) {
        // Read once: a later change of the application font does not reach the stock font.
        font.font = QGuiApplication::instance() ? QGuiApplication::font() : QFont();
        font.logFont.lfWeight = FW_NORMAL;
        font.logFont.lfCharSet = DEFAULT_CHARSET;
    });
}

struct StockObjects {
    // Indices 9 to 11 and 13 to 16 have no object and stay null.
    std::shared_ptr<GdiObjectData> byIndex[DEFAULT_GUI_FONT + 1];
    StockObjects()
    {
        byIndex[WHITE_BRUSH] = stockBrush(BS_SOLID, RGB(255, 255, 255));
        byIndex[LTGRAY_BRUSH] = stockBrush(BS_SOLID, RGB(192, 192, 192));
        byIndex[GRAY_BRUSH] = stockBrush(BS_SOLID, RGB(128, 128, 128));
        byIndex[DKGRAY_BRUSH] = stockBrush(BS_SOLID, RGB(64, 64, 64));
        byIndex[BLACK_BRUSH] = stockBrush(BS_SOLID, RGB(0, 0, 0));
        byIndex[NULL_BRUSH] = stockBrush(BS_NULL, RGB(0, 0, 0));
        byIndex[WHITE_PEN] = stockPen(PS_SOLID, RGB(255, 255, 255));
        byIndex[BLACK_PEN] = stockPen(PS_SOLID, RGB(0, 0, 0));
        byIndex[NULL_PEN] = stockPen(PS_NULL, RGB(0, 0, 0));
        auto font = stockFont();
        byIndex[ANSI_VAR_FONT] = font;
        byIndex[DEFAULT_GUI_FONT] = font;
    }
};

StockObjects& stock()
{
    // The constructor registers objects and so takes the table's mutex; calling this with the
    // mutex held would deadlock.
    static auto* objects = new StockObjects;
    return *objects;
}

} // namespace

void registerObject(const std::shared_ptr<GdiObjectData>& data)
{
    std::lock_guard lock(table().mutex);
    table().objects[data.get()] = data;
}

std::shared_ptr<GdiObjectData> findObject(const void* handle)
{
    if (!handle)
        return nullptr;
    std::lock_guard lock(table().mutex);
    auto found = table().objects.find(handle);
    return found == table().objects.end() ? nullptr : found->second;
}

bool deleteObject(const void* handle)
{
    // Must be declared above the lock: locals die in reverse order, so the mutex is free again
    // when the data goes.
    std::shared_ptr<GdiObjectData> ended; // destroyed outside the lock
    std::lock_guard lock(table().mutex);
    auto found = table().objects.find(handle);
    if (found == table().objects.end())
        return false;
    // A stock handle stays in the table and still gives true; a second delete of an ordinary
    // object gives false.
    if (!found->second->stock) {
        ended = std::move(found->second);
        table().objects.erase(found);
    }
    return true;
}

std::shared_ptr<GdiObjectData> stockObject(int index)
{
    if (index < 0 || index > DEFAULT_GUI_FONT)
        return nullptr;
    return stock().byIndex[index];
}

std::shared_ptr<PenData> defaultPen()
{
    return std::static_pointer_cast<PenData>(stockObject(BLACK_PEN));
}

std::shared_ptr<BrushData> defaultBrush()
{
    return std::static_pointer_cast<BrushData>(stockObject(WHITE_BRUSH));
}

std::shared_ptr<FontData> defaultFont()
{
    return std::static_pointer_cast<FontData>(stockObject(DEFAULT_GUI_FONT));
}

std::shared_ptr<BitmapData> defaultBitmap()
{
    static auto* bitmap
        = new std::shared_ptr<BitmapData>(makeStock<BitmapData>([](BitmapData& data) {
              data.image = QImage(1, 1, QImage::Format_RGB32);
              data.image.fill(Qt::black);
          }));
    return *bitmap;
}

// A height of -16 gives 16 pixels, and 20 gives 20 * 4 / 5 = 16 as well; a height of 1 would come
// to 0 and is raised to 1. With 0 the application font keeps its size.
QFont fontFromLogFont(const LOGFONT& logFont)
{
    QFont font = QGuiApplication::instance() ? QGuiApplication::font() : QFont();
    // A name that fills all 32 bytes has no terminating zero, so the length is bounded.
    QString face
        = QString::fromUtf8(logFont.lfFaceName, int(qstrnlen(logFont.lfFaceName, LF_FACESIZE)));
    if (!face.isEmpty())
        font.setFamilies({ face, font.family() });
    // Negative heights name the character height and positive ones the cell height;
    // Qt's pixel size is the character height, so a cell height loses the leading.
    if (logFont.lfHeight < 0)
        font.setPixelSize(-logFont.lfHeight);
    else if (logFont.lfHeight > 0)
        font.setPixelSize(std::max(1, logFont.lfHeight * 4 / 5));
    // A weight of 0 leaves the default font's weight.
    if (logFont.lfWeight > 0)
        font.setWeight(QFont::Weight(std::clamp(int(logFont.lfWeight), 1, 1000)));
    font.setItalic(logFont.lfItalic != 0);
    font.setUnderline(logFont.lfUnderline != 0);
    font.setStrikeOut(logFont.lfStrikeOut != 0);
    return font;
}

} // namespace lumora::afxgdi
