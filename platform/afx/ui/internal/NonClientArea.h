#pragma once

// The part of a window outside its client area: a menu bar, a border, the sizing edges of
// a frameless window, and the window's own scroll bars. When a window needs any of them,
// this widget takes the window's place (as the top-level window, or as the child of the
// parent) and holds the window's widget, which stays exactly the client area.
//
// Sizing edges: a frameless window with WS_THICKFRAME is sized by dragging its edges;
// each step asks the window for its limits (WM_GETMINMAXINFO) and offers it the proposed
// rectangle (WM_SIZING), so that a window's own sizing rule applies while the user drags.
// A right click on the edge, or Alt+Space, opens the window's system menu.
//
// Scroll bars follow the system's model: the window owns position and range; a click or
// drag only reports (WM_HSCROLL, WM_VSCROLL) and the window moves the bar itself. During a
// drag the thumb follows the mouse and the track position is kept for GetScrollInfo.

#include "platform/user/Messages.h"

#include <QMargins>
#include <QMenuBar>
#include <QPointer>
#include <QRect>
#include <QScrollBar>
#include <QWidget>

class CWnd;

namespace lumora::afx {

class NonClientArea : public QWidget {
public:
    // The area around `client`, made (and put in the client's place) when missing.
    static NonClientArea* ensure(CWnd* client);

    CWnd* client() const { return m_client; }

    void setMenuBar(QMenuBar* menuBar);
    QMenuBar* menuBar() const { return m_menuBar; }
    // Border thickness in pixels; `sizingEdges` lets the user size the window by it.
    void setBorder(int thickness, bool sizingEdges);
    bool hasSizingEdges() const { return m_sizingEdges; }
    // Shows or hides scroll bar SB_HORZ or SB_VERT and brings it in line with the
    // window's scroll state; the client area shrinks or grows accordingly.
    void syncScrollBar(int bar);
    bool scrollBarShown(int bar) const;
    int scrollBarExtent() const;

    // Margins around the client area, menu bar and scroll bars included.
    QMargins clientMargins() const;
    void relayout();

    // Releases the client (it becomes a plain hidden widget) before this area goes.
    void releaseClient();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    explicit NonClientArea(CWnd* client);

    UINT hitTest(QPoint point) const;
    void startSizing(UINT edge, QPoint globalPosition);
    void continueSizing(QPoint globalPosition);
    void finishSizing();
    QScrollBar* scrollBar(int bar);
    void onScrollAction(int bar, int action);
    void onScrollReleased(int bar);

    CWnd* m_client;
    QPointer<QMenuBar> m_menuBar;
    QPointer<QScrollBar> m_horizontal;
    QPointer<QScrollBar> m_vertical;
    int m_border = 0;
    bool m_sizingEdges = false;
    UINT m_sizingEdge = 0;
    QPoint m_sizingStart;
    QRect m_sizingStartRect;
};

} // namespace lumora::afx
