/*
 * Provides push buttons, check boxes, radio buttons and group boxes by putting a Qt widget inside
 * the window, chosen by the type in its style. Calls on the object become BM messages, and
 * DefWindowProc carries them out on that widget. In the other direction, Qt's clicked signal leads
 * to clicked(), which settles the radio group and then sends BN_CLICKED to the parent. The style
 * is read again at each click, so it decides the grouping at that moment.
 */
#include "platform/afx/ui/CButton.h"

#include "platform/afx/ui/internal/ControlSupport.h"
#include "platform/afx/ui/internal/WindowState.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

using namespace lumora::afx;

namespace {

DWORD buttonType(DWORD style)
{
    // The type is a number in the low bits and not a set of flags, so it is masked out and
    // compared as a whole.
    return style & BS_TYPEMASK;
}

bool isRadio(DWORD style)
{
    return buttonType(style) == BS_RADIOBUTTON || buttonType(style) == BS_AUTORADIOBUTTON;
}

bool isCheckBox(DWORD style)
{
    const DWORD type = buttonType(style);
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE
        || type == BS_AUTO3STATE;
}

bool isAutomatic(DWORD style)
{
    const DWORD type = buttonType(style);
    return type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON;
}

// Plain check boxes and radio buttons do not change by themselves when clicked.
class NativeCheckBox : public QCheckBox {
public:
    NativeCheckBox(bool automatic, QWidget* parent)
        : QCheckBox(parent)
        , m_automatic(automatic)
    { }

protected:
    // Qt calls this on a click, before it emits clicked. Without the automatic change the click is
    // still reported and the mark stays until SetCheck moves it.
    void nextCheckState() override
    {
        if (m_automatic)
            QCheckBox::nextCheckState();
    }
    // The whole control takes the click, as the system's check boxes do.
    bool hitButton(const QPoint& point) const override { return rect().contains(point); }

private:
    bool m_automatic;
};

class NativeRadioButton : public QRadioButton {
public:
    NativeRadioButton(bool automatic, QWidget* parent)
        : QRadioButton(parent)
        , m_automatic(automatic)
    {
        // Qt's own exclusion goes by the parent widget and knows nothing of WS_GROUP, so
        // uncheckGroupPeers() does the work instead.
        setAutoExclusive(false);
    }

protected:
    void nextCheckState() override
    {
        // Sets the mark and does not toggle it: a click on the chosen button leaves it chosen.
        if (m_automatic)
            setChecked(true);
    }
    bool hitButton(const QPoint& point) const override { return rect().contains(point); }

private:
    bool m_automatic;
};

} // namespace

CButton::CButton() = default;

CButton::~CButton() = default;

BOOL CButton::Create(LPCSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, "BUTTON", caption, style | WS_CHILD, rect, parent, id);
}

void CButton::OnCreatingWindow(const CREATESTRUCT& cs)
{
    const DWORD style = static_cast<DWORD>(cs.style);
    const QString text = qtext(cs.lpszName);
    QWidget* native = nullptr;
    if (buttonType(style) == BS_GROUPBOX) {
        auto* box = new QGroupBox(text, this);
        box->setFocusPolicy(Qt::NoFocus);
        // A group box is only a frame. Mouse events pass through it, and it has no click to
        // report.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        native = box;
    } else if (isRadio(style)) {
        auto* radio = new NativeRadioButton(isAutomatic(style), this);
        radio->setText(text);
        // The clicked signal comes from the user or from click(), but not from setChecked, so
        // SetCheck sends no BN_CLICKED to the parent.
        QObject::connect(radio, &QAbstractButton::clicked, this, [this] { clicked(); });
        native = radio;
    } else if (isCheckBox(style)) {
        auto* box = new NativeCheckBox(isAutomatic(style), this);
        box->setText(text);
        box->setTristate(buttonType(style) == BS_3STATE || buttonType(style) == BS_AUTO3STATE);
        QObject::connect(box, &QAbstractButton::clicked, this, [this] { clicked(); });
        native = box;
    } else {
        auto* push = new QPushButton(text, this);
        push->setDefault(buttonType(style) == BS_DEFPUSHBUTTON);
        // In a dialog Qt would otherwise make the focused push button the default one; here the
        // style alone decides.
        push->setAutoDefault(false);
        QObject::connect(push, &QAbstractButton::clicked, this, [this] { clicked(); });
        native = push;
    }
    // Without WS_TABSTOP the widget keeps the focus policy it already has.
    native->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : native->focusPolicy());
    setNativeControl(native);
}

