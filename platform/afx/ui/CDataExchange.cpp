/*
 * Moves values between a dialog's controls and its members, reading the controls when
 * m_bSaveAndValidate is set and writing them otherwise. Each DDX function first tests skip, then
 * asks the exchange for the control, which also notes it as the place where Fail puts the focus. A
 * refusal sets a flag that nothing here clears, so later calls on the same exchange return at once
 * and leave their members alone. The DDV checks are given a value, not a control, so each has to
 * follow directly after the DDX call that read it.
 */
#include "platform/afx/ui/CDataExchange.h"

#include "platform/afx/ui/CWnd.h"
#include "platform/afx/ui/FrameworkIds.h"
#include "platform/afx/ui/Resources.h"
#include "platform/afx/ui/WindowFunctions.h"
#include "platform/user/Messaging.h"
#include "platform/user/WindowRequests.h"

#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

// Blanks around the number are allowed; anything else is not a number.
std::optional<long long> parseInteger(const CString& text)
{
    const char* begin = text.GetString();
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    if (*begin == '\0')
        return std::nullopt;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    // No digits leaves end at begin. " 42 " passes and gives 42, while "1.5" stops at the point
    // and is refused by the check after the blanks.
    if (end == begin || errno != 0)
        return std::nullopt;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return std::nullopt;
    return value;
}

std::optional<double> parseNumber(const CString& text)
{
    const char* begin = text.GetString();
    char* end = nullptr;
    errno = 0;
    // Exponents are read too: "1e3" gives 1000, and "1e999" overflows, sets errno and is refused.
    const double value = std::strtod(begin, &end);
    if (end == begin || errno != 0)
        return std::nullopt;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return std::nullopt;
    return value;
}

// A handle without a CWnd gives an empty text, which both number parsers refuse.
CString controlText(HWND control)
{
    CString text;
    if (CWnd* window = CWnd::FromHandlePermanent(control))
        window->GetWindowText(text);
    return text;
}

// The message box comes first: it takes the focus while it is open, and Fail then puts the focus
// on the control.
void refuse(CDataExchange* exchange, UINT promptId)
{
    AfxMessageBox(promptId, MB_ICONEXCLAMATION);
    exchange->Fail();
}

// A null exchange counts as a failed one, so callers test this before they touch any member of it.
bool skip(CDataExchange* exchange)
{
    return !exchange || exchange->failed();
}

} // namespace

CDataExchange::CDataExchange(CWnd* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate)
    , m_pDlgWnd(dialog)
{ }

// A missing control overwrites the noted one with 0, so a Fail after it still refuses the exchange
// but moves no focus.
HWND CDataExchange::PrepareCtrl(int id)
{
    m_lastControl = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : 0;
    return m_lastControl;
}

HWND CDataExchange::PrepareEditCtrl(int id)
{
    return PrepareCtrl(id);
}

void CDataExchange::Fail()
{
    m_failed = true;
    // Selecting from 0 to -1 marks the whole text, so the next typing replaces the refused value.
    if (m_lastControl) {
        ::SetFocus(m_lastControl);
        ::SendMessage(m_lastControl, EM_SETSEL, 0, -1);
    }
}

namespace {

// The message that puts a number in. It is built per control kind because the value travels in
// wParam for checks and list selections but in lParam for sliders.
struct SetMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A number a control keeps: read back with one message, put in with another.
template <typename MakeSet>
void exchangeNumber(CDataExchange* exchange, int id, int& value, UINT getMessage, MakeSet makeSet)
{
    if (skip(exchange))
        return;
    const HWND control = exchange->PrepareCtrl(id);
    if (!control)
        return;
    if (exchange->m_bSaveAndValidate) {
        value = static_cast<int>(::SendMessage(control, getMessage, 0, 0));
        return;
    }
    const SetMessage set = makeSet(value);
    ::SendMessage(control, set.message, set.wParam, set.lParam);
}

} // namespace

void DDX_Text(CDataExchange* exchange, int id, CString& value)
{
    if (skip(exchange))
        return;
    // A dialog without this control is no failure: the member keeps its value and the exchange
    // goes on.
    const HWND control = exchange->PrepareEditCtrl(id);
    if (!control)
        return;
    if (exchange->m_bSaveAndValidate)
        value = controlText(control);
    else
        ::SetWindowText(control, value.GetString());
}

namespace {

// An integer typed into an edit, refused when it is no integer or does not fit `Number`.
template<typename Number>
void exchangeInteger(CDataExchange* exchange, int id, Number& value)
{
    if (skip(exchange))
        return;
    const HWND control = exchange->PrepareEditCtrl(id);
    if (!control)
        return;
    if (!exchange->m_bSaveAndValidate) {
        ::SetWindowText(control, std::to_string(value).c_str());
        return;
    }
    const auto read = parseInteger(controlText(control));
    // The comparison is made in long long, before narrowing. 3000000000 is thus refused for an int
    // but fits a UINT, and -1 is refused for a UINT instead of wrapping to a large number.
    if (!read || *read < static_cast<long long>(std::numeric_limits<Number>::min())
        || *read > static_cast<long long>(std::numeric_limits<Number>::max())) {
        refuse(exchange, AFX_IDP_PARSE_INT);
        return;
    }
    value = static_cast<Number>(*read);
}

} // namespace

void DDX_Text(CDataExchange* exchange, int id, int& value)
{
    exchangeInteger(exchange, id, value);
}

void DDX_Text(CDataExchange* exchange, int id, UINT& value)
{
    exchangeInteger(exchange, id, value);
}

