/*
 * Real windows are built, painted and saved as pictures, which are then read back or checked for
 * existence. The largest case is a frame with a status bar, a tool bar inside a rebar, and a
 * painted view; the fixture registers its strings, menu, buttons and bitmap first, because the
 * frame loads them while it is being created. Dialogs and sheets are captured from within script
 * answers, as their windows exist only while DoModal runs. The last case saves the visible
 * top-level windows in one call.
 */
#include "platform/afx/ui/WindowCapture.h"
#include "platform/afx/ui/CCreateContext.h"
#include "platform/afx/ui/CDialog.h"
#include "platform/afx/ui/CDocument.h"
#include "platform/afx/ui/CFrameWnd.h"
#include "platform/afx/ui/CImageList.h"
#include "platform/afx/ui/CPropertyPage.h"
#include "platform/afx/ui/CPropertySheet.h"
#include "platform/afx/ui/CReBar.h"
#include "platform/afx/ui/CStatusBar.h"
#include "platform/afx/ui/CToolBar.h"
#include "platform/afx/ui/CView.h"
#include "platform/afx/ui/ModalScript.h"
#include "platform/afx/ui/Resources.h"
#include "platform/afx/ui/gdi/CDC.h"
#include "platform/afx/ui/tests/GuiTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace lumora::afx;
using namespace lumora::afx::testing;

namespace {

// One id names the frame's title, menu, tool bar and bitmap, since LoadFrame and LoadToolBar each
// look up their resources by a single number.
constexpr UINT kFrame = 5200;
constexpr UINT kDialog = 5201;
constexpr UINT kPage = 5202;
constexpr UINT ID_PREVIOUS = 5210;
constexpr UINT ID_NEXT = 5211;

// Where a person can look at the pictures: the sandbox, and LUMORA_TEST_CAPTURE_DIR when set.
std::string capturePath(const std::string& name)
{
    // The variable is read on each call, so a test that writes a picture and later looks for it
    // gets the same path both times.
    if (const char* keep = std::getenv("LUMORA_TEST_CAPTURE_DIR"))
        return std::string(keep) + "/" + name;
    return (lumora::testing::sandboxDir() / name).string();
}

// Draws a disc 24 pixels wide in the middle of a light grey square. Tests sample (16, 16) for the
// disc's colour and (1, 1) for the ground, so a new shape has to keep covering the first point and
// leave the second bare.
QImage arrow(QColor colour)
{
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(QColor(192, 192, 192));
    QPainter painter(&picture);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(4, 4, 24, 24);
    return picture;
}

class PaintedView : public CView {
public:
    void OnDraw(CDC* dc) override
    {
        CRect client;
        GetClientRect(&client);
        // The whole client area is filled before the text, so a point away from the text shows
        // plain green.
        dc->FillSolidRect(&client, RGB(0, 128, 0));
        dc->TextOut(10, 10, CString("the view paints"));
    }
};

class CaptureFrame : public CFrameWnd {
public:
    afx_msg int OnCreate(LPCREATESTRUCT createStruct)
    {
        // The base does its part of the creation before the bars are added; passing on its -1
        // makes the creation fail.
        if (CFrameWnd::OnCreate(createStruct) == -1)
            return -1;
        statusBar.Create(this);
        const UINT panes[] = { ID_SEPARATOR, ID_PREVIOUS };
        statusBar.SetIndicators(panes, 2);
        toolBar.CreateEx(
            this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY);
        toolBar.LoadToolBar(kFrame);
        // A button needs room around its picture: MFC asks for at least 7 pixels more in width and
        // 6 in height. A 32 by 32 picture therefore needs 39 by 38, and 40 by 38 is enough.
        toolBar.SetSizes(CSize(40, 38), CSize(32, 32));
        hot.Create(32, 32, ILC_COLOR8, 2, 0);
        // Pictures are added in button order, red for ID_PREVIOUS and magenta for ID_NEXT. The
        // grey given as the mask is the ground colour that arrow() paints, so the ground becomes
        // transparent.
        hot.Add(arrow(Qt::red), RGB(192, 192, 192));
        hot.Add(arrow(Qt::magenta), RGB(192, 192, 192));
        toolBar.SetHotImageList(&hot);
        toolBar.SetHotTextColor(RGB(0, 0, 255));
        toolBar.SetButtonsMinMaxWidth(0, 100);
        toolBar.SetMaxTextRows(1);
        toolBar.SetButtonTextsFromCommands();
        reBar.Create(this);
        reBar.AddBar(&toolBar);
        RecalcLayout();
        return 0;
    }
    // Does nothing, yet its map entries give both commands a handler; MFC greys out commands that
    // have none.
    afx_msg void OnCommand() { }

