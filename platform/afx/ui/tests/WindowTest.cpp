/*
 * Windows-style calls are checked against the Qt widgets beneath them: messages and loops, scroll
 * bars, sizing, the system menu, mouse capture, cursors and painting. A recording window notes
 * what its message map receives, and a few fields set by the tests steer how it reacts. The
 * fixture owns one such window and lets queued events run before the records are read. Some tests
 * put another window procedure in place; it handles a few messages itself and passes the rest to
 * the procedure it replaced, which is kept in a namespace-level variable and has to be stored
 * before a message is passed on.
 */
#include "platform/afx/ui/CCmdUI.h"
#include "platform/afx/ui/CFrameWnd.h"
#include "platform/afx/ui/CMenu.h"
#include "platform/afx/ui/Cursors.h"
#include "platform/afx/ui/ModalScript.h"
#include "platform/afx/ui/Resources.h"
#include "platform/afx/ui/SystemMetricIndexes.h"
#include "platform/afx/ui/WaitCursor.h"
#include "platform/afx/ui/WindowFunctions.h"
#include "platform/afx/ui/gdi/CDC.h"
#include "platform/afx/ui/tests/GuiTestSupport.h"
#include "platform/user/MessageLoop.h"
#include "platform/user/Messaging.h"
#include "platform/user/WindowQueries.h"
#include "platform/user/WindowRequests.h"

#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace lumora::afx;
using namespace lumora::afx::testing;

