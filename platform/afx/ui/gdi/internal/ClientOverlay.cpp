/*
 * Paints a kept image over the target from a child widget that lets mouse events through. merge
 * adds pixels to the image and drop clears them, each asking for a repaint of just that area,
 * while an event filter on the target carries the image through resizes. The child is found again
 * by its object name.
 */
#include "platform/afx/ui/gdi/internal/ClientOverlay.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace lumora::afxgdi {

namespace {

constexpr char kOverlayName[] = "lumora-client-overlay";

} // namespace

ClientOverlay* ClientOverlay::find(QWidget* target)
{
    if (!target)
        return nullptr;
    for (QObject* child : target->children()) {
        if (child->isWidgetType() && child->objectName() == QLatin1String(kOverlayName))
            return static_cast<ClientOverlay*>(child);
    }
    return nullptr;
}

ClientOverlay* ClientOverlay::forWidget(QWidget* target)
{
    ClientOverlay* overlay = find(target);
    return overlay ? overlay : new ClientOverlay(target);
}

ClientOverlay::ClientOverlay(QWidget* target)
    : QWidget(target)
    , m_target(target)
{
    setObjectName(QLatin1String(kOverlayName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(target->rect());
    // At least 1 × 1, as a painter cannot open on an empty image.
    m_layer = QImage(target->size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    m_layer.fill(Qt::transparent);
    target->installEventFilter(this);
    show();
}

void ClientOverlay::merge(const QImage& canvas, const QRegion& area)
{
    {
        QPainter painter(&m_layer);
        painter.setClipRegion(area);
        // Pixels the context did not draw are transparent and leave the layer as it is.
        painter.drawImage(0, 0, canvas);
    }
    // Siblings made since the last drawing would otherwise cover the layer.
    raise();
    update(area);
}

void ClientOverlay::drop(const QRegion& area)
{
    QPainter painter(&m_layer);
    // Filling with a transparent colour in the default mode would change nothing; Clear really
    // empties the pixels.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setClipRegion(area);
    painter.fillRect(m_layer.rect(), Qt::transparent);
    painter.end();
    update(area);
}

QImage ClientOverlay::renderTarget()
{
    QImage picture = m_target->grab().toImage();
    // On a scaled display the grab comes in device pixels: a 200 × 100 target at ratio 2 gives 400
    // × 200, brought back here.
    if (picture.size() != m_target->size())
        picture = picture.scaled(m_target->size());
    return picture.convertToFormat(QImage::Format_RGB32);
}

bool ClientOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_target && event->type() == QEvent::Resize) {
        QImage resized(
            m_target->size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        resized.fill(Qt::transparent);
        // The old drawing keeps its place at the top left.
        QPainter(&resized).drawImage(0, 0, m_layer);
        m_layer = resized;
        setGeometry(m_target->rect());
    }
    return false;
}

void ClientOverlay::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.drawImage(0, 0, m_layer);
}

} // namespace lumora::afxgdi
