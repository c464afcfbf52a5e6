/*
 * Draws on images, widgets, the screen layer and printers through one QPainter per context. Raster
 * operations go through combine, which picks a plain copy, a loop over the pixels, or, for targets
 * whose pixels cannot be read, a computed picture that Qt composes with the target. stretchPixels
 * scales first and then mostly hands on to combine. Drawing on a window outside its paint event
 * gathers in a canvas and reaches the overlay at flush, which goes by what touched has recorded.
 * Selected objects live in a state record that save and restore copy and that preparedPainter
 * applies to the painter.
 */
#include "platform/afx/ui/gdi/internal/PainterDeviceContext.h"

#include "platform/afx/ui/gdi/internal/ClientOverlay.h"
#include "platform/afx/ui/gdi/internal/ScreenOverlay.h"
#include "platform/gdi/DeviceContextTable.h"
#include "platform/gdi/MemoryDeviceContext.h"
#include "platform/gdi/RasterOperation.h"

#include <QFile>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <map>
#include <vector>

namespace lumora::afxgdi {

namespace {

using gdi::applyRasterOperation;

// Pixels are calculated as bare 24-bit colours; the alpha byte is masked off on reading and set to
// 255 on storing, as the 32-bit formats need it for an opaque pixel.
constexpr std::uint32_t kOpaque = 0xFF000000u;
constexpr std::uint32_t kRgbMask = 0x00FFFFFFu;

// The pixel loops read scan lines as 32-bit QRgb values, so other formats must not reach them;
// createForDevice treats such an image as a device that cannot be read.
bool readableFormat(const QImage& image)
{
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
        || image.format() == QImage::Format_ARGB32_Premultiplied;
}

QPen qPen(const PenData& pen)
{
    if (pen.style == PS_NULL)
        return Qt::NoPen;
    QPen result(qtColour(pen.colour), std::max(1, pen.width));
    // A pen of width 1 or less stays one device pixel wide under any transform.
    result.setCosmetic(pen.width <= 1);
    result.setCapStyle(Qt::FlatCap); // lines end before their last point
    result.setJoinStyle(Qt::MiterJoin);
    // Dashed styles apply to thin pens only; wider ones draw solid.
    if (pen.width <= 1) {
        switch (pen.style) {
        case PS_DASH:
            result.setStyle(Qt::DashLine);
            break;
        case PS_DOT:
            result.setStyle(Qt::DotLine);
            break;
        case PS_DASHDOT:
            result.setStyle(Qt::DashDotLine);
            break;
        case PS_DASHDOTDOT:
            result.setStyle(Qt::DashDotDotLine);
            break;
        default:
            break;
        }
    }
    return result;
}

Qt::BrushStyle hatchStyle(int hatch)
{
    switch (hatch) {
    case HS_VERTICAL:
        return Qt::VerPattern;
    case HS_FDIAGONAL:
        return Qt::FDiagPattern;
    case HS_BDIAGONAL:
        return Qt::BDiagPattern;
    case HS_CROSS:
        return Qt::CrossPattern;
    case HS_DIAGCROSS:
        return Qt::DiagCrossPattern;
    default:
        return Qt::HorPattern;
    }
}

bool hatchSet(int hatch, int x, int y)
{
    // The second step keeps the remainder positive left of the origin: x = -1 gives -1, then 7, so
    // the pattern runs on without a break.
    const int column = ((x % 8) + 8) % 8;
    const int row = ((y % 8) + 8) % 8;
    switch (hatch) {
    case HS_HORIZONTAL:
        return row == 0;
    case HS_VERTICAL:
        return column == 0;
    case HS_FDIAGONAL:
        return column == row;
    case HS_BDIAGONAL:
        return column == 7 - row;
    case HS_CROSS:
        return row == 0 || column == 0;
    default:
        return column == row || column == 7 - row;
    }
}

// The sixteen functions of (x, d) as Qt composition modes, by truth table: bit
// (x << 1 | d) of the index is the result.
constexpr QPainter::CompositionMode kBinaryModes[16] = {
    QPainter::RasterOp_ClearDestination, // 0000
    QPainter::RasterOp_NotSourceAndNotDestination, // 0001
    QPainter::RasterOp_NotSourceAndDestination, // 0010
    QPainter::RasterOp_NotSource, // 0011
    QPainter::RasterOp_SourceAndNotDestination, // 0100
    QPainter::RasterOp_NotDestination, // 0101
    QPainter::RasterOp_SourceXorDestination, // 0110
    QPainter::RasterOp_NotSourceOrNotDestination, // 0111
    QPainter::RasterOp_SourceAndDestination, // 1000
    QPainter::RasterOp_NotSourceXorDestination, // 1001
    QPainter::CompositionMode_Destination, // 1010
    QPainter::RasterOp_NotSourceOrDestination, // 1011
    QPainter::CompositionMode_Source, // 1100
    QPainter::RasterOp_SourceOrNotDestination, // 1101
    QPainter::RasterOp_SourceOrDestination, // 1110
    QPainter::RasterOp_SetDestination, // 1111
};

// A ternary operation in two steps: sourceRop works out an opaque picture without looking at the
// target, and mode lets Qt combine that picture with it.
struct Decomposition {
    DWORD sourceRop; // h(pattern, source), destination ignored
    QPainter::CompositionMode mode; // g(h, destination)
};

// Finds h and g with rop(p, s, d) = g(h(p, s), d) for every input, so that a target
// whose pixels cannot be read still gets the operation from Qt's raster engine.
std::optional<Decomposition> decompose(DWORD rop)
{
    // Bit (p << 2 | s << 1 | d) of this byte is the result. SRCAND has 0x88, bits 3 and 7; the
    // search stops at h = 5 (not s) and g = 2 (not x and d), so sourceRop is 0x330000.
    const unsigned table = (rop >> 16) & 0xFF;
    for (unsigned h = 0; h < 16; ++h) {
        for (unsigned g = 0; g < 16; ++g) {
            bool matches = true;
            for (unsigned input = 0; input < 8 && matches; ++input) {
                unsigned p = input >> 2, s = (input >> 1) & 1, dst = input & 1;
                unsigned x = (h >> ((p << 1) | s)) & 1;
                unsigned expected = (table >> input) & 1;
                matches = ((g >> ((x << 1) | dst)) & 1) == expected;
            }
            if (!matches)
                continue;
            // h has two inputs and the operation's table three, so each answer is written twice,
            // for destination 0 and 1.
            unsigned hTable = 0;
            for (unsigned input = 0; input < 8; ++input) {
                unsigned p = input >> 2, s = (input >> 1) & 1;
                hTable |= ((h >> ((p << 1) | s)) & 1) << input;
            }
            return Decomposition { DWORD(hTable) << 16, kBinaryModes[g] };
        }
    }
    // h can only choose between two functions of the destination. Table 0xB8 needs three (0, d and
    // 1), so no pair fits it.
    return std::nullopt;
}

std::uint32_t tilePixel(const QImage& tile, int x, int y)
{
    if (tile.width() == 1 && tile.height() == 1)
        return tile.pixel(0, 0) & kRgbMask;
    // The tile is anchored at (0, 0) and wraps for negative coordinates too, so neighbouring areas
    // filled separately join without a seam.
    int column = ((x % tile.width()) + tile.width()) % tile.width();
    int row = ((y % tile.height()) + tile.height()) % tile.height();
    return reinterpret_cast<const QRgb*>(tile.constScanLine(row))[column] & kRgbMask;
}

std::uint32_t sourcePixel(const QImage* source, QPoint origin, int x, int y)
{
    if (!source)
        return 0;
    int column = x - origin.x();
    int row = y - origin.y();
    // Outside the source counts as black, as does having no source at all.
    if (column < 0 || row < 0 || column >= source->width() || row >= source->height())
        return 0;
    return reinterpret_cast<const QRgb*>(source->constScanLine(row))[column] & kRgbMask;
}

QRect intersect64(const gdi::DestinationRect& rect, const QRect& bounds)
{
    // Compared in 64 bits and narrowed only after the cut to bounds, so a destination far larger
    // than the target still gives a rectangle that fits an int.
    std::int64_t left = std::max<std::int64_t>(rect.left, bounds.left());
    std::int64_t top = std::max<std::int64_t>(rect.top, bounds.top());
    std::int64_t right = std::min<std::int64_t>(rect.left + rect.width, bounds.right() + 1);
    std::int64_t bottom = std::min<std::int64_t>(rect.top + rect.height, bounds.bottom() + 1);
    if (right <= left || bottom <= top)
        return {};
    return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

// Copies the block pixel by pixel to set the alpha byte; the image then no longer depends on the
// caller's memory.
QImage wrapBlock(const gdi::PixelBlock& block)
{
    QImage image(block.width, block.height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    for (int y = 0; y < block.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < block.width; ++x)
            row[x] = block.at(x, y) | kOpaque;
    }
    return image;
}

// The visible part of a destination, each pixel taken from the source pixel under its
// centre, the scale being that of the whole destination (the rule of the seam's memory
// contexts, so that both give the same pixels).
QImage scaleNearest(
    const gdi::PixelBlock& source, const gdi::DestinationRect& destination, const QRect& visible)
{
    QImage scaled(visible.size(), QImage::Format_RGB32);
    if (scaled.isNull())
        return scaled;
    std::vector<int> columns(std::size_t(visible.width()));
    for (int x = 0; x < visible.width(); ++x) {
        // Counted from the left of the whole destination, not of the visible part, so a clipped
        // drawing takes the same source pixels as a full one.
        std::int64_t offset = visible.left() + x - destination.left;
        // This is (offset + 1/2) * source / destination in whole numbers. Two source pixels over
        // four give 2/8, 6/8, 10/8 and 14/8, so columns 0, 0, 1, 1.
        columns[std::size_t(x)] = int((2 * offset + 1) * source.width / (2 * destination.width));
    }
    for (int y = 0; y < visible.height(); ++y) {
        std::int64_t offset = visible.top() + y - destination.top;
        auto row = std::ptrdiff_t((2 * offset + 1) * source.height / (2 * destination.height));
        const std::uint32_t* from = source.pixels + row * source.stride;
        auto* to = reinterpret_cast<QRgb*>(scaled.scanLine(y));
        for (int x = 0; x < visible.width(); ++x)
            to[x] = from[columns[std::size_t(x)]] | kOpaque;
    }
    return scaled;
}

// The visible part of a destination with each pixel the average of the source area it
// covers, as the seam's memory contexts work it out.
QImage scaleAveraging(const gdi::PixelBlock& source, const gdi::DestinationRect& destination,
    const QRect& visible, const gdi::DrawState& state)
{
    auto grid = gdi::MemoryDeviceContext::create(visible.width(), visible.height(), 0);
    if (!grid)
        return {};
    // The grid holds just the visible part, so the destination is moved to put the visible corner
    // at (0, 0); its size stays whole and so does the scale.
    gdi::DestinationRect shifted = destination;
    shifted.left -= visible.left();
    shifted.top -= visible.top();
    grid->stretchPixels(source, shifted, SRCCOPY, state);
    QImage scaled(visible.size(), QImage::Format_RGB32);
    if (scaled.isNull())
        return scaled;
    for (int y = 0; y < visible.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(scaled.scanLine(y));
        for (int x = 0; x < visible.width(); ++x)
            row[x] = grid->rgb(x, y) | kOpaque;
    }
    return scaled;
}

int nextJobId()
{
    static int jobs = 0;
    // Counting starts at 1, which keeps ids apart from 0 and SP_ERROR.
    return ++jobs;
}

} // namespace

struct PainterDeviceContext::Private {
    Kind kind;
    HDC handle = 0;
    CDC* owner = nullptr;
    DeviceState state;
    // Level n of save is entry n - 1.
    std::vector<DeviceState> saved;
    QPainter painter;

