/*
 * Exercises the list box selection rules on the bare model, with no window or application. The
 * parameterised test plays a row of clicks, keys and drags on a fresh ten-item list and compares
 * the final selection and caret. The remaining tests call the model directly to check deletion,
 * sorting, scrolling and the error results. Much of it turns on two positions: the anchor, where a
 * range starts, and the caret, where the last step landed.
 */
#include "platform/afx/ui/internal/ListBoxModel.h"
#include "platform/afx/ui/ControlStyles.h"
#include "platform/afx/ui/VirtualKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using lumora::afx::ListBoxModel;

namespace {

// Each text is the item's original index, so after a deletion the text still tells which item sits
// at a position.
ListBoxModel extendedList(int items)
{
    ListBoxModel model(ListBoxModel::Selection::Extended);
    for (int index = 0; index < items; ++index)
        model.add(std::to_string(index));
    return model;
}

// One user step on the list.
struct Step {
    enum Kind { Click, Key, Drag } kind;
    int value; // item index, or virtual key
    // Click and Key steps pass these on; a Drag step ignores them.
    bool shift = false;
    bool control = false;
};

struct SelectionCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> selected;
    int caret;
};

// GoogleTest picks this overload up by argument lookup and prints the row's name on failure
// instead of its raw bytes.
void PrintTo(const SelectionCase& row, std::ostream* out)
{
    *out << row.name;
}

class AfxUiListBoxSelection : public ::testing::TestWithParam<SelectionCase> { };

} // namespace

TEST_P(AfxUiListBoxSelection, extendedSelectionFollowsShiftAndCtrl)
{
    const SelectionCase& row = GetParam();
    ListBoxModel model = extendedList(10);
    // The 4 handed to key() is the page size, so page down from item 0 lands on item 4. State
    // carries over from step to step, and the result is compared after the last one.
    for (const Step& step : row.steps) {
        bool changed = false;
        if (step.kind == Step::Click)
            model.click(step.value, step.shift, step.control);
        else if (step.kind == Step::Drag)
            model.dragTo(step.value);
        else
            model.key(static_cast<UINT>(step.value), step.shift, step.control, 4, &changed);
    }
    EXPECT_EQ(model.selectedItems(), row.selected);
    EXPECT_EQ(model.caret(), row.caret);
}

// A Shift step replaces the range but keeps the anchor: click 5, Shift-click 7, Shift-click 3 ends
// with 3 to 5. A Ctrl-click toggles one item and moves caret and anchor to it, even when it
// removes the item: 1, then Ctrl on 4, 6 and 4 again leaves {1, 6} with the caret on 4. Ctrl+Shift
// adds the range from that anchor to what is already selected.
INSTANTIATE_TEST_SUITE_P(Rows, AfxUiListBoxSelection,
    ::testing::Values(SelectionCase { "plainClickSelectsOnlyThatItem",
                          { { Step::Click, 2 }, { Step::Click, 5 } }, { 5 }, 5 },
        SelectionCase { "shiftClickSelectsFromTheAnchor",
            { { Step::Click, 2 }, { Step::Click, 5, true } }, { 2, 3, 4, 5 }, 5 },
        SelectionCase { "shiftClickBackwardsKeepsTheAnchor",
            { { Step::Click, 5 }, { Step::Click, 7, true }, { Step::Click, 3, true } }, { 3, 4, 5 },
            3 },
        SelectionCase { "ctrlClickAddsAndRemovesOneItem",
            { { Step::Click, 1 }, { Step::Click, 4, false, true }, { Step::Click, 6, false, true },
                { Step::Click, 4, false, true } },
            { 1, 6 }, 4 },
        SelectionCase { "ctrlShiftClickAddsARangeToTheSelection",
            { { Step::Click, 1 }, { Step::Click, 4, false, true }, { Step::Click, 6, true, true } },
            { 1, 4, 5, 6 }, 6 },
        SelectionCase { "downArrowMovesTheSelection",
            { { Step::Click, 2 }, { Step::Key, VK_DOWN }, { Step::Key, VK_DOWN } }, { 4 }, 4 },
        SelectionCase { "shiftDownExtendsFromTheAnchor",
            { { Step::Click, 2 }, { Step::Key, VK_DOWN, true }, { Step::Key, VK_DOWN, true } },
            { 2, 3, 4 }, 4 },
        SelectionCase { "ctrlDownMovesOnlyTheCaret",
            { { Step::Click, 2 }, { Step::Key, VK_DOWN, false, true },
                { Step::Key, VK_DOWN, false, true } },
            { 2 }, 4 },
        SelectionCase { "ctrlSpaceTogglesTheCaretItem",
            { { Step::Click, 2 }, { Step::Key, VK_DOWN, false, true },
                { Step::Key, VK_SPACE, false, true } },
            { 2, 3 }, 3 },
        SelectionCase { "shiftEndSelectsToTheLastItem",
            { { Step::Click, 7 }, { Step::Key, VK_END, true } }, { 7, 8, 9 }, 9 },
        SelectionCase {
            "pageDownMovesByAPage", { { Step::Click, 0 }, { Step::Key, VK_NEXT } }, { 4 }, 4 },
        SelectionCase { "upAtTheTopStaysAtTheTop",
            { { Step::Click, 0 }, { Step::Key, VK_UP }, { Step::Key, VK_HOME } }, { 0 }, 0 },
        SelectionCase { "draggingExtendsFromWhereTheButtonWentDown",
            { { Step::Click, 3 }, { Step::Drag, 6 }, { Step::Drag, 5 } }, { 3, 4, 5 }, 5 }),
    [](const ::testing::TestParamInfo<SelectionCase>& info) {
        // The name becomes part of the test's name, so each row needs a unique one made of letters
        // and digits.
        return std::string(info.param.name);
    });