namespace {

// Windows leaves the numbers from WM_APP upwards to programs, so these do not collide with system
// messages.
constexpr UINT WM_PROBE = WM_APP + 10;
constexpr UINT WM_ASK = WM_APP + 11;
constexpr UINT ID_ALWAYS_ON_TOP = 10;

// A window that writes down what reaches it.
class Recorder : public CWnd {
public:
    afx_msg LRESULT OnProbe(WPARAM wParam, LPARAM lParam)
    {
        probes.push_back({ wParam, lParam });
        // Noted so that a test can show on which thread a message posted from a worker was
        // handled.
        probeThread = std::this_thread::get_id();
        return 0;
    }
    // Doubles its argument, so 5 gives 10 here while takeOver answers 1005; the result tells which
    // of the two replied.
    afx_msg LRESULT OnAsk(WPARAM wParam, LPARAM) { return static_cast<LRESULT>(wParam) * 2; }
    afx_msg void OnTimer(UINT_PTR id) { timers.push_back(id); }
    afx_msg void OnPaint()
    {
        ++paints;
        CWnd::OnPaint();
    }
    // Records the request without moving the bar, which lets a test see that the position stays
    // where it was.
    afx_msg void OnVScroll(UINT code, UINT position, CScrollBar*)
    {
        scrolls.push_back({ code, position });
    }
    afx_msg void OnSize(UINT type, int cx, int cy)
    {
        sizes.push_back({ type, CSize(cx, cy) });
        CWnd::OnSize(type, cx, cy);
    }
    // System ids are recorded with their low four bits cleared. The same mask would turn
    // ID_ALWAYS_ON_TOP, which is 10, into 0, so ids below 0xF000 are recorded unchanged. Close
    // returns before the base sees it, because the base's handling would go on to close the
    // window; other commands are passed on.
    afx_msg void OnSysCommand(UINT id, LPARAM lParam)
    {
        // The system's own commands keep flags in their low four bits; a program's ids do not.
        sysCommands.push_back(id >= 0xF000 ? id & 0xFFF0 : id);
        // Close only hides, as the thumbnail strip does.
        if ((id & 0xFFF0) == SC_CLOSE) {
            ShowWindow(SW_HIDE);
            return;
        }
        CWnd::OnSysCommand(id, lParam);
    }
    afx_msg void OnInitMenuPopup(CMenu* popup, UINT, BOOL systemMenu)
    {
        // The check mark is set from alwaysOnTop each time the system menu opens, so a test can
        // change the flag without touching the menu.
        if (systemMenu)
            popup->CheckMenuItem(
                ID_ALWAYS_ON_TOP, MF_BYCOMMAND | (alwaysOnTop ? MF_CHECKED : MF_UNCHECKED));
    }
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* limits)
    {
        // Zero leaves the limits alone. Otherwise the smallest and largest widths are equal, which
        // fixes the width. The least height is two frame borders plus 70: one 60-pixel cell and
        // the 10-pixel strip. The largest height stays as it came in.
        if (fixedWidth) {
            limits->ptMinTrackSize = POINT { fixedWidth, 2 * frameworkMetric(SM_CYFRAME) + 70 };
            limits->ptMaxTrackSize = POINT { fixedWidth, limits->ptMaxTrackSize.y };
        }
        CWnd::OnGetMinMaxInfo(limits);
    }
    // Heights snap to whole 60-pixel cells below a 10-pixel strip.
    afx_msg void OnSizing(UINT edge, LPRECT rect)
    {
        CWnd::OnSizing(edge, rect);
        const int proposed = rect->bottom - rect->top - 10;
        // More than half a cell left over rounds up. A proposed height of 300 leaves 290, which is
        // four cells and 50 over, so five; 280 leaves 270, four cells and exactly 30 over, so it
        // stays at four.
        int cells = proposed / 60 + (proposed % 60 > 30 ? 1 : 0);
        const int height = 2 * frameworkMetric(SM_CYFRAME) + 60 * cells + 10;
        // The edge under the mouse takes the correction. Changing the bottom while the top is
        // dragged would move the side that should stand still.
        if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT)
            rect->top = rect->bottom - height;
        else
            rect->bottom = rect->top + height;
    }
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message)
    {
        // Limited to the client area, so the borders keep the cursors the base gives them. TRUE
        // tells the caller that the cursor has been set.
        if (wantedCursor && hitTest == HTCLIENT) {
            ::SetCursor(wantedCursor);
            return TRUE;
        }
        return CWnd::OnSetCursor(window, hitTest, message);
    }
    afx_msg void OnMouseMove(UINT, CPoint point) { moves.push_back(point); }

    struct Probe {
        WPARAM wParam;
        LPARAM lParam;
    };
    struct Scroll {
        UINT code;
        UINT position;
    };
    std::vector<Probe> probes;
    // Until a probe arrives this equals no running thread's id.
    std::thread::id probeThread;
    std::vector<UINT_PTR> timers;
    std::vector<Scroll> scrolls;
    std::vector<std::pair<UINT, CSize>> sizes;
    std::vector<UINT> sysCommands;
    std::vector<CPoint> moves;
    int paints = 0;
    bool alwaysOnTop = false;
    int fixedWidth = 0;
    HCURSOR wantedCursor = nullptr;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Recorder, CWnd)
ON_MESSAGE(WM_PROBE, OnProbe)
ON_MESSAGE(WM_ASK, OnAsk)
ON_WM_TIMER()
ON_WM_PAINT()
ON_WM_VSCROLL()
ON_WM_SIZE()
ON_WM_SYSCOMMAND()
ON_WM_INITMENUPOPUP()
ON_WM_GETMINMAXINFO()
ON_WM_SIZING()
ON_WM_SETCURSOR()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

WNDPROC replaced = nullptr;

// Whatever it does not answer goes to the procedure in replaced, so the test fills that variable
// before installing this one.
LRESULT takeOver(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ASK)
        return 1000 + static_cast<LRESULT>(wParam);
    return ::CallWindowProc(replaced, hwnd, message, wParam, lParam);
}

class AfxUiWindow : public ::testing::Test {
protected:
    void makeWindow(DWORD style = WS_POPUP | WS_VISIBLE, int width = 200, int height = 150)
    {
        ASSERT_TRUE(
            window.CreateEx(0, nullptr, "recorder", style, 30, 30, width, height, 0, nullptr));
        // A window created without WS_VISIBLE is not exposed, so waiting for it would run into the
        // time limit and fail.
        if (style & WS_VISIBLE) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.windowWidget()));
        }
        settle();
    }

    void TearDown() override
    {
        // The handle is zero when a test made no window, as in the quit and wait cursor tests.
        if (window.m_hWnd)
            window.DestroyWindow();
        settle();
    }

    Recorder window;
};

} // namespace

