/*
 * Runs a row of command buttons on a QToolBar, with each button a QAction. m_ids and m_actions are
 * parallel and include separators, while pictures are counted over real buttons only, so the two
 * kinds of index differ after the first separator. SetButtons builds the actions, rebuildIcons
 * cuts their pictures from the strip and applyButtonLimits sizes their widgets; later setters
 * rerun the step they affect and then report a layout change. Clicks and hovering go out to the
 * docking frame as messages, and idle updates come back through ToolButtonState. The window must
 * exist before buttons can be set.
 */
#include "platform/afx/ui/CToolBar.h"

#include "platform/afx/ui/CCmdUI.h"
#include "platform/afx/ui/CFrameWnd.h"
#include "platform/afx/ui/CImageList.h"
#include "platform/afx/ui/FrameworkIds.h"
#include "platform/afx/ui/Resources.h"
#include "platform/afx/ui/internal/ControlSupport.h"
#include "platform/user/Messaging.h"

#include <QAction>
#include <QEvent>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>

using namespace lumora::afx;

namespace {

// Converting first gives one 32-bit value per pixel whatever the source format. The mask leaves
// alpha out of the comparison, and 0 is a fully transparent pixel. A null image has no rows and
// comes back null.
QImage greyTransparent(const QImage& source)
{
    QImage picture = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if ((row[x] & 0x00FFFFFF) == 0x00C0C0C0)
                row[x] = 0;
    }
    return picture;
}

// A button's state as its command's update handler sets it.
class ToolButtonState : public CCmdUI {
public:
    explicit ToolButtonState(QAction* action)
        : m_action(action)
    { }

    void Enable(BOOL on) override
    {
        m_bEnableChanged = TRUE;
        m_action->setEnabled(on != FALSE);
    }
    void SetCheck(int check) override
    {
        // An action can be checked only if it is checkable, so this comes first. A button never
        // checked stays a plain one, and once checkable it stays so, which lets a later 0 uncheck
        // it.
        m_action->setCheckable(check != 0 || m_action->isCheckable());
        m_action->setChecked(check != 0);
    }
    // Ignored: a button's text comes from SetButtonText, not from the update handler.
    void SetText(LPCSTR) override { }

private:
    QAction* m_action;
};

// Leaving the bar gives the message pane back its idle text.
class LeaveWatcher : public QObject {
public:
    LeaveWatcher(CToolBar* bar, QObject* parent)
        : QObject(parent)
        , m_bar(bar)
    { }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Leave)
            if (CFrameWnd* frame = m_bar->GetDockingFrame())
                frame->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
        // The event is only observed; returning true would keep it from the tool bar, which needs
        // it to drop its hover look.
        return false;
    }

private:
    CToolBar* m_bar;
};

} // namespace

CToolBar::CToolBar()
{
    m_dwStyle = CBRS_TOP;
}

CToolBar::~CToolBar() = default;

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id)
{
    return CreateEx(parent, TBSTYLE_FLAT, style, CRect(), id);
}

// The control style and the borders are not used; the look is set in OnCreatingWindow.
BOOL CToolBar::CreateEx(CWnd* parent, DWORD, DWORD style, CRect, UINT id)
{
    // Bits left out of this mask are lost to the bar. SetButtons reads CBRS_TOOLTIPS and
    // buttonHovered reads CBRS_FLYBY from here later.
    m_dwStyle = style
        & (CBRS_ALIGN_ANY | CBRS_BORDER_TOP | CBRS_BORDER_BOTTOM | CBRS_TOOLTIPS | CBRS_FLYBY
            | CBRS_GRIPPER | CBRS_SIZE_DYNAMIC | CBRS_SIZE_FIXED);
    if (!(m_dwStyle & CBRS_ALIGN_ANY))
        m_dwStyle |= CBRS_ALIGN_TOP;
    const DWORD windowStyle = (style & ~static_cast<DWORD>(0xFFFF)) | WS_CHILD;
    return CWnd::CreateEx(0, nullptr, nullptr, windowStyle, CRect(0, 0, 0, 0), parent, id);
}

void CToolBar::OnCreatingWindow(const CREATESTRUCT&)
{
    auto* bar = new QToolBar(this);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(m_imageSize);
    // The bar is the watcher's parent and deletes it.
    bar->installEventFilter(new LeaveWatcher(this, bar));
    setNativeControl(bar);
}

QToolBar* CToolBar::toolBar() const
{
    return qobject_cast<QToolBar*>(nativeControl());
}

