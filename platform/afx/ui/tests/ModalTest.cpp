/*
 * Checks menus, message boxes and dialogs that wait for a user, with a script giving the answers.
 * Each expectation is queued before the blocking call, and the script keeps the prompts it saw and
 * the failures it noted. A frame window acts as owner: it records the commands it receives,
 * decides whether one menu item is enabled and counts probe messages. A chosen command is posted,
 * so it reaches the owner when settle() pumps messages. One test installs an empty answerer
 * instead, to let a dialog run its own loop.
 */
#include "platform/afx/ui/CCmdUI.h"
#include "platform/afx/ui/CDialog.h"
#include "platform/afx/ui/CFrameWnd.h"
#include "platform/afx/ui/CMenu.h"
#include "platform/afx/ui/CStatusBar.h"
#include "platform/afx/ui/MessageBox.h"
#include "platform/afx/ui/ModalScript.h"
#include "platform/afx/ui/Resources.h"
#include "platform/afx/ui/tests/GuiTestSupport.h"
#include "platform/user/Messaging.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace lumora::afx;
using namespace lumora::afx::testing;

namespace {

constexpr UINT kMenu = 8100;
constexpr UINT kDialog = 8101;
constexpr UINT ID_SHOW_VIEWER = 32813;
constexpr UINT ID_SHOW_THUMBNAIL = 32812;
constexpr UINT ID_EXIT_ALL = 32814;
// Lies in the WM_APP range, which is left to applications for private messages.
constexpr UINT WM_PROBE = WM_APP + 20;

// A tray-menu owner: "&Viewer " is enabled only while the viewer is hidden.
class TrayOwner : public CFrameWnd {
public:
    afx_msg void OnShowViewer() { commands.push_back(ID_SHOW_VIEWER); }
    afx_msg void OnShowThumbnail() { commands.push_back(ID_SHOW_THUMBNAIL); }
    afx_msg void OnExitAll() { commands.push_back(ID_EXIT_ALL); }
    // The flag is read when the menu asks for its item states, so a test has to set viewerVisible
    // before it tracks the menu.
    afx_msg void OnUpdateShowViewer(CCmdUI* cmdUI) { cmdUI->Enable(!viewerVisible); }
    afx_msg LRESULT OnProbe(WPARAM, LPARAM)
    {
        // A sent message is handled on the window's own thread even when another thread sends it,
        // so a plain int is enough.
        ++probes;
        return 0;
    }

    std::vector<UINT> commands;
    bool viewerVisible = true;
    int probes = 0;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TrayOwner, CFrameWnd)
ON_COMMAND(ID_SHOW_VIEWER, OnShowViewer)
ON_COMMAND(ID_SHOW_THUMBNAIL, OnShowThumbnail)
ON_COMMAND(ID_EXIT_ALL, OnExitAll)
ON_UPDATE_COMMAND_UI(ID_SHOW_VIEWER, OnUpdateShowViewer)
ON_MESSAGE(WM_PROBE, OnProbe)
END_MESSAGE_MAP()

class AfxUiModal : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Submenu 0 is the pop-up the tests track; inside it "&Show" is at position 0 and "&Exit"
        // at position 1, and the viewer and thumbnail commands sit one level deeper.
        registerMenu(kMenu,
            { menuPopup("Popup",
                { menuPopup("&Show",
                      { menuItem("&Viewer ", ID_SHOW_VIEWER),
                          menuItem("&ThumbNail", ID_SHOW_THUMBNAIL) }),
                    menuItem("&Exit", ID_EXIT_ALL) }) });
        // The text before the line break is the status bar prompt and the rest is the tooltip.
        registerString(ID_EXIT_ALL, "Ends the program\nExit");
        registerDialog(kDialog,
            DialogResource { "Waiting", 0, 0, 100, 40, WS_POPUP | WS_CAPTION, 0, "MS Sans Serif", 8,
                { defPushButton("OK", IDOK, 25, 20, 50, 14) } });
        // Made with new and not deleted here because a frame window deletes itself once its window
        // is destroyed.
        owner = new TrayOwner;
        ASSERT_TRUE(owner->Create(nullptr, "owner"));
    }

    void TearDown() override
    {
        owner->DestroyWindow();
        settle();
    }

    // Indexes the offered choices by command id, so tests need not depend on their order. Looking
    // up an id that was not offered gives a default MenuChoice.
    std::map<UINT, MenuChoice> choicesById(const ModalPrompt& prompt)
    {
        std::map<UINT, MenuChoice> found;
        for (const MenuChoice& choice : prompt.choices)
            found[choice.id] = choice;
        return found;
    }

    TrayOwner* owner = nullptr;
    ModalScript script;
};

} // namespace

