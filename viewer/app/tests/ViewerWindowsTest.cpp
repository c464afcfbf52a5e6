// The application object started in this process (its InitInstance, on the offscreen
// platform, against a database that the real lumora-setup made): the two windows it
// makes, what they register with QelCom1, how they close and how the program ends.

#include "platform/afx/ui/FrameworkIds.h"
#include "platform/afx/ui/MessagePump.h"
#include "platform/user/Messaging.h"
#include "platform/user/WindowQueries.h"
#include "platform/user/WindowRequests.h"
#include "qelcom1/QelCom1.h"
#include "viewer/app/CMainFrame.h"
#include "viewer/app/CThumbMainFrame.h"
#include "viewer/app/CViewerApp.h"
#include "viewer/app/tests/GuiTestApplication.h"
#include "viewer/app/tests/ViewerTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace viewer::testing;

class ViewerWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installViewer();
        ensureGuiApplication();
        m_app = std::make_unique<CViewerApp>();
        static char name[] = "viewer";
        static char* argv[] = { name, nullptr };
        m_app->setCommandLine(1, argv);
        ComSetCompactStatus(true);
        ASSERT_TRUE(m_app->InitInstance());
        settle();
    }

    void TearDown() override
    {
        if (CMainFrame* frame = mainFrame())
            frame->ExitAll();
        settle();
        m_app.reset();
    }

    CMainFrame* mainFrame() const { return dynamic_cast<CMainFrame*>(m_app->m_pMainWnd); }
    HWND viewerFrame() const { return mainFrame()->m_hWnd; }
    HWND thumbFrame() const { return m_app->thumbFrame->m_hWnd; }

    std::unique_ptr<CViewerApp> m_app;
};

TEST_F(ViewerWindowsTest, registersBothViewsAndIsReadyForImageEvents)
{
    ASSERT_NE(mainFrame(), nullptr);
    ASSERT_NE(m_app->thumbFrame, nullptr);
    EXPECT_EQ(ComGetViewerMainWnd(), viewerFrame());
    EXPECT_EQ(ComGetThumbMainWnd(), thumbFrame());
    EXPECT_FALSE(ComIsCompactStarted()) << "the thumbnail view clears the flag when it is made";
    EXPECT_TRUE(IsWindowVisible(viewerFrame()));
    EXPECT_TRUE(IsWindowVisible(thumbFrame()));

    CString title;
    mainFrame()->GetWindowText(title);
    EXPECT_STREQ(title, "Lumora - Viewer");
    EXPECT_EQ(mainFrame()->GetStyle() & WS_CAPTION, WS_CAPTION);
    EXPECT_EQ(m_app->thumbFrame->GetStyle() & (WS_POPUP | WS_CAPTION), WS_POPUP);
}

// The queue keeps an event while the thumbnail view refuses it, so a viewer that is
// about to end for a maintenance run loses none.
TEST_F(ViewerWindowsTest, thumbnailViewTakesImageEventsOnlyWhileNoMaintenanceIsPending)
{
    CWnd* view = m_app->thumbFrame->GetDlgItem(AFX_IDW_PANE_FIRST);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(SendMessage(view->m_hWnd, WM_CAN_PUSH_IMAGE, 0, 0), 1);
    ComSaveImageEvent(3, -5);
    ComPushImagesToViewer();
    EXPECT_EQ(ComIsThereImages(), 0);

    m_app->pendingMaintenance = MAINTENANCE_REPEAT;
    EXPECT_EQ(SendMessage(view->m_hWnd, WM_CAN_PUSH_IMAGE, 0, 0), 0);
    ComSaveImageEvent(4, 6);
    ComPushImagesToViewer();
    EXPECT_EQ(ComIsThereImages(), 1);
    // No relaunch when this test's application object goes.
    m_app->pendingMaintenance = MAINTENANCE_NONE;
}

TEST_F(ViewerWindowsTest, closingEitherWindowOnlyHidesIt)
{
    struct Row {
        const char* name;
        bool viewer;
        UINT message;
        WPARAM wParam;
    };
    const Row rows[] = {
        { "viewer close box", true, WM_CLOSE, 0 },
        { "viewer Alt+F4", true, WM_SYSCOMMAND, SC_CLOSE },
        { "viewer Hide command", true, WM_COMMAND, ID_APP_EXIT },
        { "thumbnail close box", false, WM_CLOSE, 0 },
        { "thumbnail Alt+F4", false, WM_SYSCOMMAND, SC_CLOSE },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const HWND frame = row.viewer ? viewerFrame() : thumbFrame();
        ShowWindow(frame, SW_SHOWNORMAL);
        ASSERT_TRUE(IsWindowVisible(frame));
        SendMessage(frame, row.message, row.wParam, 0);
        settle();
        EXPECT_TRUE(IsWindow(frame));
        EXPECT_FALSE(IsWindowVisible(frame));
        EXPECT_NE(m_app->thumbFrame, nullptr);
    }
}

// Each command is enabled only while its window is not visible; a minimised window is
// visible, so the command leaves it as it is.
TEST_F(ViewerWindowsTest, showCommandsBringHiddenWindowsBack)
{
    ShowWindow(viewerFrame(), SW_HIDE);
    ShowWindow(thumbFrame(), SW_HIDE);
    SendMessage(viewerFrame(), WM_COMMAND, ID_SHOW_VIEWER, 0);
    SendMessage(viewerFrame(), WM_COMMAND, ID_SHOW_THUMBNAIL, 0);
    settle();
    EXPECT_TRUE(IsWindowVisible(viewerFrame()));
    EXPECT_TRUE(IsWindowVisible(thumbFrame()));

    ShowWindow(thumbFrame(), SW_MINIMIZE);
    SendMessage(viewerFrame(), WM_COMMAND, ID_SHOW_THUMBNAIL, 0);
    settle();
    EXPECT_TRUE(IsIconic(thumbFrame()));
}

TEST_F(ViewerWindowsTest, exitAllEndsBothWindowsAndAsksTheWorkerToStop)
{
    const HWND viewer = viewerFrame();
    const HWND thumbnails = thumbFrame();
    SendMessage(viewer, WM_COMMAND, ID_EXIT_ALL, 0);
    settle();
    EXPECT_FALSE(IsWindow(viewer));
    EXPECT_FALSE(IsWindow(thumbnails));
    EXPECT_EQ(m_app->thumbFrame, nullptr) << "the frame clears the application's pointer";
    EXPECT_EQ(m_app->downloadStopRequested, 1);
    EXPECT_EQ(ComGetViewerMainWnd(), HWND(0));
}

} // namespace
