// The progress dialog of the maintenance runs as a real window on the offscreen
// platform: its template, the three ways to cancel (and none while cancelling is
// disabled), and a real run of the store that the dialog's pumping cancels.

#include "platform/afx/ui/CDialog.h"
#include "platform/afx/ui/MessagePump.h"
#include "platform/afx/ui/Resources.h"
#include "platform/afx/ui/VirtualKeys.h"
#include "platform/afx/ui/WindowCapture.h"
#include "platform/user/Messaging.h"
#include "platform/user/WindowQueries.h"
#include "tests/support/TestSupport.h"
#include "viewer/app/CCompactProcessDlg.h"
#include "viewer/app/ViewerIds.h"
#include "viewer/app/ViewerResources.h"
#include "viewer/app/tests/GuiTestApplication.h"
#include "viewer/app/tests/ViewerTestSupport.h"
#include "viewer/store/CompactProgress.h"
#include "viewer/store/RepeatedImages.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>

namespace {

using namespace viewer::testing;

// Gives each test its own visible dialog. With a range of 1000 and a step of 1, the bar's position
// equals the number of steps taken until it starts again.
class CompactProcessDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application and the resource tables must both exist before Create, which builds the
        // dialog from its registered template.
        ensureGuiApplication();
        RegisterViewerResources();
        m_shown = std::make_unique<CCompactProcessDlg>();
        ASSERT_TRUE(m_shown->Create());
        m_shown->setRange(0, 1000);
        m_shown->setStep(1);
        m_shown->show();
        settle();
    }

    CCompactProcessDlg& shown() const { return *m_shown; }

    // GetWindowRect answers in screen coordinates. Converting them to the dialog's client area
    // makes the result comparable with dialogUnits and independent of where the dialog stands.
    CRect controlRect(UINT id) const
    {
        CRect rect;
        CWnd* control = shown().GetDlgItem(id);
        EXPECT_NE(control, nullptr) << "control " << id;
        if (control) {
            control->GetWindowRect(&rect);
            shown().ScreenToClient(&rect);
        }
        return rect;
    }

    // Takes a position and a size, not two corners: (102, 79, 90, 14) becomes the rectangle 102,
    // 79, 192, 93, which MapDialogRect then scales from dialog units to pixels.
    CRect dialogUnits(int x, int y, int cx, int cy) const
    {
        CRect rect(x, y, x + cx, y + cy);
        shown().MapDialogRect(&rect);
        return rect;
    }

    // Made once a QApplication exists.
    std::unique_ptr<CCompactProcessDlg> m_shown;
};

TEST_F(CompactProcessDlgTest, laysOutItsTemplateAndFocusesCancel)
{
    CString caption;
    shown().GetWindowText(caption);
    EXPECT_STREQ(caption, "Compact Process");
    CRect client;
    shown().GetClientRect(&client);
    EXPECT_EQ(client, dialogUnits(0, 0, 295, 111));
    EXPECT_EQ(controlRect(IDCANCEL), dialogUnits(102, 79, 90, 14));
    EXPECT_EQ(controlRect(IDC_COMPACT_PROGRESS), dialogUnits(21, 42, 243, 14));
    CString cancelText;
    shown().GetDlgItem(IDCANCEL)->GetWindowText(cancelText);
    EXPECT_STREQ(cancelText, "Cancel");
    EXPECT_EQ(CWnd::GetFocus(), shown().GetDlgItem(IDCANCEL));
    EXPECT_FALSE(shown().cancelRequested());
}

// The bar only shows activity: it fills to 900 and starts again at 1.
TEST_F(CompactProcessDlgTest, barStartsAgainAbove900)
{
    std::vector<int> positions;
    for (int step = 0; step < 1000; ++step) {
        StepProgress(shown());
        positions.push_back(shown().position());
    }
    // Index 899 holds the position after the 900th step, so the 901st step is the one that goes
    // back to 1. The maximum below shows that the bar never passes 900 in the whole run.
    EXPECT_EQ(positions[899], 900);
    EXPECT_EQ(positions[900], 1);
    EXPECT_EQ(*std::max_element(positions.begin(), positions.end()), 900);
    EXPECT_FALSE(shown().cancelRequested());
}

