/*
 * Puts a Qt text widget behind the edit-control message interface. Creation picks a QLineEdit or a
 * QPlainTextEdit by the ES_MULTILINE bit and registers it as the native control; later operations
 * find out by qobject_cast which of the two they have. The public calls for selection, limit,
 * replacing and line count send EM_ messages to the control itself and DefWindowProc carries them
 * out, so a caller that sends the message directly gets the same result. Changes travel the other
 * way, from the widget's textChanged signal to the parent as EN_CHANGE.
 */
#include "platform/afx/ui/CEdit.h"

#include "platform/afx/ui/internal/ControlSupport.h"
#include "platform/afx/ui/internal/WindowState.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTextBlock>
#include <QTextCursor>

using namespace lumora::afx;

CEdit::CEdit() = default;

CEdit::~CEdit() = default;

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, "EDIT", "", style | WS_CHILD, rect, parent, id);
}

void CEdit::OnCreatingWindow(const CREATESTRUCT& cs)
{
    const DWORD style = static_cast<DWORD>(cs.style);
    const QString text = qtext(cs.lpszName);
    if (style & ES_MULTILINE) {
        auto* edit = new QPlainTextEdit(this);
        edit->setPlainText(text);
        edit->setReadOnly((style & ES_READONLY) != 0);
        edit->setFrameShape((style & WS_BORDER) || (cs.dwExStyle & WS_EX_CLIENTEDGE)
                ? QFrame::StyledPanel
                : QFrame::NoFrame);
        // Either horizontal scrolling style turns wrapping off; with neither, lines wrap at the
        // widget's width.
        edit->setLineWrapMode((style & (ES_AUTOHSCROLL | WS_HSCROLL))
                ? QPlainTextEdit::NoWrap
                : QPlainTextEdit::WidgetWidth);
        edit->setVerticalScrollBarPolicy(
            (style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        // Connected only after the starting text is in place, so filling the new widget sends no
        // EN_CHANGE.
        QObject::connect(
            edit, &QPlainTextEdit::textChanged, this, [this] { notifyParent(this, EN_CHANGE); });
        setNativeControl(edit);
        return;
    }
    auto* edit = new QLineEdit(text, this);
    edit->setReadOnly((style & ES_READONLY) != 0);
    edit->setFrame((style & WS_BORDER) || (cs.dwExStyle & WS_EX_CLIENTEDGE));
    if (style & ES_PASSWORD)
        edit->setEchoMode(QLineEdit::Password);
    // The pattern also matches an empty text, so the user can clear the field. The edit is the
    // validator's parent and deletes it.
    if (style & ES_NUMBER)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    // ES_CENTER wins when both alignment bits are set.
    if (style & ES_CENTER)
        edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    else if (style & ES_RIGHT)
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QObject::connect(
        edit, &QLineEdit::textChanged, this, [this] { notifyParent(this, EN_CHANGE); });
    setNativeControl(edit);
}

std::string CEdit::currentText() const
{
    // Both casts give null while there is no native control; the text kept in the window state is
    // the answer then.
    if (auto* line = qobject_cast<QLineEdit*>(nativeControl()))
        return utf8(line->text());
    if (auto* area = qobject_cast<QPlainTextEdit*>(nativeControl()))
        return utf8(area->toPlainText());
    return windowState().text.str();
}

void CEdit::OnWindowTextChanged()
{
    const QString text = qtext(windowState().text.GetString());
    if (auto* line = qobject_cast<QLineEdit*>(nativeControl())) {
        // QLineEdit emits textChanged only if the text differs, so setting the same text again
        // sends no EN_CHANGE.
        line->setText(text);
    } else if (auto* area = qobject_cast<QPlainTextEdit*>(nativeControl())) {
        // The system's multi-line edit does not report text the program sets.
        const QSignalBlocker quiet(area);
        QString lines = text;
        area->setPlainText(lines.replace("\r\n", "\n"));
    }
}

void CEdit::SetSel(int start, int end, BOOL)
{
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
}

void CEdit::GetSel(int& start, int& end) const
{
    DWORD first = 0;
    DWORD last = 0;
    const_cast<CEdit*>(this)->SendMessage(
        EM_GETSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
    start = static_cast<int>(first);
    end = static_cast<int>(last);
}

BOOL CEdit::SetReadOnly(BOOL readOnly)
{
    return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly));
}

void CEdit::LimitText(int maximum)
{
    SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(maximum));
}

