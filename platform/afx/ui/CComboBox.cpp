/*
 * Puts the combo-box message interface on top of a Qt combo box. The public methods pack their
 * arguments into CB_ messages and go through SendMessage; DefWindowProc carries them out on the
 * native box, which holds the items, their data and the selection. In the other direction,
 * NativeComboBox turns the user's opening, picking and closing into CBN_ notifications. Signals
 * are blocked while a message is handled, which keeps changes by the program apart from picks by
 * the user.
 */
#include "platform/afx/ui/CComboBox.h"

#include "platform/afx/ui/internal/ControlSupport.h"
#include "platform/afx/ui/internal/WindowState.h"

#include <QComboBox>
#include <QLineEdit>

using namespace lumora::afx;

namespace {

// The system's notifications of a list that opens, closes and is picked from.
class NativeComboBox : public QComboBox {
public:
    NativeComboBox(CWnd* owner, QWidget* parent)
        : QComboBox(parent)
        , m_owner(owner)
    {
        // Qt emits activated() for a choice by the user, not for setCurrentIndex. The window
        // handle is tested again between the two notifications because the parent may destroy the
        // window while answering the first.
        QObject::connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) {
            m_picked = true;
            notifyParent(m_owner, CBN_SELENDOK);
            if (m_owner->m_hWnd)
                notifyParent(m_owner, CBN_SELCHANGE);
        });
    }

    void showPopup() override
    {
        // Both flags are set before the parent hears of the opening, so CB_GETDROPPEDSTATE already
        // answers TRUE inside its CBN_DROPDOWN handler.
        m_picked = false;
        m_open = true;
        notifyParent(m_owner, CBN_DROPDOWN);
        QComboBox::showPopup();
    }

    void hidePopup() override
    {
        QComboBox::hidePopup();
        // Closing a list that is not open must not send a second round of closing notifications.
        if (!m_open)
            return;
        m_open = false;
        // activated() comes after the popup closes for a mouse pick; look once the pick
        // had its chance.
        QPointer<NativeComboBox> self(this);
        // By the time the queued call runs, the widget may be deleted or its window destroyed,
        // hence both tests inside. With a pick the parent gets CBN_SELENDOK, CBN_SELCHANGE,
        // CBN_CLOSEUP; without one, CBN_SELENDCANCEL, CBN_CLOSEUP.
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (!self || !self->m_owner->m_hWnd)
                    return;
                if (!self->m_picked)
                    notifyParent(self->m_owner, CBN_SELENDCANCEL);
                notifyParent(self->m_owner, CBN_CLOSEUP);
            },
            Qt::QueuedConnection);
    }

    bool open() const { return m_open; }

private:
    CWnd* m_owner;
    bool m_picked = false;
    bool m_open = false;
};

// Searches in a circle and looks at the starting item last: with 4 items and startAfter 2 the
// order is 3, 0, 1, 2. A startAfter of -1 begins at item 0. Case is ignored, and without `exact` a
// matching beginning is enough.
int findItem(const QComboBox* box, int startAfter, LPCSTR text, bool exact)
{
    const QString wanted = qtext(text);
    const int count = box->count();
    for (int step = 1; step <= count; ++step) {
        const int index = (startAfter + step) % count;
        const QString item = box->itemText(index);
        if (exact ? item.compare(wanted, Qt::CaseInsensitive) == 0
                  : item.startsWith(wanted, Qt::CaseInsensitive))
            return index;
    }
    return CB_ERR;
}

// Adding an item selects nothing, as on the system (Qt selects a first item by itself).
void insertWithoutSelecting(QComboBox* box, int at, LPCSTR text)
{
    // Only a box that had no selection is reset; an existing selection is left to Qt, which keeps
    // it on the same item when rows shift. The stored 0 is the item data until CB_SETITEMDATA
    // replaces it.
    const int selected = box->currentIndex();
    box->insertItem(at, qtext(text), QVariant::fromValue<qulonglong>(0));
    if (selected < 0)
        box->setCurrentIndex(-1);
}

} // namespace

CComboBox::CComboBox() = default;

CComboBox::~CComboBox() = default;

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, "COMBOBOX", "", style | WS_CHILD, rect, parent, id);
}

