/*
 * Drives one frame, document and view to check which object handles a command and how menus, keys
 * and bars show its state. The fixture registers the resources, lets OnFileNew build the window
 * from a template, and destroys it afterwards. Command handlers append a word to a shared journal,
 * so a test starts a command and compares the journal with the handler it expects. Update handlers
 * leave no word; their effect is read from the Qt actions or the pane text. Where the result
 * arrives through the event loop, settle() or pumpUntil() has to come before the check.
 */
#include "platform/afx/ui/Accelerators.h"
#include "platform/afx/ui/CCmdUI.h"
#include "platform/afx/ui/CDocument.h"
#include "platform/afx/ui/CFrameWnd.h"
#include "platform/afx/ui/CMenu.h"
#include "platform/afx/ui/CSingleDocTemplate.h"
#include "platform/afx/ui/CStatusBar.h"
#include "platform/afx/ui/CToolBar.h"
#include "platform/afx/ui/CView.h"
#include "platform/afx/ui/CWinApp.h"
#include "platform/afx/ui/ModalScript.h"
#include "platform/afx/ui/Resources.h"
#include "platform/afx/ui/tests/GuiTestSupport.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lumora::afx;
using namespace lumora::afx::testing;

namespace {

// The string, the menu, the accelerators and the template all use this one number, which ties them
// to the same frame.
constexpr UINT kResource = 901;
// Each command is handled by the targets named after it and by every later one, so the
// target that runs it shows where routing stopped.
constexpr UINT ID_VIEW_DOC_FRAME_APP = 1001;
constexpr UINT ID_DOC_FRAME_APP = 1002;
constexpr UINT ID_FRAME_APP = 1003;
constexpr UINT ID_APP_ONLY = 1004;
// No message map here names this command, so its items must turn grey by themselves.
constexpr UINT ID_NOBODY = 1005;
constexpr UINT ID_CHECKED_BY_VIEW = 1006;
constexpr UINT ID_DISABLED_BY_DOC = 1007;
// Has an update handler in the view and no command handler: a status bar pane shows text and runs
// nothing.
constexpr UINT ID_PANE = 1008;
// The view's update handler passes this one on, and the frame's then disables it.
constexpr UINT ID_CONTINUED_TO_FRAME = 1009;

// Words are kept in the order the handlers ran. SetUp empties it, but a test that sends several
// commands must clear it between them.
std::vector<std::string> journal;

class RoutingApp : public CWinApp {
public:
    RoutingApp()
        : CWinApp("Routing")
    { }
    // One handler serves all four commands, so the word tells which class ran and not which
    // command.
    afx_msg void OnCommand1() { journal.push_back("app"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RoutingApp, CWinApp)
ON_COMMAND(ID_VIEW_DOC_FRAME_APP, OnCommand1)
ON_COMMAND(ID_DOC_FRAME_APP, OnCommand1)
ON_COMMAND(ID_FRAME_APP, OnCommand1)
ON_COMMAND(ID_APP_ONLY, OnCommand1)
END_MESSAGE_MAP()

RoutingApp& app()
{
    // Made on first use and never deleted, so all tests share one application object and its
    // destructor does not run at exit.
    static RoutingApp* instance = new RoutingApp;
    return *instance;
}

class RoutingDoc : public CDocument {
public:
    afx_msg void OnCommand1() { journal.push_back("doc"); }
    // Must not run in these tests. The handler has to exist all the same: without one the item
    // would be grey for lack of a handler, and OnUpdateDisabled would prove nothing.
    afx_msg void OnDisabled() { journal.push_back("disabled command ran"); }
    afx_msg void OnUpdateDisabled(CCmdUI* cmdUI) { cmdUI->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RoutingDoc, CDocument)
ON_COMMAND(ID_VIEW_DOC_FRAME_APP, OnCommand1)
ON_COMMAND(ID_DOC_FRAME_APP, OnCommand1)
ON_COMMAND(ID_DISABLED_BY_DOC, OnDisabled)
ON_UPDATE_COMMAND_UI(ID_DISABLED_BY_DOC, OnUpdateDisabled)
END_MESSAGE_MAP()

class RoutingView : public CView {
public:
    void OnDraw(CDC*) override { }
    afx_msg void OnCommand1() { journal.push_back("view"); }
    afx_msg void OnChecked() { journal.push_back("checked"); }
    afx_msg void OnUpdateChecked(CCmdUI* cmdUI) { cmdUI->SetCheck(1); }
    afx_msg void OnUpdatePane(CCmdUI* cmdUI) { cmdUI->SetText("pane from the view"); }
    // Sets no state itself; ContinueRouting hands the question on, so the frame's handler gives
    // the answer.
    afx_msg void OnUpdateContinued(CCmdUI* cmdUI) { cmdUI->ContinueRouting(); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RoutingView, CView)
ON_COMMAND(ID_VIEW_DOC_FRAME_APP, OnCommand1)
ON_COMMAND(ID_CHECKED_BY_VIEW, OnChecked)
ON_UPDATE_COMMAND_UI(ID_CHECKED_BY_VIEW, OnUpdateChecked)
ON_UPDATE_COMMAND_UI(ID_PANE, OnUpdatePane)
ON_UPDATE_COMMAND_UI(ID_CONTINUED_TO_FRAME, OnUpdateContinued)
END_MESSAGE_MAP()

class RoutingFrame : public CFrameWnd {
public:
    afx_msg int OnCreate(LPCREATESTRUCT createStruct)
    {
        // The base class goes first, and its -1 is passed on at once so that no bars are made on a
        // frame that could not be created.
        if (CFrameWnd::OnCreate(createStruct) == -1)
            return -1;
        toolBar.Create(this);
        const UINT buttons[] = { ID_NOBODY, ID_CHECKED_BY_VIEW, ID_DISABLED_BY_DOC, ID_APP_ONLY };
        toolBar.SetButtons(buttons, 4);
        statusBar.Create(this);
        // The separator takes index 0, so ID_PANE is pane 1, the index the tests read.
        const UINT panes[] = { ID_SEPARATOR, ID_PANE };
        statusBar.SetIndicators(panes, 2);
        // The bars were created after the base class had done its part, so the layout is worked
        // out again to give them room.
        RecalcLayout();
        return 0;
    }
    afx_msg void OnCommand1() { journal.push_back("frame"); }
    // Does nothing, but its map entry gives the command a handler, so a grey item can be put down
    // to OnUpdateContinued.
    afx_msg void OnContinued() { }
    afx_msg void OnUpdateContinued(CCmdUI* cmdUI) { cmdUI->Enable(FALSE); }

    CToolBar toolBar;
    CStatusBar statusBar;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RoutingFrame, CFrameWnd)
ON_WM_CREATE()
ON_COMMAND(ID_VIEW_DOC_FRAME_APP, OnCommand1)
ON_COMMAND(ID_DOC_FRAME_APP, OnCommand1)
ON_COMMAND(ID_FRAME_APP, OnCommand1)
ON_COMMAND(ID_CONTINUED_TO_FRAME, OnContinued)
ON_UPDATE_COMMAND_UI(ID_CONTINUED_TO_FRAME, OnUpdateContinued)
END_MESSAGE_MAP()

class AfxUiCommandRouting : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        journal.clear();
        // The newline separates the frame's title from the document's name; together they give
        // "Routed - Routing Frame" in the title bar.
        registerString(kResource, "Routing Frame\nRouted");
        // The titles keep their "&" marks in the Qt actions, and popup() has to be given them in
        // the same form.
        registerMenu(kResource,
            { menuPopup("&Test",
                  { menuItem("&Routed", ID_VIEW_DOC_FRAME_APP),
                      menuItem("&Document", ID_DOC_FRAME_APP), menuItem("&Frame", ID_FRAME_APP),
                      menuItem("&Application", ID_APP_ONLY), menuSeparator(),
                      menuItem("&Nobody", ID_NOBODY), menuItem("&Checked", ID_CHECKED_BY_VIEW),
                      menuItem("D&isabled", ID_DISABLED_BY_DOC),
                      menuItem("C&ontinued", ID_CONTINUED_TO_FRAME) }),
                menuPopup("&View",
                    { menuItem("&Toolbar", ID_VIEW_TOOLBAR),
                        menuItem("&Status Bar", ID_VIEW_STATUS_BAR) }) });
        // Ctrl+R names the command that all four targets handle, Ctrl+D the one the document
        // disables.
        registerAccelerators(kResource,
            { { FVIRTKEY | FCONTROL, 'R', ID_VIEW_DOC_FRAME_APP },
                { FVIRTKEY | FCONTROL, 'D', ID_DISABLED_BY_DOC } });
        app().AddDocTemplate(new CSingleDocTemplate(kResource, RUNTIME_CLASS(RoutingDoc),
            RUNTIME_CLASS(RoutingFrame), RUNTIME_CLASS(RoutingView)));
        // The resources and the template must be in place by now, since this call builds the
        // frame, its menu, the document and the view from them.
        app().OnFileNew();
        frame = dynamic_cast<RoutingFrame*>(app().m_pMainWnd);
        ASSERT_NE(frame, nullptr);
        frame->ShowWindow(SW_SHOW);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame->windowWidget()));
        settle();
    }