TEST_F(AfxUiModal, aMenuResourceHasItsItemsPopupsAndTexts)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(kMenu));
    EXPECT_FALSE(CMenu().LoadMenu(9999)) << "no such menu";
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetMenuItemCount(), 2u);
    EXPECT_EQ(popup->GetMenuItemID(0), static_cast<UINT>(-1)) << "a pop-up item has no command";
    EXPECT_EQ(popup->GetMenuItemID(1), ID_EXIT_ALL);
    CString text;
    popup->GetSubMenu(0)->GetMenuString(ID_SHOW_VIEWER, text, MF_BYCOMMAND);
    EXPECT_EQ(text, "&Viewer ") << "texts are kept exactly, trailing blank included";
    // CheckMenuItem returns the state before the call, so checking the item answers MF_UNCHECKED
    // and unchecking it answers MF_CHECKED.
    EXPECT_EQ(menu.CheckMenuItem(ID_SHOW_THUMBNAIL, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED)
        << "found through the submenus";
    EXPECT_EQ(menu.CheckMenuItem(ID_SHOW_THUMBNAIL, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
    // An id that the menu does not contain gives -1, not a state.
    EXPECT_EQ(menu.EnableMenuItem(4242, MF_GRAYED), static_cast<UINT>(-1));
    ASSERT_TRUE(popup->AppendMenu(MF_STRING, 77, "Added"));
    EXPECT_EQ(popup->GetMenuItemCount(), 3u);
    // Removing the "Show" pop-up at position 0 moves the other items up, so "Exit" goes from 1 to
    // 0.
    ASSERT_TRUE(popup->DeleteMenu(0, MF_BYPOSITION));
    EXPECT_EQ(popup->GetMenuItemID(0), ID_EXIT_ALL);
}

TEST_F(AfxUiModal, aTrackedPopUpShowsUpdatedItemsAndPostsTheChoiceToItsOwner)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(kMenu));
    script.expectWith(ModalKind::PopupMenu, [this](ModalPrompt& prompt) {
        EXPECT_FALSE(choicesById(prompt)[ID_SHOW_VIEWER].enabled) << "the viewer shows";
        EXPECT_TRUE(choicesById(prompt)[ID_SHOW_THUMBNAIL].enabled);
        return static_cast<int>(ID_SHOW_THUMBNAIL);
    });
    EXPECT_TRUE(menu.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN, 10, 10, owner));
    EXPECT_TRUE(owner->commands.empty()) << "the choice is posted, not run inside the menu";
    settle();
    EXPECT_EQ(owner->commands, std::vector<UINT> { ID_SHOW_THUMBNAIL });

    owner->viewerVisible = false;
    script.expectWith(ModalKind::PopupMenu, [this](ModalPrompt& prompt) {
        EXPECT_TRUE(choicesById(prompt)[ID_SHOW_VIEWER].enabled)
            << "hidden viewer: the item is back";
        return static_cast<int>(ID_SHOW_VIEWER);
    });
    // TPM_RETURNCMD turns the return value from a success flag into the chosen command id.
    EXPECT_EQ(menu.GetSubMenu(0)->TrackPopupMenu(TPM_RETURNCMD, 10, 10, owner),
        static_cast<BOOL>(ID_SHOW_VIEWER));
    settle();
    EXPECT_EQ(owner->commands, std::vector<UINT> { ID_SHOW_THUMBNAIL })
        << "TPM_RETURNCMD posts nothing";
    EXPECT_TRUE(script.done()) << script.report();
}

TEST_F(AfxUiModal, choosingADisabledItemChoosesNothing)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(kMenu));
    // viewerVisible starts out true, so this item is disabled when the script picks it, and no
    // command may be posted.
    script.expect(ModalKind::PopupMenu, "", static_cast<int>(ID_SHOW_VIEWER));
    menu.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN, 0, 0, owner);
    settle();
    EXPECT_TRUE(owner->commands.empty());
}