void CComboBox::OnCreatingWindow(const CREATESTRUCT& cs)
{
    const DWORD style = static_cast<DWORD>(cs.style);
    auto* box = new NativeComboBox(this, this);
    // The low two bits are a number, not separate flags: CBS_DROPDOWNLIST (3) contains the bits of
    // both CBS_SIMPLE (1) and CBS_DROPDOWN (2), so the kinds must be compared whole.
    const DWORD kind = style & 0x3;
    box->setEditable(kind == CBS_DROPDOWN || kind == CBS_SIMPLE);
    // Otherwise Qt would add typed text to the list when the user presses Enter.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    // The line edit exists only once the box is editable, so this has to follow setEditable.
    // textEdited reports typing and stays silent when the program sets the text.
    if (box->lineEdit())
        QObject::connect(box->lineEdit(), &QLineEdit::textEdited, this,
            [this] { notifyParent(this, CBN_EDITCHANGE); });
    setNativeControl(box);
}

void CComboBox::OnWindowCreated()
{
    // The given height is the open list's; the closed control is one line high.
    if (auto* box = qobject_cast<QComboBox*>(nativeControl())) {
        const int lineHeight = box->sizeHint().height();
        // Must be read before the resize below shrinks the window to one line.
        const int listHeight = height();
        // One line is taken off for the closed control: a height of 120 with lines of 20 shows 120
        // / 20 - 1 = 5 items. The inner max prevents division by zero, the outer one keeps at
        // least one row.
        box->setMaxVisibleItems(std::max(1, listHeight / std::max(1, lineHeight) - 1));
        windowWidget()->resize(width(), lineHeight);
        reportGeometry();
    }
}

void CComboBox::OnWindowTextChanged()
{
    auto* box = qobject_cast<QComboBox*>(nativeControl());
    // A plain drop-down list shows one of its items, so new window text does not change it.
    if (box && box->isEditable())
        box->setEditText(qtext(windowState().text.GetString()));
}

int CComboBox::GetCount() const
{
    return static_cast<int>(const_cast<CComboBox*>(this)->SendMessage(CB_GETCOUNT));
}

int CComboBox::GetCurSel() const
{
    return static_cast<int>(const_cast<CComboBox*>(this)->SendMessage(CB_GETCURSEL));
}

int CComboBox::SetCurSel(int index)
{
    return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index)));
}

int CComboBox::AddString(LPCSTR text)
{
    return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}