    void TearDown() override
    {
        // TearDown also runs after a SetUp that failed, when there may be no main window to
        // destroy.
        if (app().m_pMainWnd)
            app().m_pMainWnd->DestroyWindow();
        settle();
    }

    // Compares the whole text, so "&Test" matches and "Test" does not. Null means no menu bar or
    // no such pop-up.
    QMenu* popup(const QString& title)
    {
        auto* bar = frame->windowWidget()->findChild<QMenuBar*>();
        if (!bar)
            return nullptr;
        for (QAction* action : bar->actions())
            if (action->menu() && action->text() == title)
                return action->menu();
        return nullptr;
    }

    QAction* item(QMenu* menu, UINT id)
    {
        // The command id travels in the action's data. An action without data reads as 0, which is
        // none of the ids looked for here, and actions that open a submenu are passed over.
        for (QAction* action : menu->actions())
            if (action->data().toUInt() == id && !action->menu())
                return action;
        return nullptr;
    }

    // Opens the pop-up as the user would, so that its update handlers run.
    void open(QMenu* menu)
    {
        // popup() returns without waiting for the menu, unlike exec(), hence the wait for it to
        // become visible.
        menu->popup(QPoint(10, 10));
        ASSERT_TRUE(pumpUntil([menu] { return menu->isVisible(); }));
    }

