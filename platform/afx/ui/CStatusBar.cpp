/*
 * Draws a row of text panes and keeps them current from window messages and idle-time command
 * updates. Two parallel vectors carry the state: m_panes says what each pane is, and m_places,
 * rebuilt from it by layoutPanes, says where it lies. Whatever changes the number, style or width
 * of panes, or the size of the bar, has to run layoutPanes again before painting or invalidating
 * by rectangle. Text changes meet in SetPaneText, which repaints just the pane concerned.
 */
#include "platform/afx/ui/CStatusBar.h"

#include "platform/afx/ui/CCmdUI.h"
#include "platform/afx/ui/CFrameWnd.h"
#include "platform/afx/ui/FrameworkIds.h"
#include "platform/afx/ui/Resources.h"
#include "platform/afx/ui/gdi/CDC.h"
#include "platform/afx/ui/internal/ControlSupport.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>

using namespace lumora::afx;

namespace {

constexpr int kPaneGap = 2;
// Covers the insets paintPanes puts around the text, 3 on the left and 2 on the right.
constexpr int kTextPadding = 6;

// A pane's state as its command's update handler sets it.
class StatusPaneState : public CCmdUI {
public:
    explicit StatusPaneState(CStatusBar* bar)
        : m_bar(bar)
    { }

    // Enabling does not bring back a text that disabling emptied; the handler has to call SetText
    // again.
    void Enable(BOOL on) override
    {
        m_bEnableChanged = TRUE;
        if (!on)
            m_bar->SetPaneText(static_cast<int>(m_nIndex), "");
    }
    void SetCheck(int) override { }
    void SetText(LPCSTR text) override { m_bar->SetPaneText(static_cast<int>(m_nIndex), text); }

private:
    CStatusBar* m_bar;
};

} // namespace

CStatusBar::CStatusBar()
{
    m_dwStyle = CBRS_BOTTOM;
}

CStatusBar::~CStatusBar() = default;

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id)
{
    return CreateEx(parent, 0, style, id);
}

BOOL CStatusBar::CreateEx(CWnd* parent, DWORD, DWORD style, UINT id)
{
    // The bar's own CBRS_ bits are kept here, apart from the window style. They lie in the low 16
    // bits, which are cleared below so that they are not taken for window styles.
    m_dwStyle = style
        & (CBRS_ALIGN_ANY | CBRS_BORDER_TOP | CBRS_BORDER_BOTTOM | CBRS_TOOLTIPS | CBRS_FLYBY);
    if (!(m_dwStyle & CBRS_ALIGN_ANY))
        m_dwStyle |= CBRS_ALIGN_BOTTOM;
    const DWORD windowStyle = (style & ~static_cast<DWORD>(0xFFFF)) | WS_CHILD;
    return CWnd::CreateEx(0, nullptr, nullptr, windowStyle, CRect(0, 0, 0, 0), parent, id);
}

// Replaces all panes. A null ids gives count panes with id 0.
BOOL CStatusBar::SetIndicators(const UINT* ids, int count)
{
    m_panes.clear();
    const QFontMetrics metrics(font());
    for (int index = 0; index < count; ++index) {
        Pane pane;
        pane.id = ids ? ids[index] : 0;
        if (pane.id != ID_SEPARATOR) {
            AfxLoadString(pane.id, pane.text);
            // Measured once, from the first text: 40 pixels of text make a pane 46 wide. A longer
            // text set later does not widen it; SetPaneInfo does.
            pane.width = metrics.horizontalAdvance(qtext(pane.text.GetString())) + kTextPadding;
        } else {
            // The width stays 0, since layoutPanes gives a stretching pane whatever is left over.
            pane.style = SBPS_STRETCH | SBPS_NOBORDERS;
            AfxLoadString(AFX_IDS_IDLEMESSAGE, pane.text);
        }
        m_panes.push_back(pane);
    }
    layoutPanes();
    Invalidate();
    return TRUE;
}

int CStatusBar::CommandToIndex(UINT id) const
{
    for (size_t index = 0; index < m_panes.size(); ++index)
        if (m_panes[index].id == id)
            return static_cast<int>(index);
    return -1;
}

UINT CStatusBar::GetItemID(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].id : 0;
}

BOOL CStatusBar::SetPaneText(int index, LPCSTR text, BOOL update)
{
    if (index < 0 || index >= GetCount())
        return FALSE;
    CString& pane = m_panes[static_cast<size_t>(index)].text;
    const CString next(text);
    // Idle updates set the same text again and again; stopping here avoids a repaint each time.
    if (pane == next)
        return TRUE;
    pane = next;
    if (update && index < static_cast<int>(m_places.size()))
        InvalidateRect(&m_places[static_cast<size_t>(index)], TRUE);
    return TRUE;
}