int CComboBox::InsertString(int index, LPCSTR text)
{
    return static_cast<int>(
        SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}

int CComboBox::DeleteString(UINT index)
{
    return static_cast<int>(SendMessage(CB_DELETESTRING, index));
}

void CComboBox::ResetContent()
{
    SendMessage(CB_RESETCONTENT);
}

// No buffer size is passed along: `text` must have room for GetLBTextLen(index) bytes and the
// terminator.
int CComboBox::GetLBText(int index, LPSTR text) const
{
    return static_cast<int>(const_cast<CComboBox*>(this)->SendMessage(
        CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}

void CComboBox::GetLBText(int index, CString& text) const
{
    const int length = GetLBTextLen(index);
    // A bad index gives CB_ERR, which is negative, and leaves the caller with an empty string.
    if (length < 0) {
        text.Empty();
        return;
    }
    GetLBText(index, text.GetBuffer(length));
    text.ReleaseBuffer();
}

int CComboBox::GetLBTextLen(int index) const
{
    return static_cast<int>(
        const_cast<CComboBox*>(this)->SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index)));
}

DWORD_PTR CComboBox::GetItemData(int index) const
{
    return static_cast<DWORD_PTR>(
        const_cast<CComboBox*>(this)->SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
}

int CComboBox::SetItemData(int index, DWORD_PTR data)
{
    return static_cast<int>(
        SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}

int CComboBox::FindString(int startAfter, LPCSTR text) const
{
    return static_cast<int>(const_cast<CComboBox*>(this)->SendMessage(
        CB_FINDSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}

int CComboBox::FindStringExact(int startAfter, LPCSTR text) const
{
    return static_cast<int>(const_cast<CComboBox*>(this)->SendMessage(
        CB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}

int CComboBox::SelectString(int startAfter, LPCSTR text)
{
    return static_cast<int>(SendMessage(
        CB_SELECTSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}

void CComboBox::ShowDropDown(BOOL show)
{
    SendMessage(CB_SHOWDROPDOWN, show);
}

BOOL CComboBox::GetDroppedState() const
{
    return static_cast<BOOL>(const_cast<CComboBox*>(this)->SendMessage(CB_GETDROPPEDSTATE));
}

LRESULT CComboBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The qobject_cast only proves a QComboBox; the static_cast relies on OnCreatingWindow
    // installing a NativeComboBox and nothing else.
    auto* box = static_cast<NativeComboBox*>(qobject_cast<QComboBox*>(nativeControl()));
    if (!box)
        return CWnd::DefWindowProc(message, wParam, lParam);
    // Narrowing to 32 bits first brings back negative values, so a -1 widened to WPARAM reads as
    // -1 again.
    const int index = static_cast<int>(static_cast<LONG>(wParam));
    // Lasts until the message is answered. Notifications from showPopup and hidePopup still go
    // out, since they call notifyParent directly instead of emitting a signal.
    const QSignalBlocker quiet(box);
    switch (message) {
    case CB_ADDSTRING: {
        int at = box->count();
        // Goes in after items that compare equal: adding "b" to "A", "B", "c" gives index 2. This
        // relies on the list being in order already; CB_INSERTSTRING does not keep it so.
        if (GetStyle() & CBS_SORT) {
            at = 0;
            while (at < box->count()
                && box->itemText(at).compare(
                       qtext(reinterpret_cast<LPCSTR>(lParam)), Qt::CaseInsensitive)
                    <= 0)
                ++at;
        }
        insertWithoutSelecting(box, at, reinterpret_cast<LPCSTR>(lParam));
        return at;
    }
    case CB_INSERTSTRING: {
        // Any index outside 0 to count, -1 included, appends.
        const int at = index < 0 || index > box->count() ? box->count() : index;
        insertWithoutSelecting(box, at, reinterpret_cast<LPCSTR>(lParam));
        return at;
    }
    case CB_DELETESTRING:
        if (index < 0 || index >= box->count())
            return CB_ERR;
        box->removeItem(index);
        return box->count();
    case CB_RESETCONTENT:
        box->clear();
        return CB_OKAY;
    case CB_GETCOUNT:
        return box->count();
    case CB_GETCURSEL:
        return box->currentIndex();
    case CB_SETCURSEL:
        // -1 clears the selection and is returned as the index, which equals CB_ERR. An index out
        // of range also clears the selection, rather than leaving the old one.
        if (index < -1 || index >= box->count()) {
            box->setCurrentIndex(-1);
            return CB_ERR;
        }
        box->setCurrentIndex(index);
        return index;
    case CB_GETLBTEXT:
        if (index < 0 || index >= box->count())
            return CB_ERR;
        return copyText(utf8(box->itemText(index)), static_cast<WPARAM>(-1) >> 1, lParam);
    case CB_GETLBTEXTLEN:
        if (index < 0 || index >= box->count())
            return CB_ERR;
        return static_cast<LRESULT>(utf8(box->itemText(index)).size());
    case CB_GETITEMDATA:
        if (index < 0 || index >= box->count())
            return CB_ERR;
        return static_cast<LRESULT>(box->itemData(index).toULongLong());
    case CB_SETITEMDATA:
        if (index < 0 || index >= box->count())
            return CB_ERR;
        box->setItemData(index, QVariant::fromValue<qulonglong>(static_cast<qulonglong>(lParam)));
        return CB_OKAY;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
        return box->count() == 0
            ? CB_ERR
            : findItem(box, index, reinterpret_cast<LPCSTR>(lParam), message == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
        const int found = box->count() == 0
            ? CB_ERR
            : findItem(box, index, reinterpret_cast<LPCSTR>(lParam), false);
        // When nothing matches, the current selection stays.
        if (found != CB_ERR)
            box->setCurrentIndex(found);
        return found;
    }
    case CB_SHOWDROPDOWN:
        if (wParam)
            box->showPopup();
        else
            box->hidePopup();
        return TRUE;
    case CB_GETDROPPEDSTATE:
        // The flag drops as soon as the list hides, so this can answer FALSE before the queued
        // CBN_CLOSEUP arrives.
        return box->open() ? TRUE : FALSE;
    case WM_GETTEXT:
        // Read from the box itself, because the user may have typed or picked something since the
        // window text was last set.
        return copyText(utf8(box->currentText()), wParam, lParam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(utf8(box->currentText()).size());
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}