    // Memory: the 1 × 1 bitmap a context starts with.
    std::shared_ptr<BitmapData> ownBitmap;
    // Readable targets (Memory, Image): the pixels drawn into.
    QImage* image = nullptr;
    QPaintDevice* device = nullptr;

    // Both pointers become null by themselves when the widget is deleted, so a context that
    // outlives its window stops drawing.
    QPointer<QWidget> widget;
    QPointer<ClientOverlay> overlay;
    // What was drawn since the last flush; a transparent pixel has not been drawn.
    QImage canvas;
    QRegion dirty;
    // The window's look, fetched at the first read of a pixel that the canvas does not hold and
    // kept until a flush merges the canvas. Mutable because reading a pixel is const.
    mutable QImage rendered;

    QRect screenDirty;

    std::shared_ptr<QPrinter> printer;
    enum class Print { Idle, InDocument, InPage } print = Print::Idle;
    bool firstPage = true;
    // Kept for abortDoc, which removes the file.
    QString outputFile;

    // With no bitmap selected the context falls back to its own.
    BitmapData& memoryBitmap() { return state.bitmap ? *state.bitmap : *ownBitmap; }
    void beginMemory();
    std::uint32_t destination(int x, int y) const;
    void store(int x, int y, std::uint32_t value);
    bool painterCombine(
        const QRegion& region, const QImage* source, QPoint origin, DWORD rop, const QImage& tile);
    void combineInImage(
        const QRegion& region, const QImage* source, QPoint origin, DWORD rop, const QImage& tile);
};

// The pixel loop of images, row by row.
void PainterDeviceContext::Private::combineInImage(
    const QRegion& region, const QImage* source, QPoint origin, DWORD rop, const QImage& tile)
{
    const bool solid = tile.width() == 1 && tile.height() == 1;
    const std::uint32_t pattern = solid ? tile.pixel(0, 0) & kRgbMask : 0;
    for (const QRect& rect : region) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image->scanLine(y));
            const int sourceRow = y - origin.y();
            // A row outside the source has no pointer and reads as black. The target needs no such
            // test, as combine has cut the region to the image.
            const QRgb* from = source && sourceRow >= 0 && sourceRow < source->height()
                ? reinterpret_cast<const QRgb*>(source->constScanLine(sourceRow))
                : nullptr;
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const int sourceColumn = x - origin.x();
                std::uint32_t drawn = from && sourceColumn >= 0 && sourceColumn < source->width()
                    ? from[sourceColumn] & kRgbMask
                    : 0;
                std::uint32_t brush = solid ? pattern : tilePixel(tile, x, y);
                row[x] = applyRasterOperation(rop, brush, drawn, row[x] & kRgbMask) | kOpaque;
            }
        }
    }
}