TEST(AfxUiListBoxModel, deletingItemsKeepsCaretAndSelectionOnTheSameItems)
{
    ListBoxModel model = extendedList(6);
    model.click(1, false, false);
    model.click(4, false, true);
    // remove() returns how many items are left, here 5 of 6.
    ASSERT_EQ(model.remove(2), 5);
    // Item 4 moved up to 3 and is still selected and the caret.
    EXPECT_EQ(model.selectedItems(), (std::vector<int> { 1, 3 }));
    EXPECT_EQ(model.caret(), 3);
    // The text proves that the caret followed the item itself and not its old index.
    EXPECT_EQ(model.item(3)->text, "4");
}

TEST(AfxUiListBoxModel, deletingTheLastItemsPullsTheCaretBack)
{
    ListBoxModel model = extendedList(5);
    model.click(4, false, false);
    model.remove(4);
    model.remove(3);
    // Each removal takes the caret's own item from the end, so the caret steps back to the new
    // last index: 4, then 3, then 2 with three items left.
    EXPECT_EQ(model.caret(), 2);
    model.clear();
    EXPECT_EQ(model.caret(), LB_ERR) << "an empty list has no current item";
}

TEST(AfxUiListBoxModel, selectingAnItemMakesItTheCaretAndAnchor)
{
    ListBoxModel model = extendedList(5);
    // Index -1 addresses all items at once, here to clear the selection.
    ASSERT_EQ(model.setSelected(-1, false), LB_OKAY);
    ASSERT_EQ(model.setSelected(3, true), LB_OKAY);
    EXPECT_EQ(model.caret(), 3);
    // A Shift-click now extends from the selected item.
    model.click(1, true, false);
    EXPECT_EQ(model.selectedItems(), (std::vector<int> { 1, 2, 3 }));
}

TEST(AfxUiListBoxModel, messagesThatDoNotFitTheSelectionModelFail)
{
    // Each call belongs to one selection model: setSelected and selectedCount fail on a
    // single-selection list, and setCurrentSelection fails on an extended one.
    ListBoxModel single(ListBoxModel::Selection::Single);
    single.add("a");
    EXPECT_EQ(single.setSelected(0, true), LB_ERR);
    EXPECT_EQ(single.selectedCount(), LB_ERR);
    EXPECT_EQ(single.setCurrentSelection(0), 0);

    ListBoxModel extended = extendedList(2);
    EXPECT_EQ(extended.setCurrentSelection(0), LB_ERR);
    EXPECT_EQ(extended.setSelected(7, true), LB_ERR);
    // Unlike in setSelected, -1 does not mean all items here; it is refused and the count stays at
    // 2.
    EXPECT_EQ(extended.remove(-1), LB_ERR);
    EXPECT_EQ(extended.count(), 2);
}

TEST(AfxUiListBoxModel, sortedListsInsertIgnoringCase)
{
    // The second argument turns sorting on, so positions follow the text and not the order of
    // adding.
    ListBoxModel model(ListBoxModel::Selection::Single, true);
    model.add("pear");
    model.add("Apple");
    model.add("banana");
    EXPECT_EQ(model.item(0)->text, "Apple");
    EXPECT_EQ(model.item(1)->text, "banana");
    EXPECT_EQ(model.item(2)->text, "pear");
}

TEST(AfxUiListBoxModel, topIndexStaysWithinTheItems)
{
    ListBoxModel model = extendedList(10);
    // With ten items and four visible rows, the highest top index is 10 - 4 = 6, so 20 is cut down
    // to 6.
    model.setTopIndex(20, 4);
    EXPECT_EQ(model.topIndex(), 6);
    model.ensureVisible(2, 4);
    EXPECT_EQ(model.topIndex(), 2);
    // An item below the view becomes the last visible row: 9 - 4 + 1 = 6. An item above it, like 2
    // before, becomes the first.
    model.ensureVisible(9, 4);
    EXPECT_EQ(model.topIndex(), 6);
}