// Tries three ways with cancelling enabled and then disabled, six dialogs in all. A dialog is made
// anew for each try because a successful cancel hides it and disables its button, which would
// spoil the next one.
TEST_F(CompactProcessDlgTest, cancelsByButtonEscapeAndCloseBoxUnlessDisabled)
{
    struct Way {
        const char* name;
        void (*press)(CCompactProcessDlg& dialog);
    };
    const Way ways[] = {
        { "Cancel button",
            [](CCompactProcessDlg& dialog) {
                dialog.GetDlgItem(IDCANCEL)->SendMessage(BM_CLICK);
            } },
        { "Esc",
            [](CCompactProcessDlg& dialog) {
                // The key is posted and then pumped so that it passes through the dialog's message
                // loop as a typed key would. The other two ways send their message straight to the
                // window.
                PostMessage(dialog.GetDlgItem(IDCANCEL)->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
                dialog.pumpMessages();
            } },
        { "close box",
            [](CCompactProcessDlg& dialog) { dialog.SendMessage(WM_SYSCOMMAND, SC_CLOSE); } },
    };
    for (const bool disabled : { false, true }) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(way.name) + (disabled ? ", cancelling disabled" : ""));
            CCompactProcessDlg dialog;
            ASSERT_TRUE(dialog.Create());
            dialog.show();
            if (disabled)
                dialog.disableCancel();
            settle();
            way.press(dialog);
            settle();
            // An accepted cancel sets the request, hides the dialog and disables the button. With
            // cancelling disabled the dialog stays visible and no request is recorded, but the
            // button is disabled all the same.
            EXPECT_EQ(dialog.cancelRequested(), !disabled);
            EXPECT_EQ(bool(IsWindowVisible(dialog.m_hWnd)), disabled);
            EXPECT_EQ(bool(IsWindowEnabled(dialog.GetDlgItem(IDCANCEL)->m_hWnd)), !disabled);
        }
    }
}

// A click that waits in the queue reaches the dialog at the run's first step, and a run
// cancelled before its deletions deletes nothing.
TEST_F(CompactProcessDlgTest, runIsCancelledThroughTheDialogsPump)
{
    installViewer();
    const std::string copied = pictureBytes(5, 1000);
    addPictures({ { .id = 1, .bytes = copied }, { .id = 2, .bytes = copied } });
    CCompactProcessDlg dialog;
    ASSERT_TRUE(dialog.Create());
    // Posted rather than sent: a sent command would cancel before the run starts and would not
    // show that the run itself pumps messages.
    PostMessage(dialog.m_hWnd, WM_COMMAND, IDCANCEL, 0);

    // A cancelled run still reports success, so the proof of the cancel is that record 2, a copy
    // of record 1, is still stored.
    EXPECT_TRUE(DeleteRepeatedImages(dialog).ok());
    EXPECT_EQ(storedIds(), (std::vector<std::int64_t> { 1, 2 }));
    EXPECT_FALSE(IsWindowVisible(dialog.m_hWnd));
}

// For a person to look at: LUMORA_TEST_CAPTURE_DIR keeps the picture.
TEST_F(CompactProcessDlgTest, capturesToPng)
{
    std::filesystem::path folder = lumora::testing::sandboxDir();
    if (const char* kept = std::getenv("LUMORA_TEST_CAPTURE_DIR"))
        folder = kept;
    shown().setCaption("Delete Repeated Images");
    // 400 steps stay below the restart at 900, so the picture shows the bar at 400 of 1000.
    for (int step = 0; step < 400; ++step)
        StepProgress(shown());
    settle();
    const auto path = folder / "compact-process-dialog.png";
    ASSERT_TRUE(lumora::afx::captureWindow(&shown(), path.string()).ok());
    // QImage is null when the file cannot be decoded, so this checks the content and not just that
    // a file exists.
    const QImage picture(QString::fromStdString(path.string()));
    EXPECT_FALSE(picture.isNull());
}

} // namespace