TEST_F(AfxUiModal, messageBoxesAreAnsweredThroughTheSeamWithTheirFlags)
{
    // The expected text is a fragment of the message, so it has to follow the message's spelling
    // letter for letter.
    script.expect(ModalKind::MessageBox, "befer saving", IDNO);
    const int answer
        = ::MessageBox(owner->m_hWnd, "Are you sure that you want to exit befer saving all images",
            "QEL", MB_YESNO | MB_ICONSTOP);
    EXPECT_EQ(answer, IDNO);
    ASSERT_EQ(script.seen().size(), 1u);
    const ModalPrompt& asked = script.seen().front();
    EXPECT_EQ(asked.caption, "QEL");
    EXPECT_EQ(asked.owner, owner->m_hWnd);
    // The flags pack the button set and the icon into one value; each mask picks out its own part.
    EXPECT_EQ(asked.flags & MB_TYPEMASK, MB_YESNO);
    EXPECT_EQ(asked.flags & MB_ICONMASK, MB_ICONSTOP);
    EXPECT_TRUE(script.done()) << script.report();
}

TEST_F(AfxUiModal, anUnexpectedPromptIsReportedAndGetsTheSafestAnswer)
{
    struct Row {
        UINT type;
        int answer;
    };
    // The fallback is a button that the box really has: IDCANCEL where there is one, IDNO for
    // yes/no, IDABORT for abort/retry/ignore, and IDOK when it stands alone.
    for (const Row& row : { Row { MB_OK, IDOK }, Row { MB_OKCANCEL, IDCANCEL },
             Row { MB_YESNO, IDNO }, Row { MB_YESNOCANCEL, IDCANCEL },
             Row { MB_RETRYCANCEL, IDCANCEL }, Row { MB_ABORTRETRYIGNORE, IDABORT } })
        EXPECT_EQ(::MessageBox(0, "Delete everything?", "QEL", row.type), row.answer) << row.type;
    EXPECT_FALSE(script.done());
    // Each of the six unexpected boxes counts as one failure, even though it was given an answer.
    EXPECT_EQ(script.failures().size(), 6u);
    EXPECT_NE(script.report().find("Delete everything?"), std::string::npos);
}

TEST_F(AfxUiModal, aModalDialogsOwnLoopKeepsMessagesFlowing)
{
    // No answerer: the dialog runs its own loop, and other threads' messages go on
    // arriving in it until something ends the dialog.
    ScopedModalAnswerer noAnswerer { ModalAnswerer {} };
    CDialog waiting(kDialog);
    const HWND ownerWindow = owner->m_hWnd;
    std::atomic<bool> sent { false };
    // SendMessage blocks the worker until the owner's thread handles the probe, and that thread is
    // inside DoModal. So sent turns true only if the dialog's loop dispatched the message.
    std::thread worker([ownerWindow, &sent] {
        ::SendMessage(ownerWindow, WM_PROBE, 0, 0);
        sent = true;
    });
    // The timer fires on the dialog's own thread every 5 milliseconds and ends the dialog once the
    // worker reports success, so EndDialog is not called from the worker.
    QTimer ender;
    QObject::connect(&ender, &QTimer::timeout, [&] {
        if (sent)
            waiting.EndDialog(IDOK);
    });
    ender.start(5);
    EXPECT_EQ(waiting.DoModal(), IDOK);
    worker.join();
    EXPECT_EQ(owner->probes, 1);
}

TEST_F(AfxUiModal, aHighlightedMenuItemShowsItsPromptInTheStatusBar)
{
    CStatusBar status;
    ASSERT_TRUE(status.Create(owner));
    // The separator pane is the one that shows prompts and rests at "Ready".
    const UINT panes[] = { ID_SEPARATOR };
    status.SetIndicators(panes, 1);
    EXPECT_EQ(status.GetPaneText(0), "Ready");
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(kMenu));
    QMenu* popup = menu.GetSubMenu(0)->qmenu();
    // TrackPopupMenu is not called here, so the menu has to be told by hand which window gets its
    // notices.
    setMenuOwner(popup, owner->m_hWnd);
    QAction* exitItem = popup->actions().at(1);
    // Emitting the signal stands in for the pointer resting on the item, so the menu need not be
    // opened.
    Q_EMIT popup->hovered(exitItem);
    EXPECT_EQ(status.GetPaneText(0), "Ends the program");
    // Closing the menu brings back the resting text; settle() runs whatever is still queued before
    // the check.
    Q_EMIT popup->aboutToHide();
    settle();
    EXPECT_EQ(status.GetPaneText(0), "Ready");
}
