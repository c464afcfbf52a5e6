/*
 * Drives real list box windows with simulated mouse and key input and with window messages, then
 * checks selection, drawing, scrolling and notifications. The list under test records its draw,
 * measure and key callbacks, while its parent counts the notification codes it receives. The
 * fixture creates the parent first, then the list with twelve items of which five fit, and
 * destroys them in the opposite order. Posted messages and deferred deletions need settle() to
 * run.
 */
#include "platform/afx/ui/CListBox.h"
#include "platform/afx/ui/VirtualKeys.h"
#include "platform/afx/ui/gdi/CDC.h"
#include "platform/afx/ui/tests/GuiTestSupport.h"
#include "platform/user/Messaging.h"

#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace lumora::afx;
using namespace lumora::afx::testing;

namespace {

constexpr UINT kListId = 1;
constexpr int kItemHeight = 20;

// A thumbnail-like list: it draws its own cells, answers the item height and sees keys.
class DrawnList : public CListBox {
public:
    // Values copied out of the draw structure so a test can check them after painting has
    // finished.
    struct Drawn {
        UINT item;
        UINT state;
        CRect place;
        bool hadDeviceContext;
    };

    void DrawItem(LPDRAWITEMSTRUCT draw) override
    {
        CDC* dc = CDC::FromHandle(draw->hDC);
        drawn.push_back({ draw->itemID, draw->itemState, draw->rcItem, dc != nullptr });
        if (dc)
            dc->FillSolidRect(
                &draw->rcItem, (draw->itemState & ODS_SELECTED) ? RGB(255, 0, 0) : RGB(0, 0, 255));
    }
    void MeasureItem(LPMEASUREITEMSTRUCT measure) override
    {
        // Counted so that a test can check that the height is asked for a single time.
        ++measured;
        measure->itemHeight = kItemHeight;
    }
    int VKeyToItem(UINT key, UINT) override
    {
        keys.push_back(key);
        // Returning -1 asks the list to carry on with its default handling, so recorded keys still
        // move the caret and the selection.
        return -1;
    }

    std::vector<Drawn> drawn;
    std::vector<UINT> keys;
    int measured = 0;
};

// The list's parent: counts the notifications the list sends it.
class ListHost : public CWnd {
public:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // WM_COMMAND carries the control id in the low word and the notification code in the high
        // word. The base class still gets the message afterwards, so normal routing continues.
        if (LOWORD(wParam) == kListId)
            ++notifications[HIWORD(wParam)];
        return CWnd::OnCommand(wParam, lParam);
    }
    // Reading a code that has not arrived creates it with 0, so tests can compare counts without
    // looking the key up first.
    std::map<UINT, int> notifications;
};

class AfxUiListBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before any widget window is created.
        application();
        ASSERT_TRUE(host.CreateEx(
            0, nullptr, "list host", WS_POPUP | WS_VISIBLE, 50, 50, 200, 200, 0, nullptr));
        // Several tests rest on these styles: LBS_NOTIFY sends the parent its notifications,
        // LBS_WANTKEYBOARDINPUT leads to VKeyToItem, LBS_HASSTRINGS keeps the texts readable in an
        // owner-drawn list, and LBS_NOINTEGRALHEIGHT leaves the height at exactly five rows.
        ASSERT_TRUE(
            list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS
                    | LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_WANTKEYBOARDINPUT | LBS_NOINTEGRALHEIGHT,
                CRect(0, 0, 120, 5 * kItemHeight), &host, kListId));
        // Texts are ten times the index, so a text cannot be mistaken for a position: item 7 reads
        // "70".
        for (int index = 0; index < 12; ++index)
            list.AddString(std::to_string(index * 10).c_str());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.windowWidget()));
        settle();
    }

    void TearDown() override
    {
        // The child goes before its parent, and settle() then runs the deletions that were put
        // off.
        list.DestroyWindow();
        host.DestroyWindow();
        settle();
    }

    // The vertical middle of an item's row, counted from the first visible item. With the top
    // index at 5, item 7 gives (7 - 5) * 20 + 10 = 50. The item must be in view for the point to
    // hit it.
    QPoint pointOf(int item) const
    {
        return QPoint(10, (item - list.GetTopIndex()) * kItemHeight + kItemHeight / 2);
    }

    std::vector<int> selection() const
    {
        // GetSelCount can answer LB_ERR, which is negative; without the clamp the cast to size_t
        // would ask for an enormous vector.
        std::vector<int> items(static_cast<size_t>(std::max(0, list.GetSelCount())));
        list.GetSelItems(static_cast<int>(items.size()), items.data());
        return items;
    }

    // Declared before the list so that the list, as the later member, is destroyed first.
    ListHost host;
    DrawnList list;
};

} // namespace