    CStatusBar statusBar;
    CToolBar toolBar;
    CReBar reBar;
    CImageList hot;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CaptureFrame, CFrameWnd)
ON_WM_CREATE()
ON_COMMAND(ID_PREVIOUS, OnCommand)
ON_COMMAND(ID_NEXT, OnCommand)
END_MESSAGE_MAP()

class AfxUiWindowCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerString(kFrame, "Capture Frame");
        // The part before the line break becomes the button's text. It is in lower case here while
        // the menu item is not, so the check for "previous" shows which of the two was used.
        registerString(ID_PREVIOUS, "previous\nShows the previous picture");
        registerString(ID_NEXT, "Next\nShows the next picture");
        registerMenu(kFrame,
            { menuPopup(
                  "&File", { menuItem("&Previous", ID_PREVIOUS), menuItem("&Next", ID_NEXT) }),
                menuPopup("&View", { menuItem("&Toolbar", ID_VIEW_TOOLBAR) }) });
        registerToolBar(kFrame, { 32, 32, { ID_PREVIOUS, ID_NEXT } });
        // Two 32-pixel pictures lie side by side, in the order of the tool bar's commands: x 0 to
        // 31 for ID_PREVIOUS, 32 to 63 for ID_NEXT.
        QImage strip(64, 32, QImage::Format_RGB32);
        strip.fill(QColor(192, 192, 192));
        QPainter painter(&strip);
        painter.drawImage(0, 0, arrow(Qt::darkBlue));
        painter.drawImage(32, 0, arrow(Qt::darkCyan));
        // Painting has to end before the strip is encoded below.
        painter.end();
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            strip.save(&buffer, "PNG");
        }
        registerBitmap(kFrame, imageData(std::vector<unsigned char>(png.begin(), png.end())));
    }
};

} // namespace

TEST_F(AfxUiWindowCapture, aFrameWithItsBarsAndViewIsSavedAsItShows)
{
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(PaintedView);
    // No delete follows, because an MFC frame deletes itself once its window has been destroyed.
    auto* frame = new CaptureFrame;
    ASSERT_TRUE(frame->LoadFrame(kFrame, WS_OVERLAPPEDWINDOW, nullptr, &context));
    frame->MoveWindow(20, 20, 420, 300);
    frame->InitialUpdateFrame(nullptr, TRUE);
    // The capture waits until the window is exposed and queued events have run, or the picture
    // could be taken before the bars and the view have painted.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame->windowWidget()));
    settle();
    const std::string path = capturePath("frame.png");
    ASSERT_TRUE(captureWindow(frame, path));
    const QImage saved(QString::fromStdString(path));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), frame->windowWidget()->size());
    // The view's green is inside the picture, below the bars.
    CRect view;
    frame->GetActiveView()->GetWindowRect(&view);
    CRect whole;
    frame->GetWindowRect(&whole);
    // Both rectangles are in screen coordinates, so the frame's corner is subtracted to get a
    // point in the picture. A view starting 4 pixels inside the frame would be sampled at x = 4 +
    // 5 = 9, and 5 pixels above its bottom edge, clear of the text at its top.
    EXPECT_EQ(saved.pixelColor(view.left - whole.left + 5, view.bottom - whole.top - 5),
        QColor(0, 128, 0));
    EXPECT_EQ(frame->toolBar.GetButtonText(0), "previous");
    ASSERT_NE(frame->toolBar.buttonWidget(0), nullptr);
    EXPECT_EQ(frame->toolBar.buttonWidget(0)->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_LE(frame->toolBar.buttonWidget(0)->maximumWidth(), 100);
    const QIcon icon = frame->toolBar.buttonAction(0)->icon();
    EXPECT_EQ(icon.pixmap(32, QIcon::Normal).toImage().pixelColor(16, 16), QColor(Qt::darkBlue));
    EXPECT_EQ(icon.pixmap(32, QIcon::Active).toImage().pixelColor(16, 16), QColor(Qt::red))
        << "the hot picture shows under the mouse";
    EXPECT_EQ(icon.pixmap(32, QIcon::Normal).toImage().pixelColor(1, 1).alpha(), 0)
        << "light grey is transparent";
    // indexOf gives -1 when the text is not found, so any other result means the style sheet holds
    // the colour.
    EXPECT_NE(frame->toolBar.findChild<QToolBar*>()->styleSheet().indexOf("rgb(0, 0, 255)"), -1)
        << "the hot text colour";
    frame->DestroyWindow();
    settle();
}