    RoutingFrame* frame = nullptr;
};

} // namespace

TEST_F(AfxUiCommandRouting, commandsGoToViewThenDocumentThenFrameThenApplication)
{
    struct Row {
        UINT command;
        const char* handledBy;
    };
    // Each row drops one target: four classes handle the first command and the application alone
    // the last. A journal of exactly one word shows that routing stopped at the first handler it
    // met.
    const Row rows[] = { { ID_VIEW_DOC_FRAME_APP, "view" }, { ID_DOC_FRAME_APP, "doc" },
        { ID_FRAME_APP, "frame" }, { ID_APP_ONLY, "app" } };
    for (const Row& row : rows) {
        journal.clear();
        frame->SendMessage(WM_COMMAND, row.command, 0);
        EXPECT_EQ(journal, std::vector<std::string> { row.handledBy }) << "command " << row.command;
    }
}

TEST_F(AfxUiCommandRouting, aMenuShowsTheUpdateHandlersStateWhenItOpens)
{
    QMenu* menu = popup("&Test");
    ASSERT_NE(menu, nullptr);
    // The update handlers run on opening, so the states below would mean nothing on a menu that
    // was still closed.
    open(menu);
    EXPECT_TRUE(item(menu, ID_VIEW_DOC_FRAME_APP)->isEnabled());
    EXPECT_TRUE(item(menu, ID_APP_ONLY)->isEnabled()) << "the application's handler counts";
    EXPECT_FALSE(item(menu, ID_NOBODY)->isEnabled()) << "nobody runs it, so it is greyed";
    EXPECT_TRUE(item(menu, ID_CHECKED_BY_VIEW)->isChecked());
    EXPECT_FALSE(item(menu, ID_DISABLED_BY_DOC)->isEnabled());
    EXPECT_FALSE(item(menu, ID_CONTINUED_TO_FRAME)->isEnabled())
        << "the view let the frame's update handler answer";
    EXPECT_FALSE(item(menu, ID_VIEW_DOC_FRAME_APP)->isChecked()) << "no handler checks it";
    menu->hide();
}