void PainterDeviceContext::Private::beginMemory()
{
    // A painter has to leave one image before it can open on another.
    if (painter.isActive())
        painter.end();
    BitmapData& bitmap = memoryBitmap();
    // Left unowned here: Private does not know its context, so selectBitmap and restore set the
    // mark afterwards.
    bitmap.selectedInto = nullptr;
    image = &bitmap.image;
    device = image;
    painter.begin(image);
}

std::uint32_t PainterDeviceContext::Private::destination(int x, int y) const
{
    switch (kind) {
    case Kind::Memory:
    case Kind::Image:
        return reinterpret_cast<const QRgb*>(image->constScanLine(y))[x] & kRgbMask;
    case Kind::Client: {
        QRgb drawn = reinterpret_cast<const QRgb*>(canvas.constScanLine(y))[x];
        // Pixels this context drew come from the canvas; others come from the window as it shows.
        if (qAlpha(drawn) == 255)
            return drawn & kRgbMask;
        // Rendering the window is costly, so it waits until a pixel needs it and then serves the
        // later ones.
        if (rendered.isNull() && overlay)
            rendered = overlay->renderTarget();
        if (x >= rendered.width() || y >= rendered.height())
            return 0;
        return reinterpret_cast<const QRgb*>(rendered.constScanLine(y))[x] & kRgbMask;
    }
    case Kind::Screen: {
        const QImage& layer = ScreenOverlay::instance().image();
        QPoint at = QPoint(x, y) - ScreenOverlay::instance().origin();
        return reinterpret_cast<const QRgb*>(layer.constScanLine(at.y()))[at.x()] & kRgbMask;
    }
    default:
        // A target that cannot be read counts as white paper.
        return kRgbMask;
    }
}

