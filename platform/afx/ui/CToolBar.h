#pragma once

// A tool bar: a row of buttons along the top of a frame, each running a command. The
// buttons and their pictures come from a tool-bar resource and the bitmap of the same id
// (one picture per button, left to right; light grey RGB(192, 192, 192) shows as
// transparent). While the application is idle every button asks its command's update
// handler whether it is enabled or checked.
//
// The flat look of the viewer's tool bar: a text below each picture (the command's string
// up to its first line break), a second picture while the mouse is over a button (the hot
// image list), a text colour for that state, and a width range for buttons. With
// CBRS_TOOLTIPS each button's tip is the part of its command's string after the line
// break; with CBRS_FLYBY the frame's message pane shows the first part while the mouse is
// over a button.
//
// A click sends WM_COMMAND (the button's id, the tool bar's window in lParam) to the frame.

#include "platform/afx/ui/CControlBar.h"

#include <QImage>

#include <vector>

class CImageList;
class QAction;
class QToolBar;
class QToolButton;

class CToolBar : public CControlBar {
public:
    CToolBar();
    ~CToolBar() override;

    static constexpr UINT AFX_IDW_TOOLBAR_ID = 0xE800;

    BOOL Create(
        CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR_ID);
    BOOL CreateEx(CWnd* parent, DWORD controlStyle = TBSTYLE_FLAT,
        DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect borders = CRect(),
        UINT id = AFX_IDW_TOOLBAR_ID);

    // The buttons of tool-bar resource `id`, with the pictures of bitmap `id`.
    BOOL LoadToolBar(UINT id);
    BOOL LoadBitmap(UINT bitmapId);
    BOOL SetButtons(const UINT* ids, int count);
    void SetSizes(SIZE button, SIZE image);
    void SetBitmapSize(SIZE image);
    void SetButtonSize(SIZE button);
    CSize GetButtonSize() const;

    BOOL SetButtonText(int index, LPCSTR text);
    CString GetButtonText(int index) const;
    // Every button's text from its command's string resource, up to the first line break.
    void SetButtonTextsFromCommands();
    void SetHotImageList(const CImageList* images);
    void SetHotTextColor(COLORREF colour);
    COLORREF GetHotTextColor() const { return m_hotText; }
    void SetButtonsMinMaxWidth(int minimum, int maximum);
    void SetMaxTextRows(int rows);

    int GetCount() const;
    UINT GetItemID(int index) const;
    int CommandToIndex(UINT id) const;
    void GetItemRect(int index, LPRECT rect) const;
    // For the framework and tests: the Qt button of a button, null for a separator.
    QToolButton* buttonWidget(int index) const;
    QAction* buttonAction(int index) const;

    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

protected:
    void OnCreatingWindow(const CREATESTRUCT& cs) override;

private:
    QToolBar* toolBar() const;
    void rebuildIcons();
    void applyButtonLimits();
    void buttonClicked(UINT id);
    void buttonHovered(UINT id);

    std::vector<UINT> m_ids;
    std::vector<QAction*> m_actions;
    QImage m_strip;
    std::vector<QImage> m_hot;
    QSize m_imageSize { 16, 15 };
    QSize m_buttonSize { 23, 22 };
    COLORREF m_hotText = CLR_INVALID;
    int m_minWidth = 0;
    int m_maxWidth = 0;
};
