#pragma once

// A list box, drawn and driven by the framework itself so that it behaves as the system's
// does: items with a text and a number, one column, the selection models of the styles
// (LBS_MULTIPLESEL, LBS_EXTENDEDSEL: Shift and Ctrl with keys and mouse, a caret item and
// an anchor), a vertical scroll bar (WS_VSCROLL) that moves by items, and the LB_ messages.
//
// Owner drawing (LBS_OWNERDRAWFIXED): the list asks its parent for the item height once
// (WM_MEASUREITEM) and has every visible item drawn by it (WM_DRAWITEM with a device
// context of the list's window, the item's rectangle and its state: ODS_SELECTED,
// ODS_FOCUS for the caret while the list has the focus). Parents offer both to the list
// object first, so a list class overrides DrawItem and MeasureItem.
//
// With LBS_WANTKEYBOARDINPUT each key the list would act on goes to its parent first as
// WM_VKEYTOITEM (the list object's VKeyToItem): -2 means handled, -1 the list's own
// handling, an index the list's own handling from that item.
//
// Notifications (LBS_NOTIFY): LBN_SELCHANGE after a click or key changed the selection or
// the caret (not after LB_ messages), LBN_DBLCLK for a double click.
//
// The list keeps its items and selection with its window, not in this object, so an object
// made later (SubclassDlgItem) sees the items.

#include "platform/afx/ui/CWnd.h"

namespace lumora::afx {
class ListBoxModel;
}

class CListBox : public CWnd {
public:
    CListBox();
    ~CListBox() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetSel(int index) const;
    // `index` -1: every item. Multiple-selection lists only.
    int SetSel(int index, BOOL select = TRUE);
    int GetSelCount() const;
    int GetSelItems(int maximum, LPINT items) const;
    int SelItemRange(BOOL select, int first, int last);
    int GetCaretIndex() const;
    int SetCaretIndex(int index, BOOL scroll = TRUE);
    int GetAnchorIndex() const;
    void SetAnchorIndex(int index);
    int GetTopIndex() const;
    int SetTopIndex(int index);

    int AddString(LPCSTR text);
    int InsertString(int index, LPCSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetText(int index, LPSTR buffer) const;
    void GetText(int index, CString& text) const;
    int GetTextLen(int index) const;
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    void* GetItemDataPtr(int index) const;
    int SetItemDataPtr(int index, void* data);
    int GetItemRect(int index, LPRECT rect) const;
    int GetItemHeight(int index) const;
    int SetItemHeight(int index, UINT height);
    UINT ItemFromPoint(CPoint point, BOOL& outside) const;
    int FindString(int startAfter, LPCSTR text) const;
    int FindStringExact(int startAfter, LPCSTR text) const;

    // Owner drawing and keys, called through the parent.
    virtual void DrawItem(LPDRAWITEMSTRUCT drawItem);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT measureItem);
    virtual int VKeyToItem(UINT key, UINT index);
    virtual int CharToItem(UINT key, UINT index);

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnCreatingWindow(const CREATESTRUCT& cs) override;
    void OnWindowCreated() override;

private:
    lumora::afx::ListBoxModel& model() const;
    int itemHeight() const;
    int visibleItems() const;
    void paintItems();
    void updateScrollBar();
    void scrollTo(int top);
    void userChanged(bool changed);
    LRESULT onKey(UINT key);
    LRESULT onMouse(UINT message, WPARAM flags, CPoint point);
    int itemAt(CPoint point, bool* outside) const;
};
