#pragma once

// The items and the selection of a list box, without any window: what LB_ messages ask and
// what clicks and keys do to it.
//
// Selection models: single (one selected item, which is also the caret), multiple (a click
// toggles), extended (a click selects one item; Shift extends from the anchor to the caret;
// Ctrl adds or removes one item, or with Shift adds a range). The caret is the item with
// the focus; the anchor is where a Shift-extension starts.
//
// Indexes are from 0; operations on an index outside the items fail with LB_ERR and change
// nothing. Every user operation reports whether the selection or the caret changed, which
// is when the list notifies its parent.

#include "platform/kernel/WinTypes.h"

#include <string>
#include <vector>

namespace lumora::afx {

class ListBoxModel {
public:
    enum class Selection { Single, Multiple, Extended, None };

    struct Item {
        std::string text;
        UINT_PTR data = 0;
        bool selected = false;
    };

    explicit ListBoxModel(Selection mode = Selection::Single, bool sorted = false);

    Selection mode() const { return m_mode; }
    int count() const { return static_cast<int>(m_items.size()); }
    const Item* item(int index) const;

    // The new item's index (sorted lists insert in text order).
    int add(std::string text, UINT_PTR data = 0);
    // -1 appends. The index inserted at, or LB_ERR.
    int insert(int index, std::string text, UINT_PTR data = 0);
    // The number of items left, or LB_ERR.
    int remove(int index);
    void clear();
    bool setData(int index, UINT_PTR data);

    // LB_GETCURSEL: the selected item of a single-selection list, the caret otherwise.
    int currentSelection() const;
    // LB_SETCURSEL: single selection only (LB_ERR otherwise); -1 clears.
    int setCurrentSelection(int index);
    bool isSelected(int index) const;
    // LB_SETSEL: `index` -1 is every item. Selecting one item makes it the caret and the
    // anchor. Multiple and extended lists only.
    int setSelected(int index, bool selected);
    int selectRange(int first, int last, bool selected);
    int selectedCount() const;
    std::vector<int> selectedItems() const;

    // -1 for an empty list.
    int caret() const;
    int setCaret(int index);
    int anchor() const { return m_anchor; }
    int setAnchor(int index);

    // User actions. `pageItems` is how many items one page shows.
    bool click(int index, bool shift, bool control);
    bool dragTo(int index);
    // Up, Down, Page Up/Down, Home, End and Space (virtual-key codes); false for other keys.
    bool key(UINT virtualKey, bool shift, bool control, int pageItems, bool* changed);

    int topIndex() const { return m_top; }
    // Keeps the top within 0 .. count - visibleItems.
    void setTopIndex(int index, int visibleItems);
    // Scrolls so that `index` is in view.
    void ensureVisible(int index, int visibleItems);

private:
    bool extended() const { return m_mode == Selection::Extended; }
    bool multiple() const { return m_mode == Selection::Multiple || m_mode == Selection::Extended; }
    bool valid(int index) const { return index >= 0 && index < count(); }
    void selectOnly(int index);
    void selectBetween(int first, int last, bool clearOthers);
    bool moveCaret(int target, bool shift, bool control);

    Selection m_mode;
    bool m_sorted;
    std::vector<Item> m_items;
    int m_caret = 0;
    int m_anchor = 0;
    int m_top = 0;
};

} // namespace lumora::afx