void CButton::clicked()
{
    const DWORD style = GetStyle();
    // The peers are cleared before the parent is told, so its handler finds the group with its
    // final marks.
    if (buttonType(style) == BS_AUTORADIOBUTTON)
        uncheckGroupPeers();
    notifyParent(this, BN_CLICKED);
}

void CButton::uncheckGroupPeers()
{
    QWidget* container = parentWidget();
    if (!container)
        return;
    // The group runs from the nearest WS_GROUP button at or before this one to the next.
    std::vector<CButton*> siblings;
    // The order of the container's children decides which buttons are neighbours. Buttons without
    // a window handle are left out.
    for (QObject* child : container->children())
        if (auto* button = dynamic_cast<CButton*>(child); button && button->m_hWnd)
            siblings.push_back(button);
    auto self = std::find(siblings.begin(), siblings.end(), this);
    if (self == siblings.end())
        return;
    auto first = self;
    // Stops at the first button if none before it has WS_GROUP. For A (WS_GROUP), B, C (WS_GROUP),
    // D and a click on B, this goes back to A; the loop below unchecks A and ends at C.
    while (first != siblings.begin() && !((*first)->GetStyle() & WS_GROUP))
        --first;
    for (auto it = first; it != siblings.end(); ++it) {
        // The first button usually has WS_GROUP itself, so only a later one ends the group.
        if (it != first && ((*it)->GetStyle() & WS_GROUP))
            break;
        // Check boxes and push buttons within the group keep their state.
        if (*it != this && isRadio((*it)->GetStyle()))
            (*it)->SetCheck(BST_UNCHECKED);
    }
}

int CButton::GetCheck() const
{
    // Sending a message needs a non-const object, though this one only asks for the state.
    return static_cast<int>(const_cast<CButton*>(this)->SendMessage(BM_GETCHECK));
}

void CButton::SetCheck(int check)
{
    SendMessage(BM_SETCHECK, static_cast<WPARAM>(check));
}

UINT CButton::GetState() const
{
    return static_cast<UINT>(const_cast<CButton*>(this)->SendMessage(BM_GETSTATE));
}

void CButton::SetState(BOOL highlight)
{
    SendMessage(BM_SETSTATE, highlight);
}

UINT CButton::GetButtonStyle() const
{
    return GetStyle() & 0xFF;
}

void CButton::SetButtonStyle(UINT style, BOOL redraw)
{
    SendMessage(BM_SETSTYLE, style, redraw);
}

void CButton::Click()
{
    SendMessage(BM_CLICK);
}

void CButton::OnWindowTextChanged()
{
    const QString text = qtext(windowState().text.GetString());
    // A group box is no QAbstractButton and keeps its text as a title, so it has to be tried
    // separately.
    if (auto* box = qobject_cast<QGroupBox*>(nativeControl()))
        box->setTitle(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(nativeControl()))
        button->setText(text);
}

LRESULT CButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null for a group box, so the cases below test it before use.
    auto* button = qobject_cast<QAbstractButton*>(nativeControl());
    switch (message) {
    case BM_GETCHECK:
        // The partial state is asked for first, because isChecked() is also true for a partly
        // checked box.
        if (auto* box = qobject_cast<QCheckBox*>(button))
            return box->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE
                : box->isChecked()                           ? BST_CHECKED
                                                             : BST_UNCHECKED;
        return button && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        if (auto* box = qobject_cast<QCheckBox*>(button)) {
            box->setCheckState(wParam == BST_INDETERMINATE ? Qt::PartiallyChecked
                    : wParam == BST_CHECKED                ? Qt::Checked
                                                           : Qt::Unchecked);
        } else if (button && button->isCheckable()) {
            button->setChecked(wParam == BST_CHECKED);
        }
        return 0;
    case BM_GETSTATE:
        // Joins the check state with the pushed and focus bits: a checked button with the focus
        // gives BST_CHECKED | BST_FOCUS.
        return (button && button->isDown() ? BST_PUSHED : 0) | DefWindowProc(BM_GETCHECK, 0, 0)
            | (button && button->hasFocus() ? BST_FOCUS : 0);
    case BM_SETSTATE:
        if (button)
            button->setDown(wParam != 0);
        return 0;
    case BM_SETSTYLE:
        // Only the low 16 bits belong to the button. The upper half holds window styles such as
        // WS_GROUP and WS_TABSTOP and must survive.
        windowState().style = (GetStyle() & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFF);
        if (auto* push = qobject_cast<QPushButton*>(button))
            push->setDefault(buttonType(static_cast<DWORD>(wParam)) == BS_DEFPUSHBUTTON);
        return 0;
    case BM_CLICK:
        // click() takes the same way as a user's click, including the change of the mark and
        // BN_CLICKED. A disabled button does nothing.
        if (button && button->isEnabled())
            button->click();
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}