// Reached for client and screen contexts, as combine handles images in a loop of their own.
// Coordinates are not tested; the caller must have clipped them.
void PainterDeviceContext::Private::store(int x, int y, std::uint32_t value)
{
    switch (kind) {
    case Kind::Memory:
    case Kind::Image:
        reinterpret_cast<QRgb*>(image->scanLine(y))[x] = value | kOpaque;
        break;
    case Kind::Client:
        reinterpret_cast<QRgb*>(canvas.scanLine(y))[x] = value | kOpaque;
        break;
    case Kind::Screen: {
        QImage& layer = ScreenOverlay::instance().image();
        QPoint at = QPoint(x, y) - ScreenOverlay::instance().origin();
        // Black is the desktop showing through.
        reinterpret_cast<QRgb*>(layer.scanLine(at.y()))[at.x()] = value ? value | kOpaque : 0;
        break;
    }
    default:
        break;
    }
}

bool PainterDeviceContext::Private::painterCombine(
    const QRegion& region, const QImage* source, QPoint origin, DWORD rop, const QImage& tile)
{
    // The RasterOp modes are left to the raster engine. With another engine, or for an operation
    // that cannot be split, the destination is taken as white.
    const bool raster
        = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster;
    DWORD imageRop = rop;
    QPainter::CompositionMode mode = QPainter::CompositionMode_Source;
    std::uint32_t paper = 0;
    if (gdi::ropUsesDestination(rop)) {
        auto split = raster ? decompose(rop) : std::nullopt;
        if (split) {
            imageRop = split->sourceRop;
            mode = split->mode;
        } else {
            // SRCAND then gives the source itself, as s and white is s.
            paper = kRgbMask;
        }
    }
    const QRect box = region.boundingRect();
    if (((imageRop >> 16) & 0xFF) == 0xCC && source) {
        // The source goes down as it is; Qt combines it with what is there.
        painter.save();
        painter.setClipRegion(region);
        painter.setCompositionMode(mode);
        painter.drawImage(origin, *source);
        painter.restore();
        return true;
    }
    QImage drawn(box.size(), QImage::Format_RGB32);
    if (drawn.isNull())
        return false;
    for (int y = 0; y < box.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(drawn.scanLine(y));
        for (int x = 0; x < box.width(); ++x) {
            // Device coordinates, so the brush pattern lines up with areas drawn by other calls.
            int px = box.x() + x, py = box.y() + y;
            row[x] = applyRasterOperation(imageRop, tilePixel(tile, px, py),
                         sourcePixel(source, origin, px, py), paper)
                | kOpaque;
        }
    }
    painter.save();
    painter.setClipRegion(region);
    painter.setCompositionMode(mode);
    painter.drawImage(box.topLeft(), drawn);
    painter.restore();
    return true;
}

PainterDeviceContext::PainterDeviceContext(Kind kind)
    : d(std::make_unique<Private>())
{
    d->kind = kind;
    // preparedPainter follows these three pointers without a test, so a context must never be
    // without them.
    d->state.pen = defaultPen();
    d->state.brush = defaultBrush();
    d->state.font = defaultFont();
}

// Order matters: pending drawing is shown first, then an open document is ended rather than
// aborted, which lets its pages print.
PainterDeviceContext::~PainterDeviceContext()
{
    flush();
    if (d->kind == Kind::Printer && d->print != Private::Print::Idle)
        endDoc();
    // The canvas is declared after the painter and so destroyed before it; a painter still open on
    // it would be left without a target.
    if (d->painter.isActive())
        d->painter.end();
    if (d->kind == Kind::Memory)
        d->memoryBitmap().selectedInto = nullptr;
}

// A new context can draw on one black pixel until selectBitmap gives it more.
std::shared_ptr<PainterDeviceContext> PainterDeviceContext::createMemory()
{
    std::shared_ptr<PainterDeviceContext> context(new PainterDeviceContext(Kind::Memory));
    context->d->ownBitmap = std::make_shared<BitmapData>();
    context->d->ownBitmap->image = QImage(1, 1, QImage::Format_RGB32);
    context->d->ownBitmap->image.fill(Qt::black);
    context->d->beginMemory();
    return context;
}

std::shared_ptr<PainterDeviceContext> PainterDeviceContext::createForDevice(QPaintDevice* device)
{
    if (!device)
        return nullptr;
    auto* image = device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    bool readable = image && readableFormat(*image);
    std::shared_ptr<PainterDeviceContext> context(
        new PainterDeviceContext(readable ? Kind::Image : Kind::Device));
    context->d->device = device;
    context->d->image = readable ? image : nullptr;
    // Fails, for example, while another painter is open on the device.
    if (!context->d->painter.begin(device))
        return nullptr;
    return context;
}

std::shared_ptr<PainterDeviceContext> PainterDeviceContext::createForWidgetPaint(QWidget* widget)
{
    // A painter can open on the widget only during its paint event; at other times the null tells
    // CPaintDC to use createForClient.
    if (!widget || !widget->testAttribute(Qt::WA_WState_InPaintEvent))
        return nullptr;
    std::shared_ptr<PainterDeviceContext> context(new PainterDeviceContext(Kind::WidgetPaint));
    context->d->widget = widget;
    context->d->device = widget;
    if (!context->d->painter.begin(widget))
        return nullptr;
    return context;
}