CString CStatusBar::GetPaneText(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].text : CString();
}

void CStatusBar::GetPaneText(int index, CString& text) const
{
    text = GetPaneText(index);
}

// Leaves the text as it is and takes the width as given, with no padding added.
void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width)
{
    if (index < 0 || index >= GetCount())
        return;
    Pane& pane = m_panes[static_cast<size_t>(index)];
    pane.id = id;
    pane.style = style;
    pane.width = width;
    layoutPanes();
    Invalidate();
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const
{
    id = GetItemID(index);
    style = index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].style : 0;
    width = index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].width : 0;
}

// Gives an empty rectangle for an index out of range.
void CStatusBar::GetItemRect(int index, LPRECT rect) const
{
    *rect = index >= 0 && index < static_cast<int>(m_places.size())
        ? m_places[static_cast<size_t>(index)]
        : CRect();
}

void CStatusBar::layoutPanes()
{
    m_places.assign(m_panes.size(), CRect());
    const int barHeight = height();
    // With a bar 400 wide and fixed panes of 46 and 60 after the message pane, the last takes 338
    // to 398, the one before it 290 to 336, and the message pane 2 to 288.
    int right = width() - kPaneGap;
    // Fixed panes from the right; the stretching pane takes the rest.
    for (size_t index = m_panes.size(); index-- > 0;) {
        if (m_panes[index].style & SBPS_STRETCH)
            continue;
        const int left = std::max(0, right - m_panes[index].width);
        m_places[index] = CRect(left, kPaneGap, right, barHeight - kPaneGap);
        right = left - kPaneGap;
    }
    for (size_t index = 0; index < m_panes.size(); ++index)
        if (m_panes[index].style & SBPS_STRETCH)
            m_places[index]
                = CRect(kPaneGap, kPaneGap, std::max(kPaneGap, right), barHeight - kPaneGap);
}

void CStatusBar::paintPanes()
{
    CPaintDC dc(this);
    QPainter* painter = dc.painter();
    if (!painter)
        return;
    const QPalette colours = palette();
    painter->fillRect(rect(), colours.color(QPalette::Button));
    painter->setPen(colours.color(QPalette::ButtonText));
    for (size_t index = 0; index < m_panes.size() && index < m_places.size(); ++index) {
        const CRect& place = m_places[index];
        const QRect box(place.left, place.top, place.Width(), place.Height());
        if (!(m_panes[index].style & SBPS_NOBORDERS)) {
            painter->setPen(colours.color(QPalette::Dark));
            // drawRect with a one-pixel pen reaches one pixel past the rectangle's width and
            // height, so the box is shrunk to keep the border inside the pane.
            painter->drawRect(box.adjusted(0, 0, -1, -1));
            painter->setPen(colours.color(QPalette::ButtonText));
        }
        painter->drawText(box.adjusted(3, 0, -2, 0),
            Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
            qtext(m_panes[index].text.GetString()));
    }
}

CSize CStatusBar::CalcFixedLayout(BOOL, BOOL)
{
    // A font 16 high gives a bar of 24: the gap of 2 above and below, and 4 more so that each pane
    // is 20 high.
    return CSize(width(), QFontMetrics(font()).height() + 2 * kPaneGap + 4);
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler)
{
    // One state object serves all panes, so m_nIndex must be set before each DoUpdate: Enable and
    // SetText use it to find their pane.
    StatusPaneState state(this);
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(m_panes.size());
    for (size_t index = 0; index < m_panes.size(); ++index) {
        // The message pane stands for no command; its text arrives through WM_SETTEXT.
        if (m_panes[index].id == ID_SEPARATOR)
            continue;
        state.m_nIndex = static_cast<UINT>(index);
        state.m_nID = m_panes[index].id;
        state.DoUpdate(target, disableIfNoHandler);
    }
}

LRESULT CStatusBar::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        paintPanes();
        return 0;
    case WM_SIZE:
        layoutPanes();
        Invalidate();
        break;
    case WM_SETTEXT:
        // The window's text is the message pane's.
        SetPaneText(0, reinterpret_cast<LPCSTR>(lParam));
        break;
    case WM_GETTEXT:
        // Answered from pane 0 without going on to the base class, so that reading the text agrees
        // with what WM_SETTEXT stored there. With no panes the text is empty.
        return copyText(GetPaneText(0).str(), wParam, lParam);
    case WM_GETTEXTLENGTH:
        return GetPaneText(0).GetLength();
    }
    return CControlBar::DefWindowProc(message, wParam, lParam);
}
