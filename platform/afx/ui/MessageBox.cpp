/*
 * Shows Windows-style message boxes through Qt. The AfxMessageBox overloads fill in the owner and
 * caption and end in MessageBox, which packs everything into a ModalPrompt and gives it to
 * runModal together with showRealMessageBox. That function translates the type flags into Qt
 * buttons and an icon, runs the box and maps the pressed button back to an ID answer.
 */
#include "platform/afx/ui/MessageBox.h"

#include "platform/afx/ui/CWinApp.h"
#include "platform/afx/ui/CWnd.h"
#include "platform/afx/ui/ModalSeam.h"
#include "platform/afx/ui/Resources.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace {

using lumora::afx::ModalPrompt;

struct ButtonChoice {
    QMessageBox::StandardButton button;
    int answer;
};

// The order of the list counts, because the default-button flag is an index into it. Unknown types
// get a lone OK.
std::vector<ButtonChoice> buttonsFor(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return { { QMessageBox::Ok, IDOK }, { QMessageBox::Cancel, IDCANCEL } };
    case MB_ABORTRETRYIGNORE:
        return { { QMessageBox::Abort, IDABORT }, { QMessageBox::Retry, IDRETRY },
            { QMessageBox::Ignore, IDIGNORE } };
    case MB_YESNOCANCEL:
        return { { QMessageBox::Yes, IDYES }, { QMessageBox::No, IDNO },
            { QMessageBox::Cancel, IDCANCEL } };
    case MB_YESNO:
        return { { QMessageBox::Yes, IDYES }, { QMessageBox::No, IDNO } };
    case MB_RETRYCANCEL:
        return { { QMessageBox::Retry, IDRETRY }, { QMessageBox::Cancel, IDCANCEL } };
    }
    return { { QMessageBox::Ok, IDOK } };
}

QMessageBox::Icon iconFor(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

int showRealMessageBox(ModalPrompt& prompt)
{
    // Qt can't create widgets without an application object, so the answer is 0, which matches no
    // button.
    if (!qApp)
        return 0;
    CWnd* owner = CWnd::FromHandlePermanent(prompt.owner);
    // The parent is the owner's top-level window, even if the owner is a child control; an unknown
    // handle leaves the box without a parent.
    QWidget* parent = owner ? owner->windowWidget()->window() : nullptr;
    QString text = QString::fromUtf8(prompt.text.c_str());
    text.replace("\r\n", "\n");
    QMessageBox box(iconFor(prompt.flags), QString::fromUtf8(prompt.caption.c_str()), text,
        QMessageBox::NoButton, parent);
    const std::vector<ButtonChoice> choices = buttonsFor(prompt.flags);
    for (const ButtonChoice& choice : choices)
        box.addButton(choice.button);
    // The default button's number sits in bits 8 to 11: MB_DEFBUTTON2 is 0x100, which gives index
    // 1, the second button. An index past the list is ignored and Qt picks the default.
    const size_t defaultIndex = ((prompt.flags & MB_DEFMASK) >> 8);
    if (defaultIndex < choices.size())
        box.setDefaultButton(choices[defaultIndex].button);
    // Ties Escape and the close box to Cancel where the type offers it.
    for (const ButtonChoice& choice : choices)
        if (choice.answer == IDCANCEL)
            box.setEscapeButton(choice.button);
    box.setWindowModality(Qt::ApplicationModal);
    if (prompt.flags & (MB_SYSTEMMODAL | MB_TOPMOST))
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
    // The answer is found through the same list that made the buttons, so the two can't disagree.
    const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    for (const ButtonChoice& choice : choices)
        if (choice.button == pressed)
            return choice.answer;
    // Closed without a button: Cancel where there is one, else the only answer.
    return choices.size() == 1 ? choices.front().answer : IDCANCEL;
}

} // namespace

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    // Null strings are replaced here, since assigning a null pointer to a std::string is
    // undefined.
    ModalPrompt prompt;
    prompt.kind = lumora::afx::ModalKind::MessageBox;
    prompt.owner = owner;
    prompt.caption = caption ? caption : "Error";
    prompt.text = text ? text : "";
    prompt.flags = type;
    return lumora::afx::runModal(prompt, showRealMessageBox);
}

int AfxMessageBox(LPCSTR text, UINT type, UINT)
{
    // Without a main window the box has no owner. The unnamed help id is ignored.
    CWnd* owner = AfxGetMainWnd();
    return MessageBox(owner ? owner->m_hWnd : 0, text, AfxGetAppName(), type);
}

int AfxMessageBox(UINT promptId, UINT type, UINT helpId)
{
    CString text;
    // The loaded string is a local that outlives the modal call, so the pointer passed on stays
    // valid.
    AfxLoadString(promptId, text);
    return AfxMessageBox(text.GetString(), type, helpId);
}