std::shared_ptr<PainterDeviceContext> PainterDeviceContext::createForClient(QWidget* widget)
{
    if (!widget)
        return nullptr;
    std::shared_ptr<PainterDeviceContext> context(new PainterDeviceContext(Kind::Client));
    context->d->widget = widget;
    context->d->overlay = ClientOverlay::forWidget(widget);
    // Sized once, here: a context kept across a resize goes on drawing within the old size.
    context->d->canvas
        = QImage(widget->size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    if (context->d->canvas.isNull())
        return nullptr;
    context->d->canvas.fill(Qt::transparent);
    context->d->device = &context->d->canvas;
    context->d->painter.begin(&context->d->canvas);
    return context;
}

std::shared_ptr<PainterDeviceContext> PainterDeviceContext::createForScreen()
{
    std::shared_ptr<PainterDeviceContext> context(new PainterDeviceContext(Kind::Screen));
    ScreenOverlay& screen = ScreenOverlay::instance();
    context->d->device = &screen.image();
    if (!context->d->painter.begin(&screen.image()))
        return nullptr;
    return context;
}

std::shared_ptr<PainterDeviceContext> PainterDeviceContext::createForPrinter(
    std::shared_ptr<QPrinter> printer)
{
    if (!printer)
        return nullptr;
    std::shared_ptr<PainterDeviceContext> context(new PainterDeviceContext(Kind::Printer));
    // Taken before the pointer is moved away. The painter opens in startDoc, so nothing can be
    // drawn until a page is started.
    context->d->device = printer.get();
    context->d->printer = std::move(printer);
    return context;
}

PainterDeviceContext::Kind PainterDeviceContext::kind() const
{
    return d->kind;
}

QWidget* PainterDeviceContext::widget() const
{
    return d->widget;
}

QPrinter* PainterDeviceContext::printer() const
{
    return d->printer.get();
}

HDC PainterDeviceContext::handle() const
{
    return d->handle;
}

void PainterDeviceContext::setHandle(HDC hdc)
{
    d->handle = hdc;
}

CDC* PainterDeviceContext::owner() const
{
    return d->owner;
}

void PainterDeviceContext::setOwner(CDC* cdc)
{
    d->owner = cdc;
}

DeviceState& PainterDeviceContext::state()
{
    return d->state;
}

const DeviceState& PainterDeviceContext::state() const
{
    return d->state;
}

int PainterDeviceContext::save()
{
    d->saved.push_back(d->state);
    // The number doubles as the level for restore, counted from 1.
    return int(d->saved.size());
}

bool PainterDeviceContext::restore(int level)
{
    int count = int(d->saved.size());
    // Negative levels count back from the newest: with three saved, -1 means level 3 and -2 level
    // 2. Level 0 fails.
    int target = level < 0 ? count + level + 1 : level;
    if (target < 1 || target > count)
        return false;
    DeviceState restored = d->saved[std::size_t(target - 1)];
    // The restored level goes too, together with those above it.
    d->saved.resize(std::size_t(target - 1));
    bool bitmapChanged = d->kind == Kind::Memory && restored.bitmap != d->state.bitmap;
    // Comes before the state changes, as memoryBitmap() looks the bitmap up in the state.
    if (bitmapChanged)
        d->memoryBitmap().selectedInto = nullptr;
    d->state = std::move(restored);
    if (bitmapChanged) {
        d->beginMemory();
        d->memoryBitmap().selectedInto = this;
    }
    return true;
}

bool PainterDeviceContext::selectBitmap(std::shared_ptr<BitmapData> bitmap)
{
    if (d->kind != Kind::Memory)
        return false;
    // Two contexts painting into one image would get in each other's way; selecting it again into
    // the same context is allowed.
    if (bitmap && bitmap->selectedInto && bitmap->selectedInto != this)
        return false;
    d->memoryBitmap().selectedInto = nullptr;
    d->state.bitmap = std::move(bitmap);
    d->beginMemory();
    if (d->state.bitmap)
        d->state.bitmap->selectedInto = this;
    return true;
}

bool PainterDeviceContext::canDraw() const
{
    switch (d->kind) {
    case Kind::Printer:
        // Between pages there is nothing to draw on, though the painter is open.
        return d->print == Private::Print::InPage;
    case Kind::WidgetPaint:
    case Kind::Client:
        return d->widget && d->painter.isActive();
    default:
        return d->painter.isActive();
    }
}

QRect PainterDeviceContext::bounds() const
{
    switch (d->kind) {
    case Kind::Memory:
    case Kind::Image:
        return d->image->rect();
    case Kind::Client:
        return d->canvas.rect();
    case Kind::WidgetPaint:
        return d->widget ? d->widget->rect() : QRect();
    case Kind::Screen:
        return QRect(ScreenOverlay::instance().origin(), ScreenOverlay::instance().image().size());
    case Kind::Printer:
        return QRect(QPoint(0, 0), d->printer->pageRect(QPrinter::DevicePixel).size().toSize());
    case Kind::Device:
        return QRect(0, 0, d->device->width(), d->device->height());
    }
    return {};
}

QRegion PainterDeviceContext::drawableRegion() const
{
    QRegion region(bounds());
    // No clip means the full bounds, while an empty clip leaves nothing to draw on.
    if (d->state.clip)
        region &= *d->state.clip;
    return region;
}

// Sets the painter up from the state at each call, so callers may change pen, clip or transform
// without putting them back.
QPainter* PainterDeviceContext::preparedPainter()
{
    if (!canDraw())
        return nullptr;
    QPainter& painter = d->painter;
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(qPen(*d->state.pen));
    painter.setBrush(qtBrush(*d->state.brush));
    painter.setBackground(qtColour(d->state.backgroundColour));
    painter.setBackgroundMode(
        d->state.backgroundMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
    painter.setFont(d->state.font->font);
    painter.resetTransform();
    // Screen coordinates become layer pixels: with an origin of (-1920, 0), x = -1920 lands on 0.
    // It comes before the clip, which Qt takes in the coordinates then in force.
    if (d->kind == Kind::Screen)
        painter.translate(-ScreenOverlay::instance().origin());
    painter.setBrushOrigin(0, 0);
    if (d->state.clip)
        painter.setClipRegion(*d->state.clip);
    else
        painter.setClipping(false);
    return &painter;
}

// Drawing that is not reported here stays in the canvas unseen, since flush merges the dirty
// region alone. The other kinds draw straight on their target and need no record.
void PainterDeviceContext::touched(const QRect& area)
{
    QRect visible = area.intersected(bounds());
    if (visible.isEmpty())
        return;
    if (d->kind == Kind::Client)
        d->dirty += visible;
    else if (d->kind == Kind::Screen)
        d->screenDirty |= visible;
}

bool PainterDeviceContext::readsBack() const
{
    switch (d->kind) {
    case Kind::Memory:
    case Kind::Image:
    case Kind::Client:
    case Kind::Screen:
        return true;
    default:
        return false;
    }
}

QImage PainterDeviceContext::brushTile() const
{
    return tileOf(*d->state.brush);
}

QImage PainterDeviceContext::tileOf(const BrushData& brush) const
{
    switch (brush.style) {
    case BS_NULL:
        return solidTile(RGB(0, 0, 0));
    case BS_PATTERN:
        return brush.pattern;
    // Eight by eight is the period of hatchSet. The gaps take the context's current background
    // colour, so the tile has to be made anew when that changes.
    case BS_HATCHED: {
        QImage tile(8, 8, QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                tile.setPixel(x, y,
                    pixelOf(hatchSet(brush.hatch, x, y) ? brush.colour : d->state.backgroundColour)
                        | kOpaque);
        return tile;
    }
    default:
        return solidTile(brush.colour);
    }
}

// Returns false when drawing is impossible, but true when clipping leaves nothing. The ways are
// tried in turn: plain copy, Qt composition for unreadable targets, the image loop, and pixel by
// pixel for window and screen.
bool PainterDeviceContext::combine(const QRegion& where, const QImage* source, QPoint sourceOrigin,
    DWORD rop, const QImage& patternTile)
{
    if (!canDraw())
        return false;
    QRegion region = where & drawableRegion();
    if (region.isEmpty())
        return true;
    if (!gdi::ropUsesSource(rop))
        source = nullptr;
    // The screen is left out because store has to turn black into transparent there.
    if (rop == SRCCOPY && source && d->kind != Kind::Screen) {
        // A plain copy needs no pixel arithmetic: the painter puts the source down as it is.
        QPainter* painter = preparedPainter();
        painter->save();
        painter->setClipRegion(region);
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->drawImage(sourceOrigin, *source);
        painter->restore();
        touched(region.boundingRect());
        return true;
    }
    if (!readsBack()) {
        // painterCombine uses the painter as it finds it, so the transform and the settings are
        // brought up to date first.
        preparedPainter();
        return d->painterCombine(region, source, sourceOrigin, rop, patternTile);
    }
    if (d->kind == Kind::Memory || d->kind == Kind::Image) {
        d->combineInImage(region, source, sourceOrigin, rop, patternTile);
        return true;
    }
    // The read is skipped when it is not needed, as a single one may render the whole window.
    const bool readsDestination = gdi::ropUsesDestination(rop);
    for (const QRect& rect : region) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                std::uint32_t dst = readsDestination ? d->destination(x, y) : 0;
                d->store(x, y,
                    applyRasterOperation(rop, tilePixel(patternTile, x, y),
                        sourcePixel(source, sourceOrigin, x, y), dst));
            }
        }
    }
    touched(region.boundingRect());
    return true;
}

