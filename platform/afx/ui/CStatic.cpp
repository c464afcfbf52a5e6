/*
 * Puts a Qt label inside the window as its native control and keeps what it shows in step with the
 * window's text. Alignment, wrapping and frame are taken from the style once, at creation; the
 * text is chosen again by showText whenever the window text or the buddy changes. A picture wins
 * over text: while the label holds one, showText leaves it alone.
 */
#include "platform/afx/ui/CStatic.h"

#include "platform/afx/ui/internal/ControlSupport.h"
#include "platform/afx/ui/internal/WindowState.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

using namespace lumora::afx;

CStatic::CStatic() = default;

CStatic::~CStatic() = default;

BOOL CStatic::Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, "STATIC", text, style | WS_CHILD, rect, parent, id);
}

void CStatic::OnCreatingWindow(const CREATESTRUCT& cs)
{
    const DWORD style = static_cast<DWORD>(cs.style);
    auto* label = new QLabel(this);
    const DWORD type = style & SS_TYPEMASK;
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (type == SS_CENTER)
        horizontal = Qt::AlignHCenter;
    else if (type == SS_RIGHT)
        horizontal = Qt::AlignRight;
    label->setAlignment(horizontal | ((style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop));
    // SS_LEFTNOWORDWRAP is a type of its own, so it fails all three tests and stays on one line.
    label->setWordWrap(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
    if (type == SS_ETCHEDFRAME || type == SS_BLACKFRAME)
        label->setFrameStyle(QFrame::Box | QFrame::Sunken);
    // Tested after the box types, so a sunken panel replaces their frame when both are asked for.
    if (style & SS_SUNKEN)
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setFocusPolicy(Qt::NoFocus);
    label->setTextFormat(Qt::PlainText);
    setNativeControl(label);
    // Stored before showText, which reads the text from the window state and not from cs.
    windowState().text = cs.lpszName ? cs.lpszName : "";
    showText();
}

void CStatic::showText()
{
    auto* label = qobject_cast<QLabel*>(nativeControl());
    // QLabel drops its pixmap when given text, so new window text must not reach a label showing a
    // picture.
    if (!label || !label->pixmap().isNull())
        return;
    const QString text = qtext(windowState().text.GetString());
    // With a buddy Qt shows the mnemonic itself; without one the mark must not show.
    if ((GetStyle() & SS_NOPREFIX) && m_hasBuddy)
        label->setText(QString(text).replace("&", "&&"));
    else if (m_hasBuddy || (GetStyle() & SS_NOPREFIX))
        label->setText(text);
    else
        label->setText(withoutMnemonic(text));
}

void CStatic::setBuddy(CWnd* control)
{
    auto* label = qobject_cast<QLabel*>(nativeControl());
    if (!label || !control || (GetStyle() & SS_NOPREFIX))
        return;
    // Set before showText, which picks its branch by this flag: "&Name" was shown as "Name" and
    // now goes to Qt whole, with N as the mnemonic.
    m_hasBuddy = true;
    label->setBuddy(control);
    showText();
}

void CStatic::SetPicture(const QImage& picture)
{
    if (auto* label = qobject_cast<QLabel*>(nativeControl()))
        label->setPixmap(QPixmap::fromImage(picture));
}

void CStatic::OnWindowTextChanged()
{
    showText();
}