TEST_F(AfxUiWindow, messagesFromAnotherThreadArriveInQtsLoop)
{
    makeWindow();
    const HWND hwnd = window.m_hWnd;
    std::atomic<LRESULT> answer { 0 };
    std::thread worker([hwnd, &answer] {
        ::PostMessage(hwnd, WM_PROBE, 5, -7);
        answer = ::SendMessage(hwnd, WM_ASK, 21, 0);
    });
    // Pumping has to come before join. The worker's SendMessage waits for this thread to answer,
    // so joining first would leave each thread waiting for the other. Zero stands for "no answer
    // yet", which works because the expected answer is 42.
    ASSERT_TRUE(pumpUntil([&answer] { return answer.load() != 0; }));
    worker.join();
    EXPECT_EQ(answer.load(), 42);
    ASSERT_EQ(window.probes.size(), 1u);
    EXPECT_EQ(window.probes[0].wParam, 5u);
    EXPECT_EQ(window.probes[0].lParam, -7);
    EXPECT_EQ(window.probeThread, std::this_thread::get_id()) << "handled on the GUI thread";
}

TEST_F(AfxUiWindow, aMessageStyleLoopKeepsTimersAndPaintingGoing)
{
    makeWindow();
    ASSERT_NE(window.SetTimer(7, 10), 0u);
    const int paintsBefore = window.paints;
    window.Invalidate();
    MSG message {};
    // Goes on until there have been three timer ticks and one new paint. The guard stops it after
    // 500 messages, so a missing paint ends in a failed check and not in an endless run of ticks.
    for (int guard = 0; guard < 500 && (window.timers.size() < 3 || window.paints == paintsBefore);
         ++guard) {
        // GetMessage gives 0 for a quit and -1 for an error, and both end the test here.
        ASSERT_GT(::GetMessage(&message, 0, 0, 0), 0);
        ::TranslateMessage(&message);
        ::DispatchMessage(&message);
    }
    EXPECT_GE(window.timers.size(), 3u);
    EXPECT_EQ(window.timers.front(), 7u);
    EXPECT_GT(window.paints, paintsBefore) << "painting went on inside the loop";
    window.KillTimer(7);
}

TEST_F(AfxUiWindow, peekMessageRunsTheToolkitsWaitingEvents)
{
    makeWindow();
    bool ran = false;
    // A zero timer fires when Qt's events are processed. No Qt loop is run here, so the peek has
    // to do that although it looks for messages.
    QTimer::singleShot(0, [&ran] { ran = true; });
    MSG message {};
    ::PeekMessage(&message, 0, 0, 0, PM_REMOVE);
    EXPECT_TRUE(ran);
}

TEST_F(AfxUiWindow, quitEndsTheToolkitsLoopWithItsCode)
{
    QTimer::singleShot(0, [] { ::PostQuitMessage(3); });
    EXPECT_EQ(QApplication::exec(), 3);
    ::PostQuitMessage(4);
    // This quit was posted with no loop running, so its code has to be kept for later. It differs
    // from the 3 above, so the two cannot be mixed up.
    pumpMessages();
    EXPECT_EQ(takeQuitBeforeLoop(), std::optional<int>(4))
        << "a quit before any loop ends the next at once";
}