QImage PainterDeviceContext::snapshot(const QRect& area) const
{
    QImage result(area.size(), QImage::Format_RGB32);
    if (result.isNull())
        return result;
    // This colour stays wherever no pixel can be read: outside the bounds, and everywhere on a
    // printer or other unreadable target.
    result.fill(d->kind == Kind::Printer ? Qt::white : Qt::black);
    if (!readsBack() || !canDraw())
        return result;
    QRect visible = area.intersected(bounds());
    for (int y = visible.top(); y <= visible.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(result.scanLine(y - area.top()));
        for (int x = visible.left(); x <= visible.right(); ++x)
            row[x - area.left()] = d->destination(x, y) | kOpaque;
    }
    return result;
}

void PainterDeviceContext::flush()
{
    if (d->kind == Kind::Client && d->overlay && !d->dirty.isEmpty()) {
        d->overlay->merge(d->canvas, d->dirty);
        // Cleared so that a later flush over the same area does not bring back pixels the window
        // has dropped meanwhile.
        d->canvas.fill(Qt::transparent);
        d->rendered = QImage();
    } else if (d->kind == Kind::Screen && !d->screenDirty.isEmpty()) {
        ScreenOverlay::instance().changed(d->screenDirty);
    }
    d->dirty = QRegion();
    d->screenDirty = QRect();
}