TEST_F(AfxUiCommandRouting, choosingAMenuItemRunsItsCommand)
{
    QMenu* menu = popup("&Test");
    ASSERT_NE(menu, nullptr);
    open(menu);
    item(menu, ID_DOC_FRAME_APP)->trigger();
    // The command may arrive through the event loop, so the journal is awaited before it is
    // compared.
    ASSERT_TRUE(pumpUntil([] { return !journal.empty(); }));
    EXPECT_EQ(journal, std::vector<std::string> { "doc" });
}

TEST_F(AfxUiCommandRouting, acceleratorsRunEnabledCommandsOnly)
{
    // The keys go to the view while the accelerators were registered for the frame, so the frame's
    // table has to be found from a focused child.
    CView* view = frame->GetActiveView();
    ASSERT_NE(view, nullptr);
    view->SetFocus();
    ASSERT_TRUE(pumpUntil([view] { return CWnd::GetFocus() == view; }));
    QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier);
    settle();
    EXPECT_EQ(journal, std::vector<std::string> { "view" });
    // Emptied so that a word found later can come from Ctrl+D alone.
    journal.clear();
    // The menu shows this command greyed; its key must not run it either.
    QTest::keyClick(view, Qt::Key_D, Qt::ControlModifier);
    settle();
    // The message is built on failure, when the journal holds a word, so front() has something to
    // return.
    EXPECT_TRUE(journal.empty()) << journal.front();
}

TEST_F(AfxUiCommandRouting, toolBarsAndPanesFollowTheUpdateHandlersWhileIdle)
{
    // Bars have no moment of opening as menus do; their state is refreshed in idle time, which
    // this call runs at once.
    runIdleUpdates();
    CToolBar& bar = frame->toolBar;
    EXPECT_FALSE(bar.buttonAction(bar.CommandToIndex(ID_NOBODY))->isEnabled());
    EXPECT_TRUE(bar.buttonAction(bar.CommandToIndex(ID_CHECKED_BY_VIEW))->isChecked());
    EXPECT_FALSE(bar.buttonAction(bar.CommandToIndex(ID_DISABLED_BY_DOC))->isEnabled());
    EXPECT_TRUE(bar.buttonAction(bar.CommandToIndex(ID_APP_ONLY))->isEnabled());
    EXPECT_EQ(frame->statusBar.GetPaneText(1), "pane from the view");

    // A click on a tool-bar button is routed like a menu command.
    bar.buttonWidget(bar.CommandToIndex(ID_APP_ONLY))->click();
    settle();
    EXPECT_EQ(journal, std::vector<std::string> { "app" });
}

