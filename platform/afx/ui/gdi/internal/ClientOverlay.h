#pragma once

// What a widget shows of the drawing done on it outside its paint event.
//
// Qt lets a widget be painted only in its paint event, while the system also draws on
// windows at other times (a magnifier under the mouse, a caption strip). Such drawing
// goes into a layer: a transparent child widget on top of the target that shows it. When
// a part of the target is invalidated (invalidateWindow, which the framework's
// InvalidateRect calls), that part of the layer is dropped, as the window's own painting
// covers whatever had been drawn there. Window captures show the layer as it is.
//
// GUI thread only. The layer ends with its target widget.

#include <QImage>
#include <QRegion>
#include <QWidget>

namespace lumora::afxgdi {

class ClientOverlay : public QWidget {
public:
    // The layer of `target`, made on first use; find() does not make one.
    static ClientOverlay* forWidget(QWidget* target);
    static ClientOverlay* find(QWidget* target);

    // Puts the pixels of `canvas` (ARGB, the target's size) inside `area` onto the layer
    // and shows them.
    void merge(const QImage& canvas, const QRegion& area);
    // Drops what the layer holds in `area`.
    void drop(const QRegion& area);
    // The target as it shows now, layer included (RGB32, the target's size).
    QImage renderTarget();
    const QImage& layer() const { return m_layer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit ClientOverlay(QWidget* target);

    QWidget* m_target;
    QImage m_layer;
};

} // namespace lumora::afxgdi