int PainterDeviceContext::startDoc(const DOCINFO& info)
{
    if (d->kind != Kind::Printer || d->print != Private::Print::Idle)
        return SP_ERROR;
    if (info.lpszDocName)
        d->printer->setDocName(QString::fromUtf8(info.lpszDocName));
    // The file has to be set before the painter opens, as the printer is active from then on.
    if (info.lpszOutput)
        d->printer->setOutputFileName(QString::fromUtf8(info.lpszOutput));
    // Read back instead of taken from info, so a file chosen on the printer beforehand is known
    // too.
    d->outputFile = d->printer->outputFileName();
    if (!d->painter.begin(d->printer.get()))
        return SP_ERROR;
    d->print = Private::Print::InDocument;
    d->firstPage = true;
    return nextJobId();
}

int PainterDeviceContext::startPage()
{
    if (d->print != Private::Print::InDocument)
        return SP_ERROR;
    // Opening the painter already began the first page; calling newPage for it would leave a blank
    // sheet.
    if (!d->firstPage && !d->printer->newPage())
        return SP_ERROR;
    d->firstPage = false;
    d->print = Private::Print::InPage;
    return 1;
}

// Only closes the page for drawing; the sheet is finished by the next startPage or by endDoc, so
// no empty page follows the last.
int PainterDeviceContext::endPage()
{
    if (d->print != Private::Print::InPage)
        return SP_ERROR;
    d->print = Private::Print::InDocument;
    return 1;
}

int PainterDeviceContext::endDoc()
{
    if (d->kind != Kind::Printer || d->print == Private::Print::Idle)
        return SP_ERROR;
    d->print = Private::Print::Idle;
    return d->painter.end() ? 1 : SP_ERROR;
}

int PainterDeviceContext::abortDoc()
{
    if (d->kind != Kind::Printer || d->print == Private::Print::Idle)
        return SP_ERROR;
    d->print = Private::Print::Idle;
    d->printer->abort();
    // The painter ends before the file is removed, so that nothing writes to it afterwards.
    d->painter.end();
    // A file printer cannot take a job back: the half-written file goes instead.
    if (!d->outputFile.isEmpty())
        QFile::remove(d->outputFile);
    return 1;
}

bool PainterDeviceContext::printing() const
{
    return d->kind == Kind::Printer && d->print != Private::Print::Idle;
}

int PainterDeviceContext::deviceCaps(int index) const
{
    const QPaintDevice* device = d->kind == Kind::Memory ? d->image : d->device;
    if (d->kind == Kind::WidgetPaint || d->kind == Kind::Client)
        device = d->widget.data();
    int dpiX = device ? device->logicalDpiX() : 96;
    int dpiY = device ? device->logicalDpiY() : 96;
    // Memory contexts report the resolution of the primary screen, not that of their image, so
    // sizes worked out in one match the display.
    if (d->kind == Kind::Memory || d->kind == Kind::Screen) {
        QScreen* screen = QGuiApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
        dpiX = screen ? int(screen->logicalDotsPerInchX()) : 96;
        dpiY = screen ? int(screen->logicalDotsPerInchY()) : 96;
    }
    QRect area = bounds();
    QRect paper, page;
    // Without a printer both rectangles stay empty and the paper values come out as 0.
    if (d->printer) {
        paper = d->printer->paperRect(QPrinter::DevicePixel).toRect();
        page = d->printer->pageRect(QPrinter::DevicePixel).toRect();
    }
    switch (index) {
    case HORZRES:
        return area.width();
    case VERTRES:
        return area.height();
    case LOGPIXELSX:
        return dpiX;
    case LOGPIXELSY:
        return dpiY;
    case HORZSIZE:
        // Millimetres are pixels * 25.4 / dpi in whole numbers: 1920 pixels at 96 dpi give 1920 *
        // 254 / 960 = 508.
        return dpiX > 0 ? int(area.width() * 254 / (dpiX * 10)) : 0;
    case VERTSIZE:
        return dpiY > 0 ? int(area.height() * 254 / (dpiY * 10)) : 0;
    case BITSPIXEL:
        return d->kind == Kind::Printer ? 24 : 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_STRETCHBLT | RC_STRETCHDIB | RC_DI_BITMAP;
    case PHYSICALWIDTH:
        return paper.width();
    case PHYSICALHEIGHT:
        return paper.height();
    case PHYSICALOFFSETX:
        return page.left() - paper.left();
    case PHYSICALOFFSETY:
        return page.top() - paper.top();
    default:
        return 0;
    }
}