// Replaces all buttons; ids must hold count entries. The new actions have no text, so button texts
// have to be set again afterwards.
BOOL CToolBar::SetButtons(const UINT* ids, int count)
{
    QToolBar* bar = toolBar();
    if (!bar)
        return FALSE;
    bar->clear();
    m_ids.assign(ids, ids + count);
    m_actions.clear();
    for (UINT id : m_ids) {
        if (id == ID_SEPARATOR) {
            m_actions.push_back(bar->addSeparator());
            continue;
        }
        QAction* action = bar->addAction(QString());
        action->setData(id);
        // Qt emits triggered for a user's click but not for setChecked, so idle updates do not run
        // commands. The id is captured by value and does not depend on the button's position.
        QObject::connect(action, &QAction::triggered, this, [this, id] { buttonClicked(id); });
        QObject::connect(action, &QAction::hovered, this, [this, id] { buttonHovered(id); });
        if (m_dwStyle & CBRS_TOOLTIPS) {
            CString prompt;
            AfxLoadString(id, prompt);
            // "Save the file\nSave" breaks at 13, so the tip is "Save". With no break the whole
            // string is the tip.
            const int breakAt = prompt.Find('\n');
            action->setToolTip(qtext((breakAt < 0 ? prompt : prompt.Mid(breakAt + 1)).GetString()));
        }
        m_actions.push_back(action);
    }
    rebuildIcons();
    // The widgets are new along with the actions, so limits set earlier have to be applied to them
    // again. The layout is reported last, when the final sizes are known.
    applyButtonLimits();
    layoutChanged();
    return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT id)
{
    const ToolBarResource* resource = findToolBar(id);
    if (!resource)
        return FALSE;
    // Must be set before LoadBitmap, because rebuildIcons cuts the strip by this size.
    m_imageSize = QSize(resource->imageWidth, resource->imageHeight);
    if (QToolBar* bar = toolBar())
        bar->setIconSize(m_imageSize);
    // The result is not checked: the buttons are made even if no bitmap has this id.
    LoadBitmap(id);
    return SetButtons(resource->items.data(), static_cast<int>(resource->items.size()));
}

BOOL CToolBar::LoadBitmap(UINT bitmapId)
{
    const ImageResource* resource = findBitmap(bitmapId);
    if (!resource)
        return FALSE;
    m_strip = greyTransparent(resource->load());
    rebuildIcons();
    return m_strip.isNull() ? FALSE : TRUE;
}

void CToolBar::rebuildIcons()
{
    // Counts pictures, not positions. For a button, a separator and a button, the last has index 2
    // but picture 1, cut from x = 16 when pictures are 16 wide. Beyond the end of the strip the
    // copy is transparent.
    int picture = 0;
    for (size_t index = 0; index < m_actions.size(); ++index) {
        if (m_ids[index] == ID_SEPARATOR)
            continue;
        QIcon icon;
        if (!m_strip.isNull())
            icon.addPixmap(QPixmap::fromImage(m_strip.copy(picture * m_imageSize.width(), 0,
                               m_imageSize.width(), m_imageSize.height())),
                QIcon::Normal);
        if (picture < static_cast<int>(m_hot.size())
            && !m_hot[static_cast<size_t>(picture)].isNull())
            icon.addPixmap(QPixmap::fromImage(m_hot[static_cast<size_t>(picture)]), QIcon::Active);
        m_actions[index]->setIcon(icon);
        ++picture;
    }
}

void CToolBar::SetSizes(SIZE button, SIZE image)
{
    SetBitmapSize(image);
    SetButtonSize(button);
}

void CToolBar::SetBitmapSize(SIZE image)
{
    m_imageSize = QSize(image.cx, image.cy);
    if (QToolBar* bar = toolBar())
        bar->setIconSize(m_imageSize);
    rebuildIcons();
    layoutChanged();
}

void CToolBar::SetButtonSize(SIZE button)
{
    m_buttonSize = QSize(button.cx, button.cy);
    applyButtonLimits();
    layoutChanged();
}

CSize CToolBar::GetButtonSize() const
{
    QToolButton* first = nullptr;
    for (int index = 0; index < GetCount() && !first; ++index)
        first = buttonWidget(index);
    // With no real button to measure, the size asked for is the answer; otherwise it is a lower
    // bound on Qt's own hint.
    if (!first)
        return CSize(m_buttonSize.width(), m_buttonSize.height());
    const QSize hint = first->sizeHint().expandedTo(m_buttonSize);
    return CSize(hint.width(), hint.height());
}

void CToolBar::applyButtonLimits()
{
    for (int index = 0; index < GetCount(); ++index) {
        QToolButton* button = buttonWidget(index);
        if (!button)
            continue;
        // A maximum of 0 means no limit, and a maximum below the minimum is raised to it: a range
        // of 60 to 40 fixes both at 60 when the button size is 23 wide.
        button->setMinimumSize(std::max(m_buttonSize.width(), m_minWidth), m_buttonSize.height());
        button->setMaximumWidth(
            m_maxWidth > 0 ? std::max(m_maxWidth, m_minWidth) : QWIDGETSIZE_MAX);
        button->setAutoRaise(true);
    }
}

BOOL CToolBar::SetButtonText(int index, LPCSTR text)
{
    QAction* action = buttonAction(index);
    if (!action)
        return FALSE;
    action->setText(qtext(text));
    // This is the text the bar shows and GetButtonText reads; set explicitly, it stays as given
    // instead of being derived by Qt from the action's text.
    action->setIconText(qtext(text));
    if (QToolBar* bar = toolBar())
        bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    layoutChanged();
    return TRUE;
}

CString CToolBar::GetButtonText(int index) const
{
    QAction* action = buttonAction(index);
    return action ? CString(utf8(action->iconText())) : CString();
}

