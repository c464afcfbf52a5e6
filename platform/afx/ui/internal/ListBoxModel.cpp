/*
 * Keeps the items of a list box together with three positions, the caret, the anchor and the top
 * item, and applies program requests and user input to them. Clicks, drags and keys end in a few
 * helpers that rewrite the selected flags, and compare the state before and after to report a
 * change. Insertion and removal move the caret and anchor along with their items. In an empty list
 * the positions rest at 0, so they may be used as indexes only after a check of the count.
 */
#include "platform/afx/ui/internal/ListBoxModel.h"

#include "platform/afx/ui/ControlStyles.h"
#include "platform/afx/ui/VirtualKeys.h"

#include <algorithm>
#include <strings.h>

namespace lumora::afx {

ListBoxModel::ListBoxModel(Selection mode, bool sorted)
    : m_mode(mode)
    , m_sorted(sorted)
{ }

// The pointer leads into the vector, so it is good only until items are next added, inserted,
// removed or cleared.
const ListBoxModel::Item* ListBoxModel::item(int index) const
{
    return valid(index) ? &m_items[static_cast<size_t>(index)] : nullptr;
}

int ListBoxModel::add(std::string text, UINT_PTR data)
{
    if (!m_sorted)
        return insert(-1, std::move(text), data);
    // The list's sort order ignores letter case, as the system's does.
    auto place = std::find_if(m_items.begin(), m_items.end(),
        [&text](const Item& item) { return strcasecmp(item.text.c_str(), text.c_str()) > 0; });
    // The place is before the first item that sorts after the new text, so equal texts keep the
    // order in which they were added: "banana" added to "apple", "Banana" gets index 2. With no
    // such item the place is the end.
    return insert(static_cast<int>(place - m_items.begin()), std::move(text), data);
}

int ListBoxModel::insert(int index, std::string text, UINT_PTR data)
{
    if (index == -1)
        index = count();
    if (index < 0 || index > count())
        return LB_ERR;
    m_items.insert(m_items.begin() + index, Item { std::move(text), data, false });
    // An item inserted at or before the caret pushes it down, so the caret stays on the item it
    // was on. The count test leaves out the first item of an empty list, where the caret must
    // remain 0 and not become 1.
    if (count() > 1 && m_caret >= index)
        ++m_caret;
    if (count() > 1 && m_anchor >= index)
        ++m_anchor;
    return index;
}

int ListBoxModel::remove(int index)
{
    if (!valid(index))
        return LB_ERR;
    m_items.erase(m_items.begin() + index);
    // A position behind the removed item moves up with its item: caret 3 becomes 2 when item 1
    // goes. A position on the removed item stays and so names the next one, or the new last one
    // when the end was removed. An emptied list gives 0.
    auto follow = [this, index](int& position) {
        if (position > index)
            --position;
        position = std::clamp(position, 0, std::max(0, count() - 1));
    };
    follow(m_caret);
    follow(m_anchor);
    m_top = std::clamp(m_top, 0, std::max(0, count() - 1));
    return count();
}

void ListBoxModel::clear()
{
    m_items.clear();
    m_caret = 0;
    m_anchor = 0;
    m_top = 0;
}

bool ListBoxModel::setData(int index, UINT_PTR data)
{
    if (!valid(index))
        return false;
    m_items[static_cast<size_t>(index)].data = data;
    return true;
}

int ListBoxModel::currentSelection() const
{
    if (count() == 0)
        return LB_ERR;
    if (multiple())
        return m_caret;
    for (int index = 0; index < count(); ++index)
        if (m_items[static_cast<size_t>(index)].selected)
            return index;
    return LB_ERR;
}

int ListBoxModel::setCurrentSelection(int index)
{
    if (multiple() || m_mode == Selection::None)
        return LB_ERR;
    // Clearing answers LB_ERR although it succeeds, as LB_SETCURSEL does. The caret and the anchor
    // keep their places.
    if (index == -1) {
        for (Item& item : m_items)
            item.selected = false;
        return LB_ERR;
    }
    if (!valid(index))
        return LB_ERR;
    selectOnly(index);
    m_caret = m_anchor = index;
    return index;
}

bool ListBoxModel::isSelected(int index) const
{
    return valid(index) && m_items[static_cast<size_t>(index)].selected;
}

int ListBoxModel::setSelected(int index, bool selected)
{
    if (!multiple())
        return LB_ERR;
    if (index == -1) {
        for (Item& item : m_items)
            item.selected = selected;
        return LB_OKAY;
    }
    if (!valid(index))
        return LB_ERR;
    m_items[static_cast<size_t>(index)].selected = selected;
    // Deselecting, and the form for all items above, leave the caret and the anchor where they
    // are.
    if (selected)
        m_caret = m_anchor = index;
    return LB_OKAY;
}

// The bounds may come in either order. The lower one must be an item, while the upper one is cut
// to the end: 8 and 2 in a list of five items act on 2 to 4. The caret and the anchor do not move.
int ListBoxModel::selectRange(int first, int last, bool selected)
{
    if (!multiple())
        return LB_ERR;
    if (first > last)
        std::swap(first, last);
    if (!valid(first))
        return LB_ERR;
    last = std::min(last, count() - 1);
    for (int index = first; index <= last; ++index)
        m_items[static_cast<size_t>(index)].selected = selected;
    return LB_OKAY;
}

int ListBoxModel::selectedCount() const
{
    if (!multiple())
        return LB_ERR;
    return static_cast<int>(std::count_if(
        m_items.begin(), m_items.end(), [](const Item& item) { return item.selected; }));
}

std::vector<int> ListBoxModel::selectedItems() const
{
    std::vector<int> indexes;
    for (int index = 0; index < count(); ++index)
        if (m_items[static_cast<size_t>(index)].selected)
            indexes.push_back(index);
    return indexes;
}

int ListBoxModel::caret() const
{
    return count() == 0 ? LB_ERR : m_caret;
}

int ListBoxModel::setCaret(int index)
{
    if (!valid(index))
        return LB_ERR;
    m_caret = index;
    return LB_OKAY;
}

int ListBoxModel::setAnchor(int index)
{
    if (!valid(index))
        return LB_ERR;
    m_anchor = index;
    return LB_OKAY;
}

void ListBoxModel::selectOnly(int index)
{
    for (int each = 0; each < count(); ++each)
        m_items[static_cast<size_t>(each)].selected = each == index;
}

void ListBoxModel::selectBetween(int first, int last, bool clearOthers)
{
    if (first > last)
        std::swap(first, last);
    for (int index = 0; index < count(); ++index) {
        const bool inside = index >= first && index <= last;
        Item& item = m_items[static_cast<size_t>(index)];
        if (inside)
            item.selected = true;
        else if (clearOthers)
            item.selected = false;
    }
}

// The flags are compared with a copy taken before the click, so clicking the one selected item
// that is already the caret reports no change. A Shift-click leaves the anchor alone, which lets
// later ones turn about it: with anchor 2, Shift-clicking 5 selects 2 to 5, and then
// Shift-clicking 1 selects 1 to 2.
bool ListBoxModel::click(int index, bool shift, bool control)
{
    if (!valid(index) || m_mode == Selection::None)
        return false;
    const std::vector<Item> before = m_items;
    const int caretBefore = m_caret;
    if (m_mode == Selection::Single) {
        selectOnly(index);
        m_anchor = index;
    } else if (m_mode == Selection::Multiple) {
        m_items[static_cast<size_t>(index)].selected
            = !m_items[static_cast<size_t>(index)].selected;
        m_anchor = index;
    } else if (shift) {
        // Shift extends from the anchor; with Ctrl too the earlier selection stays.
        selectBetween(m_anchor, index, !control);
    } else if (control) {
        m_items[static_cast<size_t>(index)].selected
            = !m_items[static_cast<size_t>(index)].selected;
        m_anchor = index;
    } else {
        selectOnly(index);
        m_anchor = index;
    }
    m_caret = index;
    bool changed = m_caret != caretBefore;
    for (int each = 0; each < count() && !changed; ++each)
        changed = before[static_cast<size_t>(each)].selected
            != m_items[static_cast<size_t>(each)].selected;
    return changed;
}

// Mouse moves within the caret's item end at once, so they report no change. In an extended list
// the range from the anchor replaces the selection at each step, so dragging back shrinks it
// again.
bool ListBoxModel::dragTo(int index)
{
    if (!valid(index) || index == m_caret)
        return false;
    if (m_mode == Selection::Single)
        return click(index, false, false);
    if (m_mode != Selection::Extended)
        return false;
    selectBetween(m_anchor, index, true);
    m_caret = index;
    return true;
}

bool ListBoxModel::moveCaret(int target, bool shift, bool control)
{
    // The list must not be empty, since the upper bound would then be -1, below the lower one,
    // which std::clamp does not allow. key() checks this before it calls. The clamp also lets
    // callers pass targets beyond either end.
    target = std::clamp(target, 0, count() - 1);
    const std::vector<Item> before = m_items;
    const int caretBefore = m_caret;
    if (extended() && control && !shift) {
        // Ctrl moves the caret only, leaving the selection as it is.
        m_caret = target;
    } else if (extended() && shift) {
        selectBetween(m_anchor, target, !control);
        m_caret = target;
    } else if (m_mode == Selection::Multiple) {
        m_caret = target;
    } else {
        selectOnly(target);
        m_caret = m_anchor = target;
    }
    bool changed = m_caret != caretBefore;
    for (int each = 0; each < count() && !changed; ++each)
        changed = before[static_cast<size_t>(each)].selected
            != m_items[static_cast<size_t>(each)].selected;
    return changed;
}

// The result says whether the key was handled, and *changed whether it had an effect: Up on the
// first item, already the only one selected, returns true with *changed false.
bool ListBoxModel::key(UINT virtualKey, bool shift, bool control, int pageItems, bool* changed)
{
    *changed = false;
    if (count() == 0 || m_mode == Selection::None)
        return false;
    // Paging moves by at least one item, even when the window is too low to show a whole one.
    const int page = std::max(1, pageItems);
    switch (virtualKey) {
    case VK_UP:
        *changed = moveCaret(m_caret - 1, shift, control);
        return true;
    case VK_DOWN:
        *changed = moveCaret(m_caret + 1, shift, control);
        return true;
    case VK_PRIOR:
        *changed = moveCaret(m_caret - page, shift, control);
        return true;
    case VK_NEXT:
        *changed = moveCaret(m_caret + page, shift, control);
        return true;
    case VK_HOME:
        *changed = moveCaret(0, shift, control);
        return true;
    case VK_END:
        *changed = moveCaret(count() - 1, shift, control);
        return true;
    case VK_SPACE:
        // Space is left unhandled in a single-selection list. In an extended list it selects the
        // caret item alone, and with Ctrl toggles it.
        if (!multiple())
            return false;
        *changed = click(m_caret, shift, control || m_mode == Selection::Multiple);
        return true;
    }
    return false;
}

void ListBoxModel::setTopIndex(int index, int visibleItems)
{
    // The last page stays full: ten items with four visible allow a top of at most 6. When all
    // items fit, the top is 0.
    const int highest = std::max(0, count() - std::max(1, visibleItems));
    m_top = std::clamp(index, 0, highest);
}

// Scrolls no further than needed. With top 0 and four items visible, item 6 gives top 6 - 4 + 1 =
// 3, so items 3 to 6 show; an item already in view changes nothing.
void ListBoxModel::ensureVisible(int index, int visibleItems)
{
    const int shown = std::max(1, visibleItems);
    if (index < m_top)
        setTopIndex(index, shown);
    else if (index >= m_top + shown)
        setTopIndex(index - shown + 1, shown);
}

} // namespace lumora::afx