TEST_F(AfxUiListBox, asksItsParentForTheItemHeightOnce)
{
    EXPECT_EQ(list.measured, 1);
    EXPECT_EQ(list.GetItemHeight(0), kItemHeight);
    CRect third;
    ASSERT_EQ(list.GetItemRect(2, &third), LB_OKAY);
    // Index 2 is the third row, so it spans 40 to 60 down and the full width across.
    EXPECT_EQ(third, CRect(0, 2 * kItemHeight, list.width(), 3 * kItemHeight));
}

TEST_F(AfxUiListBox, mouseClicksSelectWithShiftAndCtrl)
{
    QTest::mouseClick(&list, Qt::LeftButton, Qt::NoModifier, pointOf(1));
    EXPECT_EQ(selection(), (std::vector<int> { 1 }));
    QTest::mouseClick(&list, Qt::LeftButton, Qt::ShiftModifier, pointOf(4));
    EXPECT_EQ(selection(), (std::vector<int> { 1, 2, 3, 4 }));
    // Ctrl takes item 2 out of the range 1 to 4, yet the caret still moves to it.
    QTest::mouseClick(&list, Qt::LeftButton, Qt::ControlModifier, pointOf(2));
    EXPECT_EQ(selection(), (std::vector<int> { 1, 3, 4 }));
    EXPECT_EQ(list.GetCaretIndex(), 2);
    EXPECT_GE(host.notifications[LBN_SELCHANGE], 3);
}