TEST_F(AfxUiWindowCapture, dialogsAndSheetsCanBeLookedAt)
{
    registerDialog(kDialog,
        DialogResource { "About", 0, 0, 246, 199, DS_MODALFRAME | WS_POPUP, 0, "MS Sans Serif", 8,
            { defPushButton("Close", IDOK, 168, 171, 50, 14),
                groupBox("", IDC_STATIC, 17, 14, 213, 55),
                ltext("Lumora", IDC_STATIC, 117, 31, 71, 8),
                ltext("Version 1.0.", IDC_STATIC, 117, 49, 38, 8),
                editText(1019, 17, 127, 213, 41, ES_MULTILINE | ES_READONLY | WS_BORDER),
                pushButton("Show License Agreement", 1016, 27, 171, 113, 14) } });
    registerDialog(kPage,
        DialogResource { "Image Size ", 0, 0, 164, 117, WS_CHILD, 0, "MS Sans Serif", 8,
            { autoCheckBox("&Don't Save Images Less Than :", 3202, 12, 17, 115, 10),
                ltext("&Height (Pixel)", IDC_STATIC, 12, 40, 42, 8), editText(3203, 59, 38, 40, 12),
                ltext("&Width  (Pixel)", IDC_STATIC, 12, 57, 42, 8), editText(3204, 59, 55, 40, 12),
                groupBox("Opration", IDC_STATIC, 8, 73, 139, 39),
                autoRadioButton("&Or     (less than width OR heigh)", 3205, 17, 82, 121, 9),
                autoRadioButton("&And  (less than width AND heigh)", 3206, 17, 94, 122, 9) } });
    ModalScript script;
    // Answers are queued in the order of the DoModal calls below: the dialog first, then the
    // sheet.
    script.expectWith(ModalKind::Dialog, [](ModalPrompt& prompt) {
        // The read-only style keeps a user from typing, but the program can still set the text.
        prompt.window->SetDlgItemText(1019, "A notice that goes on for a while.");
        EXPECT_TRUE(captureWindow(prompt.window, capturePath("dialog.png")));
        return IDOK;
    });
    script.expectWith(ModalKind::PropertySheet, [](ModalPrompt& prompt) {
        EXPECT_TRUE(captureWindow(prompt.window, capturePath("sheet.png")));
        return IDCANCEL;
    });
    CDialog about(kDialog);
    EXPECT_EQ(about.DoModal(), IDOK);
    CPropertyPage page(kPage);
    CPropertySheet sheet("Save Options");
    sheet.AddPage(&page);
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_TRUE(script.done()) << script.report();
    EXPECT_TRUE(std::filesystem::exists(capturePath("dialog.png")));
    EXPECT_TRUE(std::filesystem::exists(capturePath("sheet.png")));
}

TEST_F(AfxUiWindowCapture, everyVisibleTopLevelWindowInOneCall)
{
    CWnd first;
    CWnd hidden;
    ASSERT_TRUE(first.CreateEx(
        0, nullptr, "first window", WS_POPUP | WS_VISIBLE, 0, 0, 50, 40, 0, nullptr));
    ASSERT_TRUE(hidden.CreateEx(0, nullptr, "hidden window", WS_POPUP, 0, 0, 50, 40, 0, nullptr));
    // The new directory receives one file, as the second window lacks WS_VISIBLE. A visible
    // top-level window left over from another test would raise the count.
    auto written = captureAllWindows(lumora::testing::makeTempDir("captures").string());
    ASSERT_TRUE(written) << written.error().message;
    ASSERT_EQ(written->size(), 1u);
    // The file is named after the window's title, with the blank turned into an underscore: "first
    // window" becomes "first_window".
    EXPECT_NE(written->front().find("first_window"), std::string::npos);
}