TEST_F(AfxUiWindow, aWindowProcedureCanBeReplacedAndCalledOn)
{
    makeWindow();
    // Fetched before the replacement is installed, because afterwards the same call would return
    // takeOver and passing a message on would call it again.
    replaced = reinterpret_cast<WNDPROC>(::GetWindowLongPtr(window.m_hWnd, GWLP_WNDPROC));
    ASSERT_NE(replaced, nullptr);
    ::SetWindowLongPtr(window.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&takeOver));
    EXPECT_EQ(window.SendMessage(WM_ASK, 5), 1005);
    window.SendMessage(WM_PROBE, 1, 2);
    EXPECT_EQ(window.probes.size(), 1u) << "what it passes on reaches the window's map";
    int value = 99;
    // The property holds the address of value and not its number, so the checks compare pointers.
    // It is removed again while value still exists.
    ASSERT_TRUE(::SetProp(window.m_hWnd, "UniqueValueForBmpclass", &value));
    EXPECT_EQ(::GetProp(window.m_hWnd, "UniqueValueForBmpclass"), &value);
    EXPECT_EQ(::RemoveProp(window.m_hWnd, "UniqueValueForBmpclass"), &value);
    EXPECT_EQ(::GetProp(window.m_hWnd, "UniqueValueForBmpclass"), nullptr);
}

TEST_F(AfxUiWindow, scrollBarsTakeRoomReportAndMoveOnlyWhenTold)
{
    makeWindow();
    CRect before;
    window.GetClientRect(&before);
    // Giving the bar a range is enough to make it appear, and it takes its width from the client
    // area.
    window.SetScrollRange(SB_VERT, 0, 100);
    CRect with;
    window.GetClientRect(&with);
    EXPECT_EQ(with.Width(), before.Width() - frameworkMetric(SM_CXVSCROLL))
        << "the metric tells the truth";
    EXPECT_TRUE(window.GetStyle() & WS_VSCROLL);
    EXPECT_EQ(window.sizes.back().second, with.Size())
        << "the window heard of its smaller client area";

    auto* bar = window.windowWidget()->findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    // Acts on the bar as a click on its arrow would, so the request travels from the widget to the
    // window's scroll handler.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_FALSE(window.scrolls.empty());
    EXPECT_EQ(window.scrolls.front().code, SB_LINEDOWN);
    EXPECT_EQ(window.GetScrollPos(SB_VERT), 0) << "the bar waits for the window to move it";
    window.SetScrollPos(SB_VERT, 30);
    EXPECT_EQ(bar->value(), 30);
    SCROLLINFO info {};
    window.GetScrollInfo(SB_VERT, &info);
    EXPECT_EQ(info.nPos, 30);

    window.SetScrollRange(SB_VERT, 0, 0);
    EXPECT_FALSE(window.GetStyle() & WS_VSCROLL);
    CRect without;
    window.GetClientRect(&without);
    EXPECT_EQ(without.Width(), before.Width()) << "a range of 0 .. 0 hides the bar";
}