void CToolBar::SetButtonTextsFromCommands()
{
    for (int index = 0; index < GetCount(); ++index) {
        if (m_ids[static_cast<size_t>(index)] == ID_SEPARATOR)
            continue;
        CString text;
        AfxLoadString(m_ids[static_cast<size_t>(index)], text);
        const int breakAt = text.Find('\n');
        // The counterpart of the tip: "Save the file\nSave" gives "Save the file" here.
        SetButtonText(index, (breakAt < 0 ? text : text.Left(breakAt)).GetString());
    }
}

// Entry n belongs to the nth real button, separators not counted. The pictures are held as QImage
// values and the list pointer is not kept; null removes the hot pictures.
void CToolBar::SetHotImageList(const CImageList* images)
{
    m_hot.clear();
    for (int index = 0; images && index < images->GetImageCount(); ++index)
        m_hot.push_back(images->image(index));
    rebuildIcons();
}

void CToolBar::SetHotTextColor(COLORREF colour)
{
    m_hotText = colour;
    // Replaces the bar's whole style sheet; CLR_INVALID clears it and gives back the default
    // colour.
    if (QToolBar* bar = toolBar())
        bar->setStyleSheet(colour == CLR_INVALID
                ? QString()
                : QString("QToolButton:hover { color: rgb(%1, %2, %3); }")
                      .arg(GetRValue(colour))
                      .arg(GetGValue(colour))
                      .arg(GetBValue(colour)));
}

void CToolBar::SetButtonsMinMaxWidth(int minimum, int maximum)
{
    m_minWidth = std::max(0, minimum);
    m_maxWidth = std::max(0, maximum);
    applyButtonLimits();
    layoutChanged();
}

void CToolBar::SetMaxTextRows(int rows)
{
    // Only zero or not matters; the number of rows is not otherwise used.
    if (QToolBar* bar = toolBar())
        bar->setToolButtonStyle(rows > 0 ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    layoutChanged();
}

int CToolBar::GetCount() const
{
    return static_cast<int>(m_actions.size());
}

UINT CToolBar::GetItemID(int index) const
{
    return index >= 0 && index < GetCount() ? m_ids[static_cast<size_t>(index)] : 0;
}

// Gives the first match, so ID_SEPARATOR finds the first separator.
int CToolBar::CommandToIndex(UINT id) const
{
    for (int index = 0; index < GetCount(); ++index)
        if (m_ids[static_cast<size_t>(index)] == id)
            return index;
    return -1;
}

// Null for a separator as well as for a bad index, so callers that loop over all positions need
// one test.
QAction* CToolBar::buttonAction(int index) const
{
    if (index < 0 || index >= GetCount() || m_ids[static_cast<size_t>(index)] == ID_SEPARATOR)
        return nullptr;
    return m_actions[static_cast<size_t>(index)];
}

QToolButton* CToolBar::buttonWidget(int index) const
{
    QAction* action = buttonAction(index);
    QToolBar* bar = toolBar();
    return action && bar ? qobject_cast<QToolButton*>(bar->widgetForAction(action)) : nullptr;
}

void CToolBar::GetItemRect(int index, LPRECT rect) const
{
    QToolBar* bar = toolBar();
    // Taken from m_actions and not from buttonAction, so separators have a rectangle too.
    QAction* action
        = index >= 0 && index < GetCount() ? m_actions[static_cast<size_t>(index)] : nullptr;
    const QRect place = bar && action ? bar->actionGeometry(action) : QRect();
    *rect = RECT { place.left(), place.top(), place.left() + place.width(),
        place.top() + place.height() };
}

CSize CToolBar::CalcFixedLayout(BOOL, BOOL)
{
    QToolBar* bar = toolBar();
    const QSize hint = bar ? bar->sizeHint() : QSize(0, m_buttonSize.height());
    return CSize(hint.width(), std::max(hint.height(), m_buttonSize.height()));
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler)
{
    for (int index = 0; index < GetCount(); ++index) {
        QAction* action = buttonAction(index);
        if (!action)
            continue;
        // Each button gets its own state object, since it is bound to one action. The index still
        // counts separators.
        ToolButtonState state(action);
        state.m_pOther = this;
        state.m_nIndex = static_cast<UINT>(index);
        state.m_nIndexMax = static_cast<UINT>(GetCount());
        state.m_nID = m_ids[static_cast<size_t>(index)];
        state.DoUpdate(target, disableIfNoHandler);
    }
}

void CToolBar::buttonClicked(UINT id)
{
    if (CFrameWnd* frame = GetDockingFrame())
        ::SendMessage(frame->m_hWnd, WM_COMMAND, MAKEWPARAM(static_cast<int>(id), BN_CLICKED),
            static_cast<LPARAM>(m_hWnd));
}

// The prompt stays until the pointer leaves the bar, when LeaveWatcher sends the idle text.
void CToolBar::buttonHovered(UINT id)
{
    if (!(m_dwStyle & CBRS_FLYBY))
        return;
    if (CFrameWnd* frame = GetDockingFrame())
        frame->SendMessage(WM_SETMESSAGESTRING, id, 0);
}