TEST_F(AfxUiCommandRouting, theBarTogglesShowHideAndCheck)
{
    QMenu* view = popup("&View");
    ASSERT_NE(view, nullptr);
    open(view);
    EXPECT_TRUE(item(view, ID_VIEW_TOOLBAR)->isChecked());
    view->hide();
    CRect viewBefore;
    // Taken while the bar still shows. Screen coordinates grow downwards, so a view that moves up
    // has a smaller top afterwards.
    frame->GetActiveView()->GetWindowRect(&viewBefore);

    frame->SendMessage(WM_COMMAND, ID_VIEW_TOOLBAR, 0);
    EXPECT_FALSE(frame->toolBar.IsVisible());
    CRect viewAfter;
    frame->GetActiveView()->GetWindowRect(&viewAfter);
    EXPECT_LT(viewAfter.top, viewBefore.top) << "the view takes the room of the hidden bar";
    // Opened a second time because the check marks are brought up to date on opening.
    open(view);
    EXPECT_FALSE(item(view, ID_VIEW_TOOLBAR)->isChecked());
    EXPECT_TRUE(item(view, ID_VIEW_STATUS_BAR)->isChecked());
    view->hide();
}

TEST_F(AfxUiCommandRouting, framesFromATemplateHoldTheirDocumentAndView)
{
    CView* view = frame->GetActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_NE(dynamic_cast<RoutingView*>(view), nullptr);
    EXPECT_NE(dynamic_cast<RoutingDoc*>(view->GetDocument()), nullptr);
    // The frame has no document of its own to compare with: both ways of asking must lead to the
    // same object.
    EXPECT_EQ(frame->GetActiveDocument(), view->GetDocument());
    EXPECT_EQ(view->GetParentFrame(), frame);
    CString title;
    frame->GetWindowText(title);
    EXPECT_EQ(title, "Routed - Routing Frame");
}

TEST_F(AfxUiCommandRouting, menuItemsCarryTheirCommandsPictures)
{
    QImage normal(16, 16, QImage::Format_ARGB32);
    // Plain colours let one pixel in the middle, (8, 8), tell which of the two pictures was drawn.
    normal.fill(Qt::blue);
    QImage highlighted(16, 16, QImage::Format_ARGB32);
    highlighted.fill(Qt::red);
    frame->SetMenuImages(ID_FRAME_APP, normal, highlighted);
    QMenu* menu = popup("&Test");
    ASSERT_NE(menu, nullptr);
    const QIcon icon = item(menu, ID_FRAME_APP)->icon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixmap(16, QIcon::Normal).toImage().pixelColor(8, 8), QColor(Qt::blue));
    EXPECT_EQ(icon.pixmap(16, QIcon::Active).toImage().pixelColor(8, 8), QColor(Qt::red))
        << "the second picture shows while the item is highlighted";
    EXPECT_TRUE(item(menu, ID_DOC_FRAME_APP)->icon().isNull());
}

TEST_F(AfxUiCommandRouting, aFrameWithoutAddToTitleKeepsItsOwnTitle)
{
    // With this style still set, the update would compose a title from the document and the frame,
    // as in "Routed - Routing Frame", and overwrite the text set below.
    frame->ModifyStyle(FWS_ADDTOTITLE, 0);
    frame->SetWindowText("Lumora - Viewer");
    frame->OnUpdateFrameTitle(TRUE);
    CString title;
    frame->GetWindowText(title);
    EXPECT_EQ(title, "Lumora - Viewer");
}

TEST_F(AfxUiCommandRouting, idleTimeRefreshesTheBarsByItself)
{
    CToolBar& bar = frame->toolBar;
    QAction* nobody = bar.buttonAction(bar.CommandToIndex(ID_NOBODY));
    // This state and the pane text are both made wrong by hand, so the wait can succeed only if an
    // update puts them right.
    nobody->setEnabled(true);
    frame->statusBar.SetPaneText(1, "stale");
    // No explicit update: the event loop's idle step does it.
    EXPECT_TRUE(pumpUntil([&] {
        return !nobody->isEnabled() && frame->statusBar.GetPaneText(1) == "pane from the view";
    }));
}