TEST_F(AfxUiWindow, showEnableAndOrderReachTheDirectoryAndTheWidget)
{
    makeWindow();
    QWidget* top = window.windowWidget();
    window.ShowWindow(SW_HIDE);
    EXPECT_FALSE(::IsWindowVisible(window.m_hWnd));
    EXPECT_TRUE(top->isHidden());
    window.ShowWindow(SW_SHOWMINIMIZED);
    EXPECT_TRUE(::IsIconic(window.m_hWnd));
    EXPECT_TRUE(top->isMinimized());
    window.ShowWindow(SW_RESTORE);
    EXPECT_FALSE(::IsIconic(window.m_hWnd));
    EXPECT_FALSE(top->isMinimized());
    EXPECT_TRUE(::IsWindowVisible(window.m_hWnd));
    window.EnableWindow(FALSE);
    EXPECT_FALSE(::IsWindowEnabled(window.m_hWnd));
    EXPECT_FALSE(top->isEnabled());
    window.EnableWindow(TRUE);
    // The two flags make the call ignore the zeros given for place and size; it changes the order
    // alone.
    window.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(top->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt hides a widget when its window flags change, so the window has to be shown again
    // afterwards.
    EXPECT_TRUE(top->isVisible()) << "changing the band keeps the window showing";
    window.SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_FALSE(top->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    window.SetWindowPos(nullptr, 60, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    CRect place;
    window.GetWindowRect(&place);
    EXPECT_EQ(place.TopLeft(), CPoint(60, 70));
    EXPECT_EQ(place.Size(), CSize(200, 150));
}

TEST_F(AfxUiWindow, requestsFromAnotherThreadAreCarriedOutOnTheWidget)
{
    makeWindow();
    const HWND hwnd = window.m_hWnd;
    std::thread worker([hwnd] {
        ::ShowWindow(hwnd, SW_HIDE);
        ::EnableWindow(hwnd, FALSE);
    });
    // Qt widgets may be touched only from the GUI thread, so the worker's requests have to be
    // carried out here while this thread pumps.
    ASSERT_TRUE(pumpUntil([this] {
        return window.windowWidget()->isHidden() && !window.windowWidget()->isEnabled();
    }));
    worker.join();
    EXPECT_FALSE(::IsWindowVisible(hwnd));
    // A change the desktop makes by itself reaches the directory too.
    window.windowWidget()->showMinimized();
    settle();
    EXPECT_TRUE(::IsIconic(hwnd));
    // A minimised window still counts as visible in Windows, though it was hidden a moment before.
    EXPECT_TRUE(::IsWindowVisible(hwnd));
}

TEST_F(AfxUiWindow, draggingASizingEdgeAppliesTheWindowsOwnRule)
{
    // Set before the window is made, so the limits apply from its creation. The starting height of
    // 258 is four cells: 240, the 10-pixel strip and 8 for the two borders.
    window.fixedWidth = 96;
    makeWindow(WS_POPUP | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, 96, 258);
    QWidget* whole = window.windowWidget();
    struct Row {
        const char* name;
        int edgeY; // where the drag starts, from the top
        int dragBy;
        int height;
        bool topMoves;
    };
    // Heights of 300 and 280 snap to 318 and 258 (5 and 4 cells).
    const Row rows[] = {
        { "bottomTo300", 258 - 2, 300 - 258, 318, false },
        { "bottomTo280", 318 - 2, 280 - 318, 258, false },
        { "topTo300", 1, -(300 - 258), 318, true },
    };
    // The rows depend on their order, as each drag starts from the height the last one left: 258,
    // 318, 258 and then 318. Dragging the top edge up by 42 proposes 300, the same as dragging the
    // bottom down by 42.
    for (const Row& row : rows) {
        CRect before;
        window.GetWindowRect(&before);
        const QPoint start(40, row.edgeY);
        QTest::mousePress(whole, Qt::LeftButton, Qt::NoModifier, start);
        // The mouse also moves 30 pixels sideways, which must leave the width at 96.
        QTest::mouseMove(whole, start + QPoint(30, row.dragBy));
        QTest::mouseRelease(whole, Qt::LeftButton, Qt::NoModifier, start + QPoint(30, row.dragBy));
        CRect after;
        window.GetWindowRect(&after);
        EXPECT_EQ(after.Height(), row.height) << row.name;
        EXPECT_EQ(after.Width(), 96) << row.name << ": the width is fixed";
        if (row.topMoves) {
            EXPECT_EQ(after.bottom, before.bottom) << row.name;
        } else {
            EXPECT_EQ(after.top, before.top) << row.name;
        }
    }
}

TEST_F(AfxUiWindow, aFramelessWindowHasAPopUpSystemMenu)
{
    makeWindow(WS_POPUP | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE);
    CMenu* system = window.GetSystemMenu(FALSE);
    ASSERT_NE(system, nullptr);
    system->AppendMenu(MF_SEPARATOR);
    system->AppendMenu(MF_STRING, ID_ALWAYS_ON_TOP, "&Always on Top");
    window.alwaysOnTop = true;
    ModalScript script;
    script.expectWith(ModalKind::PopupMenu, [](ModalPrompt& prompt) {
        // Looked up by id, so the checks do not depend on where the entries stand in the menu.
        std::map<UINT, MenuChoice> byId;
        for (const MenuChoice& choice : prompt.choices)
            byId[choice.id] = choice;
        EXPECT_TRUE(byId[ID_ALWAYS_ON_TOP].checked) << "the window checked it as the menu opened";
        EXPECT_FALSE(byId[SC_MAXIMIZE].enabled) << "no maximise box";
        EXPECT_FALSE(byId[SC_RESTORE].enabled) << "nothing to restore";
        EXPECT_TRUE(byId[SC_MINIMIZE].enabled);
        return static_cast<int>(ID_ALWAYS_ON_TOP);
    });
    window.SetFocus();
    QTest::keyClick(&window, Qt::Key_Space, Qt::AltModifier);
    settle();
    EXPECT_TRUE(script.done()) << script.report();
    // Alt+Space first arrives as SC_KEYMENU, which opens the menu; the choice made by the script
    // follows as a second system command.
    EXPECT_EQ(window.sysCommands, (std::vector<UINT> { SC_KEYMENU, ID_ALWAYS_ON_TOP }));
}

TEST_F(AfxUiWindow, theCloseBoxAsksTheWindowFirst)
{
    makeWindow();
    // Closing the widget stands for a click on the close box and arrives as SC_CLOSE, which the
    // recorder answers by hiding.
    window.windowWidget()->close();
    settle();
    EXPECT_EQ(window.sysCommands, (std::vector<UINT> { SC_CLOSE }));
    EXPECT_NE(window.m_hWnd, 0u) << "the window decided to hide instead";
    EXPECT_FALSE(window.IsWindowVisible());
}

TEST_F(AfxUiWindow, aWindowWithTheCaptureGetsTheMouseOutsideIt)
{
    makeWindow();
    Recorder other;
    ASSERT_TRUE(other.CreateEx(
        0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 100, 0, 100, 100, window.m_hWnd, nullptr));
    Recorder inner;
    ASSERT_TRUE(inner.CreateEx(
        0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, window.m_hWnd, nullptr));
    settle();
    inner.SetCapture();
    EXPECT_EQ(CWnd::GetCapture(), &inner);
    QTest::mouseMove(&other, QPoint(10, 10));
    ASSERT_FALSE(inner.moves.empty());
    // The neighbour begins 100 pixels to the right of the capturing window, so its point (10, 10)
    // is (110, 10) here.
    EXPECT_EQ(inner.moves.back(), CPoint(110, 10)) << "in the capturing window's own coordinates";
    ::ReleaseCapture();
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    // Both children are locals, so their windows are ended here, before the objects go and before
    // TearDown destroys the parent.
    other.DestroyWindow();
    inner.DestroyWindow();
}

TEST_F(AfxUiWindow, setCursorInWmSetCursorShowsOnTheWindow)
{
    makeWindow();
    window.wantedCursor = ::LoadCursor(nullptr, IDC_SIZEALL);
    QTest::mouseMove(&window, QPoint(20, 20));
    EXPECT_EQ(window.cursor().shape(), Qt::SizeAllCursor);
    EXPECT_EQ(::GetCursor(), window.wantedCursor);
}

TEST_F(AfxUiWindow, theWaitCursorNests)
{
    // This test makes no window, and the override cursor needs an application object.
    application();
    {
        CWaitCursor outer;
        {
            CWaitCursor inner;
            EXPECT_EQ(waitCursorDepth(), 2);
        }
        // The inner one has ended, but the outer one still holds the wait cursor.
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    endWaitCursor();
    EXPECT_EQ(waitCursorDepth(), 0) << "an end without a begin is ignored";
}

TEST_F(AfxUiWindow, aWindowOfAnotherKindIsSeenThroughPlatformUser)
{
    makeWindow();
    CWnd* stranger = CWnd::FromHandle(0x7FFFFFF0u);
    // An unknown handle still gets a wrapper object, whereas the permanent lookup finds nothing
    // for it. For the fixture's own window FromHandle gives back the recorder itself.
    ASSERT_NE(stranger, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(0x7FFFFFF0u), nullptr);
    EXPECT_FALSE(stranger->IsWindowVisible());
    EXPECT_FALSE(stranger->DestroyWindow());
    EXPECT_EQ(CWnd::FromHandle(window.m_hWnd), &window);
}

namespace {

WNDPROC viewProcedure = nullptr;
// Kept outside a class because a window procedure is a plain function with no object to count in.
// Tests share it, so one that checks it sets it to zero first.
int erasesSeen = 0;

// Paints as a window procedure that has taken a view over does: WM_PAINT with BeginPaint
// and EndPaint, WM_ERASEBKGND taken without erasing.
LRESULT paintingProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        ++erasesSeen;
        // A result other than zero says the background has been dealt with, so no erasing follows.
        return -1;
    case WM_PAINT: {
        PAINTSTRUCT paint {};
        // BeginPaint also marks the region as painted and has to be paired with EndPaint; rcPaint
        // is the part that needs drawing.
        HDC hdc = ::BeginPaint(hwnd, &paint);
        if (CDC* dc = CDC::FromHandle(hdc))
            dc->FillSolidRect(&paint.rcPaint, RGB(200, 20, 20));
        ::EndPaint(hwnd, &paint);
        return 0;
    }
    }
    return ::CallWindowProc(viewProcedure, hwnd, message, wParam, lParam);
}

} // namespace

TEST_F(AfxUiWindow, aProcedureThatTookAWindowOverPaintsWithBeginPaint)
{
    makeWindow();
    viewProcedure = reinterpret_cast<WNDPROC>(::SetWindowLongPtr(
        window.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&paintingProcedure)));
    erasesSeen = 0;
    CRect part(10, 10, 40, 30);
    ASSERT_TRUE(::InvalidateRect(window.m_hWnd, &part, TRUE));
    // Paints at once instead of waiting for the loop, so the erase count can be checked on the
    // next line.
    ASSERT_TRUE(::UpdateWindow(window.m_hWnd));
    EXPECT_EQ(erasesSeen, 1);
    const QImage shown = window.grab().toImage();
    EXPECT_EQ(shown.pixelColor(15, 15), QColor(200, 20, 20));
    PAINTSTRUCT outside {};
    EXPECT_EQ(::BeginPaint(window.m_hWnd, &outside), 0u) << "no painting outside a paint event";
}

TEST_F(AfxUiWindow, scrollingMovesThePixelsAndRepaintsTheUncoveredStrip)
{
    makeWindow();
    viewProcedure = reinterpret_cast<WNDPROC>(::SetWindowLongPtr(
        window.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&paintingProcedure)));
    // The whole window is painted first, so that nothing but the scrolled strip is waiting when
    // the update region is read below.
    window.Invalidate();
    window.UpdateWindow();
    CRect uncovered;
    EXPECT_EQ(::ScrollWindowEx(
                  window.m_hWnd, 0, -20, nullptr, nullptr, nullptr, &uncovered, SW_INVALIDATE),
        SIMPLEREGION);
    CRect client;
    window.GetClientRect(&client);
    // Moving the content up by 20 uncovers the bottom 20 rows. In a client area of 200 by 150 that
    // is (0, 130) to (200, 150), a single rectangle, hence SIMPLEREGION.
    EXPECT_EQ(uncovered, CRect(0, client.bottom - 20, client.right, client.bottom));
    CRect pending;
    // SW_INVALIDATE leaves the strip waiting to be painted. Updating the window before this check
    // would empty the region.
    EXPECT_TRUE(::GetUpdateRect(window.m_hWnd, &pending, FALSE));
    EXPECT_EQ(pending, uncovered);
}

TEST_F(AfxUiWindow, drawingOutsidePaintingShowsUntilThatPartRepaints)
{
    makeWindow();
    CDC* dc = window.GetDC();
    ASSERT_NE(dc, nullptr);
    const CRect spot(20, 20, 40, 40);
    dc->FillSolidRect(&spot, RGB(10, 200, 10));
    EXPECT_EQ(window.ReleaseDC(dc), 1);
    settle();
    EXPECT_EQ(window.windowWidget()->grab().toImage().pixelColor(25, 25), QColor(10, 200, 10));
    // RDW_UPDATENOW repaints the spot within the call; the sampled point (25, 25) lies inside it.
    window.RedrawWindow(&spot, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    settle();
    EXPECT_NE(window.windowWidget()->grab().toImage().pixelColor(25, 25), QColor(10, 200, 10))
        << "the window's own painting covers what was drawn there";
}