void CEdit::ReplaceSel(LPCSTR text, BOOL canUndo)
{
    SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text));
}

int CEdit::GetLineCount() const
{
    return static_cast<int>(const_cast<CEdit*>(this)->SendMessage(EM_GETLINECOUNT));
}

LRESULT CEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // At most one of these two is non-null, and both are null before the native control exists;
    // the cases below then change no widget and answer with defaults.
    auto* line = qobject_cast<QLineEdit*>(nativeControl());
    auto* area = qobject_cast<QPlainTextEdit*>(nativeControl());
    switch (message) {
    case WM_GETTEXT:
        return copyText(currentText(), wParam, lParam);
    case WM_GETTEXTLENGTH:
        // Counts the bytes of the same string WM_GETTEXT copies, not its characters.
        return static_cast<LRESULT>(currentText().size());
    case EM_SETSEL: {
        const int start = static_cast<int>(wParam);
        const int end = static_cast<int>(lParam);
        if (line) {
            const int length = static_cast<int>(line->text().size());
            // A negative start removes the selection and a negative end means the end of the text.
            // With 10 characters, (2, 5) selects 3 from position 2, and (0, -1) selects all 10.
            if (start < 0)
                line->deselect();
            else
                line->setSelection(start, (end < 0 || end > length ? length : end) - start);
        } else if (area) {
            QTextCursor cursor = area->textCursor();
            // characterCount() includes the closing paragraph separator: "abc" counts 4, and the
            // last valid cursor position is 3. Positions are clamped to that range because
            // QTextCursor refuses ones outside it.
            const int length = area->document()->characterCount() - 1;
            cursor.setPosition(std::clamp(start, 0, length));
            cursor.setPosition(
                end < 0 ? length : std::clamp(end, 0, length), QTextCursor::KeepAnchor);
            area->setTextCursor(cursor);
        }
        return 0;
    }
    case EM_GETSEL: {
        int start = 0;
        int end = 0;
        if (line && line->hasSelectedText()) {
            start = line->selectionStart();
            end = start + static_cast<int>(line->selectedText().size());
        } else if (line) {
            // Without a selection both ends are the cursor position.
            start = end = line->cursorPosition();
        } else if (area) {
            start = area->textCursor().selectionStart();
            end = area->textCursor().selectionEnd();
        }
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
        // The packed result holds 16 bits for each end, so positions above 65535 come through
        // whole only by way of the pointers.
        return MAKELONG(static_cast<WORD>(start), static_cast<WORD>(end));
    }
    case EM_SETREADONLY:
        if (line)
            line->setReadOnly(wParam != 0);
        if (area)
            area->setReadOnly(wParam != 0);
        // The stored style follows the widget, so GetStyle() reports the current read-only state
        // and not the one at creation.
        windowState().style = wParam ? (GetStyle() | ES_READONLY) : (GetStyle() & ~ES_READONLY);
        return TRUE;
    case EM_LIMITTEXT:
        // A limit of 0 selects 32767, which is also QLineEdit's own default. Text already longer
        // than a new limit is cut by the widget.
        if (line)
            line->setMaxLength(wParam == 0 ? 32767 : static_cast<int>(wParam));
        return 0;
    case EM_REPLACESEL:
        if (line)
            line->insert(qtext(reinterpret_cast<LPCSTR>(lParam)));
        if (area)
            area->insertPlainText(qtext(reinterpret_cast<LPCSTR>(lParam)));
        return 0;
    case EM_GETLINECOUNT:
        // An empty document still has one block, so the answer is at least 1.
        return area ? area->document()->blockCount() : 1;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}