bool PainterDeviceContext::stretchPixels(const gdi::PixelBlock& source,
    const gdi::DestinationRect& destination, DWORD rop, const gdi::DrawState& state)
{
    // Mirrored drawing, with a negative size, is refused here, and the scaling below can divide by
    // the destination size.
    if (!canDraw() || source.width <= 0 || source.height <= 0 || destination.width <= 0
        || destination.height <= 0)
        return false;
    if (d->kind == Kind::Printer && rop == SRCCOPY) {
        // Printers get the picture itself, scaled by the print engine at its resolution,
        // rather than millions of device pixels.
        QImage picture = wrapBlock(source);
        QPainter* painter = preparedPainter();
        if (picture.isNull() || !painter)
            return false;
        // preparedPainter does not touch this hint, so it is set both ways.
        painter->setRenderHint(QPainter::SmoothPixmapTransform, state.stretchMode == HALFTONE);
        painter->drawImage(QRectF(double(destination.left), double(destination.top),
                               double(destination.width), double(destination.height)),
            picture);
        return true;
    }
    // Scaling is done for the visible part alone, which bounds the work for a huge destination.
    QRect visible = intersect64(destination, drawableRegion().boundingRect());
    if (visible.isEmpty())
        return true;
    if (gdi::ropUsesSource(rop) && destination.width == source.width
        && destination.height == source.height) {
        // One to one: the block is the source as it stands.
        QImage view(reinterpret_cast<const uchar*>(source.pixels), source.width, source.height,
            qsizetype(source.stride) * 4, QImage::Format_RGB32);
        return combine(QRegion(visible), &view, QPoint(int(destination.left), int(destination.top)),
            rop, brushTile());
    }
    // Stays null for an operation without a source, such as PATCOPY, and combine then gets no
    // picture.
    QImage scaled;
    if (gdi::ropUsesSource(rop)) {
        scaled = state.stretchMode == HALFTONE ? scaleAveraging(source, destination, visible, state)
                                               : scaleNearest(source, destination, visible);
        if (scaled.isNull())
            return false;
    }
    return combine(
        QRegion(visible), scaled.isNull() ? nullptr : &scaled, visible.topLeft(), rop, brushTile());
}

COLORREF PainterDeviceContext::pixel(int x, int y) const
{
    // Looks at the bounds alone; a pixel outside the clip is still read.
    if (!readsBack() || !canDraw() || !bounds().contains(x, y))
        return CLR_INVALID;
    return colourOf(d->destination(x, y));
}

std::shared_ptr<PainterDeviceContext> findPainterContext(HDC hdc)
{
    // A handle to a context of another class gives null, as an unknown one does.
    return std::dynamic_pointer_cast<PainterDeviceContext>(gdi::findDeviceContext(hdc));
}

QImage solidTile(COLORREF colour)
{
    QImage tile(1, 1, QImage::Format_RGB32);
    tile.setPixel(0, 0, pixelOf(colour) | kOpaque);
    return tile;
}

QImage checkerTile()
{
    QImage tile(2, 2, QImage::Format_RGB32);
    tile.setPixel(0, 0, 0xFFFFFFFFu);
    tile.setPixel(1, 1, 0xFFFFFFFFu);
    tile.setPixel(1, 0, kOpaque);
    tile.setPixel(0, 1, kOpaque);
    return tile;
}

QColor qtColour(COLORREF colour)
{
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// For shapes that Qt fills. In a hatched brush the gaps follow the painter's background mode,
// whereas the tile of tileOf always fills them.
QBrush qtBrush(const BrushData& brush)
{
    switch (brush.style) {
    case BS_NULL:
        return Qt::NoBrush;
    case BS_HATCHED:
        return QBrush(qtColour(brush.colour), hatchStyle(brush.hatch));
    case BS_PATTERN:
        return QBrush(brush.pattern);
    default:
        return QBrush(qtColour(brush.colour));
    }
}

namespace {

std::map<QWidget*, std::vector<QRegion>>& paintRegions()
{
    // A stack for each widget, so a paint scope inside another hides the outer region and gives it
    // back at its end.
    static std::map<QWidget*, std::vector<QRegion>> regions;
    return regions;
}

} // namespace

PaintRegionScope::PaintRegionScope(QWidget* widget, const QRegion& region)
    : m_widget(widget)
{
    paintRegions()[widget].push_back(region);
}

PaintRegionScope::~PaintRegionScope()
{
    auto found = paintRegions().find(m_widget);
    if (found == paintRegions().end())
        return;
    found->second.pop_back();
    // An empty stack is removed at once, as regionOf takes the last entry of any stack it finds.
    if (found->second.empty())
        paintRegions().erase(found);
}

std::optional<QRegion> PaintRegionScope::regionOf(QWidget* widget)
{
    auto found = paintRegions().find(widget);
    if (found == paintRegions().end())
        return std::nullopt;
    return found->second.back();
}

bool isSplittableRop(DWORD rop)
{
    return decompose(rop).has_value();
}

DWORD ropForDrawMode(int drawMode)
{
    // A drawing mode's number minus one is its truth table over (pen << 1 | destination);
    // spread it over the pattern/source/destination table with the pen as pattern.
    unsigned binary = unsigned(std::clamp(drawMode, R2_BLACK, R2_WHITE) - 1);
    // R2_XORPEN is 7, so binary is 6 and bits 1, 3, 4 and 6 get set: 0x5A, the table of PATINVERT.
    // The source bit of the input plays no part. Numbers out of range count as the nearest mode.
    unsigned table = 0;
    for (unsigned input = 0; input < 8; ++input) {
        unsigned pen = input >> 2, dst = input & 1;
        table |= ((binary >> ((pen << 1) | dst)) & 1) << input;
    }
    return DWORD(table) << 16;
}

} // namespace lumora::afxgdi