TEST_F(AfxUiListBox, draggingWithTheButtonDownExtendsTheSelection)
{
    // The press sets the anchor at item 1, and each move with the button down stretches the range
    // to the item under the pointer.
    QTest::mousePress(&list, Qt::LeftButton, Qt::NoModifier, pointOf(1));
    QTest::mouseMove(&list, pointOf(2));
    QTest::mouseMove(&list, pointOf(3));
    QTest::mouseRelease(&list, Qt::LeftButton, Qt::NoModifier, pointOf(3));
    EXPECT_EQ(selection(), (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ(list.GetCaretIndex(), 3);
}

TEST_F(AfxUiListBox, keysMoveTheCaretAndExtendFromTheAnchor)
{
    QTest::mouseClick(&list, Qt::LeftButton, Qt::NoModifier, pointOf(2));
    QTest::keyClick(&list, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&list, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selection(), (std::vector<int> { 2, 3, 4 }));
    QTest::keyClick(&list, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(list.GetCaretIndex(), 5);
    EXPECT_EQ(selection(), (std::vector<int> { 2, 3, 4 })) << "Ctrl moves the caret only";
    QTest::keyClick(&list, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(selection(), (std::vector<int> { 2, 3, 4, 5 }));
    QTest::keyClick(&list, Qt::Key_End);
    EXPECT_EQ(selection(), (std::vector<int> { 11 }));
    // Twelve items with five visible rows put the last item in view at top index 12 - 5 = 7.
    EXPECT_EQ(list.GetTopIndex(), 7) << "the caret scrolled into view";
}

TEST_F(AfxUiListBox, everyKeyIsOfferedToTheParentFirst)
{
    list.SetFocus();
    // Return and Delete do not move the selection, but they must reach VKeyToItem as virtual key
    // codes just as the arrow does.
    QTest::keyClick(&list, Qt::Key_Return);
    QTest::keyClick(&list, Qt::Key_Delete);
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.keys, (std::vector<UINT> { VK_RETURN, VK_DELETE, VK_DOWN }));
}

TEST_F(AfxUiListBox, paintingHasTheParentDrawEachVisibleItemWithItsState)
{
    list.SetSel(-1, FALSE);
    // Selecting item 3 also moves the caret there, which is why the same row is expected to carry
    // both ODS_SELECTED and ODS_FOCUS.
    list.SetSel(3, TRUE);
    list.SetFocus();
    // The focus state depends on the list really having the focus, so the test waits for it before
    // painting.
    ASSERT_TRUE(pumpUntil([this] { return list.hasFocus(); }));
    // Drops what earlier paints recorded; Invalidate and UpdateWindow then produce one full pass
    // at once, giving exactly one entry per visible row.
    list.drawn.clear();
    list.Invalidate();
    list.UpdateWindow();
    ASSERT_EQ(list.drawn.size(), 5u) << "five rows fit";
    for (const auto& cell : list.drawn) {
        EXPECT_TRUE(cell.hadDeviceContext);
        EXPECT_EQ(cell.place,
            CRect(0, static_cast<int>(cell.item) * kItemHeight, list.width(),
                static_cast<int>(cell.item + 1) * kItemHeight));
        EXPECT_EQ((cell.state & ODS_SELECTED) != 0, cell.item == 3) << "item " << cell.item;
        EXPECT_EQ((cell.state & ODS_FOCUS) != 0, cell.item == 3) << "item " << cell.item;
    }
    // What the items drew is on the screen.
    const QImage shown = list.grab().toImage();
    // Samples a point five pixels inside the row: y = 65 lies in the selected row 3 and y = 25 in
    // the unselected row 1.
    EXPECT_EQ(shown.pixelColor(5, 3 * kItemHeight + 5), QColor(255, 0, 0));
    EXPECT_EQ(shown.pixelColor(5, 1 * kItemHeight + 5), QColor(0, 0, 255));
}

TEST_F(AfxUiListBox, answersTheListMessagesThatOtherCodeSends)
{
    const HWND hwnd = list.m_hWnd;
    EXPECT_EQ(::SendMessage(hwnd, LB_GETCOUNT, 0, 0), 12);
    // LB_SETSEL takes the flag first and the index second, the reverse of SetSel.
    EXPECT_EQ(::SendMessage(hwnd, LB_SETSEL, TRUE, 4), LB_OKAY);
    EXPECT_EQ(::SendMessage(hwnd, LB_GETCARETINDEX, 0, 0), 4);
    EXPECT_EQ(::SendMessage(hwnd, LB_GETSELCOUNT, 0, 0), 1);
    EXPECT_EQ(::SendMessage(hwnd, LB_SETTOPINDEX, 6, 0), LB_OKAY);
    EXPECT_EQ(::SendMessage(hwnd, LB_GETTOPINDEX, 0, 0), 6);
    EXPECT_EQ(::SendMessage(hwnd, LB_SETCURSEL, 0, 0), LB_ERR) << "not for extended selection";
    CString text;
    list.GetText(7, text);
    EXPECT_EQ(text, "70");
    // GetBuffer lends out the string's raw memory, so ReleaseBuffer has to follow before the
    // string is used again.
    EXPECT_EQ(list.GetText(99, text.GetBuffer(8)), LB_ERR);
    text.ReleaseBuffer();
    EXPECT_EQ(list.DeleteString(4), 11);
    EXPECT_EQ(list.GetSelCount(), 0) << "the selected item went with its row";
    // Taken as a baseline, so the check holds however many notifications came before.
    const int notifiedBefore = host.notifications[LBN_SELCHANGE];
    list.SetSel(2, TRUE);
    EXPECT_EQ(host.notifications[LBN_SELCHANGE], notifiedBefore) << "messages do not notify";
}

TEST_F(AfxUiListBox, theScrollBarShowsWhileItemsDoNotFit)
{
    SCROLLINFO info {};
    ASSERT_TRUE(list.GetScrollInfo(SB_VERT, &info));
    // The range ends at the last index, 11 for twelve items, and a page is the five rows that fit.
    EXPECT_EQ(info.nMax, 11);
    EXPECT_EQ(info.nPage, 5u);
    EXPECT_TRUE(list.GetStyle() & WS_VSCROLL);
    list.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(list.GetTopIndex(), 5);
    // Deletes from the front until four items remain, fewer than the five rows. The bar must go
    // and the top index, 5 until now, must fall back to 0.
    while (list.GetCount() > 4)
        list.DeleteString(0);
    EXPECT_FALSE(list.GetStyle() & WS_VSCROLL) << "four rows fit: no bar";
    EXPECT_EQ(list.GetTopIndex(), 0);
}

TEST_F(AfxUiListBox, aDoubleClickTellsTheParent)
{
    QTest::mouseDClick(&list, Qt::LeftButton, Qt::NoModifier, pointOf(2));
    EXPECT_EQ(host.notifications[LBN_DBLCLK], 1);
    EXPECT_EQ(list.GetCaretIndex(), 2);
}

namespace {

// A list that handles its own selection change, as the thumbnail list does.
class SelfWatchingList : public CListBox {
public:
    afx_msg void OnSelchange() { ++changes; }
    int changes = 0;
    DECLARE_MESSAGE_MAP()
};

// Reflection hands the parent's notification back to the list that sent it, where this handler
// takes it.
BEGIN_MESSAGE_MAP(SelfWatchingList, CListBox)
ON_CONTROL_REFLECT(LBN_SELCHANGE, OnSelchange)
END_MESSAGE_MAP()

} // namespace

TEST_F(AfxUiListBox, aListThatHandlesItsOwnNotificationKeepsItFromTheParent)
{
    SelfWatchingList watching;
    // Placed to the right of the fixture's list, which is 120 pixels wide, so the two do not
    // overlap in the shared parent.
    ASSERT_TRUE(watching.Create(
        WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_EXTENDEDSEL, CRect(130, 0, 190, 100), &host, 2));
    watching.AddString("a");
    watching.AddString("b");
    settle();
    QTest::mouseClick(&watching, Qt::LeftButton, Qt::NoModifier, QPoint(5, 3));
    EXPECT_EQ(watching.changes, 1);
    EXPECT_EQ(host.notifications[LBN_SELCHANGE], 0)
        << "the reflected notification stops at the list";
    // Destroyed here because the object is local and ends before TearDown destroys the parent.
    watching.DestroyWindow();
}