void DDX_Text(CDataExchange* exchange, int id, double& value)
{
    if (skip(exchange))
        return;
    const HWND control = exchange->PrepareEditCtrl(id);
    if (!control)
        return;
    if (!exchange->m_bSaveAndValidate) {
        char text[64];
        // Fifteen significant digits show 0.1 as "0.1", where seventeen would show
        // 0.10000000000000001. The longest result, with sign, point and exponent, is well below 64
        // characters.
        std::snprintf(text, sizeof text, "%.15g", value);
        ::SetWindowText(control, text);
        return;
    }
    const auto read = parseNumber(controlText(control));
    if (!read) {
        refuse(exchange, AFX_IDP_PARSE_REAL);
        return;
    }
    value = *read;
}

void DDX_Check(CDataExchange* exchange, int id, int& value)
{
    exchangeNumber(exchange, id, value, BM_GETCHECK, [](int v) {
        return SetMessage { BM_SETCHECK, static_cast<WPARAM>(v), 0 };
    });
}

// The value counts radio buttons only; other controls inside the group are passed over. With three
// buttons and the second checked, it reads as 1.
void DDX_Radio(CDataExchange* exchange, int firstId, int& value)
{
    if (skip(exchange))
        return;
    const HWND first = exchange->PrepareCtrl(firstId);
    CWnd* dialog = exchange->m_pDlgWnd;
    if (!first || !dialog)
        return;
    // The group: the first button and the radio buttons after it up to the next group.
    std::vector<CWnd*> group;
    bool inGroup = false;
    // The walk relies on the order of the dialog's children: the buttons of a group must follow
    // its first one.
    for (QObject* child : dialog->children()) {
        auto* control = dynamic_cast<CWnd*>(child);
        if (!control || !control->m_hWnd)
            continue;
        if (control->m_hWnd == first) {
            // The first button usually carries WS_GROUP itself, so the test for the next group
            // applies only to controls after it.
            inGroup = true;
        } else if (inGroup && (control->GetStyle() & WS_GROUP)) {
            break;
        }
        const DWORD type = control->GetStyle() & BS_TYPEMASK;
        if (inGroup && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON))
            group.push_back(control);
    }
    if (exchange->m_bSaveAndValidate) {
        // Stays -1 when no button is checked; if several are, the last one wins.
        value = -1;
        for (size_t index = 0; index < group.size(); ++index)
            if (group[index]->SendMessage(BM_GETCHECK) == BST_CHECKED)
                value = static_cast<int>(index);
        return;
    }
    // Every button is set, not just the chosen one, so the old choice is cleared. A value of -1
    // matches no index and unchecks the whole group.
    for (size_t index = 0; index < group.size(); ++index)
        group[index]->SendMessage(
            BM_SETCHECK, static_cast<int>(index) == value ? BST_CHECKED : BST_UNCHECKED);
}

// With no selection the control answers CB_ERR, which is -1, and writing -1 back clears the
// selection, so "none" survives the round trip.
void DDX_CBIndex(CDataExchange* exchange, int id, int& index)
{
    exchangeNumber(exchange, id, index, CB_GETCURSEL, [](int v) {
        return SetMessage { CB_SETCURSEL, static_cast<WPARAM>(v), 0 };
    });
}

void DDX_CBString(CDataExchange* exchange, int id, CString& value)
{
    if (skip(exchange))
        return;
    const HWND control = exchange->PrepareCtrl(id);
    if (!control)
        return;
    if (exchange->m_bSaveAndValidate) {
        value = controlText(control);
        return;
    }
    // The start index -1 makes the search begin at the first item. If no item matches, the value
    // is set as the window text, so a string outside the list can still show.
    if (::SendMessage(control, CB_SELECTSTRING, static_cast<WPARAM>(-1),
            reinterpret_cast<LPARAM>(value.GetString()))
        == CB_ERR)
        ::SetWindowText(control, value.GetString());
}

void DDX_LBIndex(CDataExchange* exchange, int id, int& index)
{
    exchangeNumber(exchange, id, index, LB_GETCURSEL, [](int v) {
        return SetMessage { LB_SETCURSEL, static_cast<WPARAM>(v), 0 };
    });
}

void DDX_Slider(CDataExchange* exchange, int id, int& value)
{
    exchangeNumber(exchange, id, value, TBM_GETPOS, [](int v) {
        return SetMessage { TBM_SETPOS, TRUE, v };
    });
}

// Works in either direction. A control object that already has a window is left alone, so the
// first exchange binds it and later UpdateData calls do not subclass it again.
void DDX_Control(CDataExchange* exchange, int id, CWnd& control)
{
    if (skip(exchange) || control.m_hWnd)
        return;
    const HWND window = exchange->PrepareCtrl(id);
    if (window)
        control.SubclassWindow(window);
}

void DDV_MinMaxInt(CDataExchange* exchange, int value, int minimum, int maximum)
{
    // Limits are checked only while reading; values the program puts into the controls are not
    // questioned.
    if (skip(exchange) || !exchange->m_bSaveAndValidate)
        return;
    // Both limits are allowed: with 1 and 10, the values 1 and 10 pass and 11 is refused. The DDX
    // call has already stored the value in the member, so a refusal does not bring the old one
    // back.
    if (value >= minimum && value <= maximum)
        return;
    CString prompt;
    prompt.Format("Please enter an integer between %d and %d.", minimum, maximum);
    AfxMessageBox(prompt.GetString(), MB_ICONEXCLAMATION);
    exchange->Fail();
}

void DDV_MaxChars(CDataExchange* exchange, const CString& value, int count)
{
    // A text of exactly `count` passes: with 8, a length of 8 is accepted and 9 is refused.
    if (skip(exchange) || !exchange->m_bSaveAndValidate || value.GetLength() <= count)
        return;
    CString prompt;
    prompt.Format("Enter no more than %d characters.", count);
    AfxMessageBox(prompt.GetString(), MB_ICONEXCLAMATION);
    exchange->Fail();
}
