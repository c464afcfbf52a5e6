/*
 * Creates a dialog with many kinds of control and checks what each does when the program sets it
 * and when the user works it. The program's side calls the framework classes; the user's side
 * sends keys and clicks to the Qt widget inside the control. ControlHost, the parent, records the
 * notifications and scroll messages, and the tests compare those records with the control's state.
 * Each test gets its own host, created in SetUp after the dialog resource is registered and
 * destroyed in TearDown.
 */
#include "platform/afx/ui/CAnimateCtrl.h"
#include "platform/afx/ui/CButton.h"
#include "platform/afx/ui/CComboBox.h"
#include "platform/afx/ui/CDialog.h"
#include "platform/afx/ui/CEdit.h"
#include "platform/afx/ui/CProgressCtrl.h"
#include "platform/afx/ui/CSliderCtrl.h"
#include "platform/afx/ui/Resources.h"
#include "platform/afx/ui/tests/GuiTestSupport.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QBuffer>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace lumora::afx;
using namespace lumora::afx::testing;

namespace {

constexpr UINT kControls = 7100;
// The names after the first count up from 7101, so ID_OR is 7102 and ID_ANIMATION 7112, short of
// the clip's number. A new control goes at the end to keep the others' ids.
enum : UINT {
    ID_FORMAT = 7101,
    ID_OR,
    ID_AND,
    ID_OTHER_GROUP,
    ID_PLAIN_CHECK,
    ID_AUTO_CHECK,
    ID_HEIGHT,
    ID_NOTICE,
    ID_NUMBER,
    ID_BAR,
    ID_TRACK,
    ID_ANIMATION,
};
constexpr UINT kClip = 7200;

// Writes down every notification of its controls.
class ControlHost : public CDialog {
public:
    ControlHost()
        : CDialog(kControls)
    { }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // A control's notification carries its window in lParam, while menu and accelerator
        // commands carry 0. The low word of wParam is the control's id and the high word the
        // notification code.
        if (lParam != 0)
            notices.push_back({ LOWORD(wParam), HIWORD(wParam) });
        return CDialog::OnCommand(wParam, lParam);
    }
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar)
    {
        scrolls.push_back({ code, position });
        // Read while the message is being handled, which shows whether the track bar had already
        // moved when it told its parent. A later notice overwrites the value.
        trackAtNotice = static_cast<CSliderCtrl*>(GetDlgItem(ID_TRACK))->GetPos();
        // The sender is a slider and not a CScrollBar, so the pointer is compared and must not be
        // used as a scroll bar.
        fromTrack = reinterpret_cast<CWnd*>(bar) == GetDlgItem(ID_TRACK);
    }

    int count(UINT id, UINT code) const
    {
        int found = 0;
        // Each comparison adds 1 when both the id and the code match, and 0 otherwise.
        for (const auto& notice : notices)
            found += notice.first == id && notice.second == code;
        return found;
    }

    std::vector<std::pair<UINT, UINT>> notices;
    std::vector<std::pair<UINT, UINT>> scrolls;
    int trackAtNotice = -1;
    bool fromTrack = false;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ControlHost, CDialog)
ON_WM_HSCROLL()
END_MESSAGE_MAP()

class AfxUiControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // WS_GROUP opens a group that lasts until the next control with that style: "Or" and "And"
        // share one, and "Other group" begins another. "Plain" uses BS_CHECKBOX where "Automatic"
        // is an automatic box, the difference one of the tests relies on.
        registerDialog(kControls,
            DialogResource { "Controls", 0, 0, 260, 160, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0,
                "MS Sans Serif", 8,
                {
                    comboBox(ID_FORMAT, 10, 10, 60, 62),
                    autoRadioButton("&Or", ID_OR, 10, 30, 60, 10, WS_GROUP | WS_TABSTOP),
                    autoRadioButton("&And", ID_AND, 10, 42, 60, 10),
                    autoRadioButton("Other group", ID_OTHER_GROUP, 10, 54, 60, 10, WS_GROUP),
                    control("Plain", ID_PLAIN_CHECK, "BUTTON", BS_CHECKBOX | WS_TABSTOP, 90, 30, 60,
                        10),
                    autoCheckBox("Automatic", ID_AUTO_CHECK, 90, 42, 60, 10),
                    editText(ID_HEIGHT, 90, 10, 40, 12),
                    editText(ID_NOTICE, 140, 10, 100, 40, ES_MULTILINE | ES_READONLY | WS_BORDER),
                    editText(ID_NUMBER, 140, 60, 40, 12, ES_NUMBER | WS_BORDER),
                    control("", ID_BAR, "msctls_progress32", WS_BORDER, 10, 80, 240, 10),
                    control(
                        "", ID_TRACK, "msctls_trackbar32", TBS_HORZ | WS_TABSTOP, 10, 100, 240, 20),
                    control("", ID_ANIMATION, "SysAnimate32", ACS_AUTOPLAY, 10, 125, 30, 30),
                } });
        QImage frame(8, 8, QImage::Format_RGB32);
        std::vector<ImageResource> frames;
        // Makes three one-colour PNG pictures in memory, so the clip has frames 0 to 2 and needs
        // no file.
        for (const char* colour : { "#ff0000", "#00ff00", "#0000ff" }) {
            frame.fill(QColor(colour));
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            frame.save(&buffer, "PNG");
            frames.push_back(imageData(std::vector<unsigned char>(bytes.begin(), bytes.end())));
        }
        registerAnimation(kClip, AnimationResource { frames, 10, {} });
        ASSERT_TRUE(host.Create(kControls));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.windowWidget()));
    }

    void TearDown() override
    {
        host.DestroyWindow();
        settle();
    }

    // The cast also checks that a class name in the resource, such as "msctls_trackbar32",
    // produced an object of the matching framework class.
    template <typename Control> Control& item(UINT id)
    {
        auto* control = dynamic_cast<Control*>(host.GetDlgItem(static_cast<int>(id)));
        EXPECT_NE(control, nullptr) << id;
        return *control;
    }

    ControlHost host;
};

} // namespace

TEST_F(AfxUiControls, aDropDownListTellsOnlyOfTheUsersPicks)
{
    auto& format = item<CComboBox>(ID_FORMAT);
    // AddString returns the new item's index, which SetItemData needs. The list keeps the order of
    // adding, BMP 0, PNG 1, GIF 2; sorting would put GIF at 1 and break the checks below.
    for (const auto& [text, code] :
        { std::pair { "BMP", 6 }, std::pair { "PNG", 2 }, std::pair { "GIF", 11 } })
        format.SetItemData(format.AddString(text), static_cast<DWORD_PTR>(code));
    EXPECT_EQ(format.GetCurSel(), CB_ERR) << "adding items selects none";
    EXPECT_EQ(format.SetCurSel(1), 1);
    EXPECT_EQ(format.GetItemData(format.GetCurSel()), 2u);
    EXPECT_EQ(host.count(ID_FORMAT, CBN_SELCHANGE), 0) << "the program's choice is no notification";

    auto* box = format.findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    box->setFocus();
    // Moves the selection from 1, set by the program, to 2, and this time a notification is due.
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(format.GetCurSel(), 2);
    EXPECT_EQ(host.count(ID_FORMAT, CBN_SELCHANGE), 1);
    CString text;
    format.GetLBText(2, text);
    EXPECT_EQ(text, "GIF");

    format.ShowDropDown(TRUE);
    // The list closes with nothing picked, so a cancel is reported and the selection stays at 2.
    format.ShowDropDown(FALSE);
    ASSERT_TRUE(pumpUntil([this] { return host.count(ID_FORMAT, CBN_SELENDCANCEL) == 1; }))
        << "closing the list without a pick";
    EXPECT_EQ(format.GetCurSel(), 2);
}

TEST_F(AfxUiControls, automaticRadioButtonsUncheckTheRestOfTheirGroupOnly)
{
    auto& orButton = item<CButton>(ID_OR);
    auto& andButton = item<CButton>(ID_AND);
    auto& other = item<CButton>(ID_OTHER_GROUP);
    // Checked before the clicks, so that a click which cleared more than its own group would show.
    other.SetCheck(BST_CHECKED);
    QTest::mouseClick(orButton.findChild<QAbstractButton*>(), Qt::LeftButton);
    EXPECT_EQ(orButton.GetCheck(), BST_CHECKED);
    QTest::mouseClick(andButton.findChild<QAbstractButton*>(), Qt::LeftButton);
    EXPECT_EQ(andButton.GetCheck(), BST_CHECKED);
    EXPECT_EQ(orButton.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(other.GetCheck(), BST_CHECKED) << "another group is left alone";
    EXPECT_EQ(host.count(ID_OR, BN_CLICKED), 1);
    EXPECT_EQ(host.count(ID_AND, BN_CLICKED), 1);
    EXPECT_EQ(host.count(ID_OTHER_GROUP, BN_CLICKED), 0) << "BM_SETCHECK tells nobody";
}

TEST_F(AfxUiControls, onlyAutomaticCheckBoxesFlipThemselves)
{
    auto& plain = item<CButton>(ID_PLAIN_CHECK);
    auto& automatic = item<CButton>(ID_AUTO_CHECK);
    QTest::mouseClick(plain.findChild<QAbstractButton*>(), Qt::LeftButton);
    QTest::mouseClick(automatic.findChild<QAbstractButton*>(), Qt::LeftButton);
    // With BS_CHECKBOX the program has to set the mark itself, and this host does not.
    EXPECT_EQ(plain.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(automatic.GetCheck(), BST_CHECKED);
    EXPECT_EQ(host.count(ID_PLAIN_CHECK, BN_CLICKED), 1) << "a plain box still reports the click";
}

TEST_F(AfxUiControls, editsReportChangesAsTheSystemsDo)
{
    auto& height = item<CEdit>(ID_HEIGHT);
    // The set text counts as one change; the typed 5 is added at the end as the second and makes
    // "405".
    height.SetWindowText("40");
    EXPECT_EQ(host.count(ID_HEIGHT, EN_CHANGE), 1) << "a one-line edit reports set text too";
    QTest::keyClicks(height.findChild<QLineEdit*>(), "5");
    EXPECT_EQ(host.count(ID_HEIGHT, EN_CHANGE), 2);
    CString text;
    height.GetWindowText(text);
    EXPECT_EQ(text, "405");

    auto& notice = item<CEdit>(ID_NOTICE);
    notice.SetWindowText("first line\r\nsecond line");
    // The multi-line edit stays silent about text set by the program, unlike the one-line edit
    // above.
    EXPECT_EQ(host.count(ID_NOTICE, EN_CHANGE), 0);
    EXPECT_EQ(notice.GetLineCount(), 2);

    auto& number = item<CEdit>(ID_NUMBER);
    // The letter is dropped and the digits on both sides of it remain.
    QTest::keyClicks(number.findChild<QLineEdit*>(), "1a2");
    number.GetWindowText(text);
    EXPECT_EQ(text, "12") << "ES_NUMBER takes digits only";
}

TEST_F(AfxUiControls, aProgressBarStepsAndStartsOverPastItsEnd)
{
    auto& bar = item<CProgressCtrl>(ID_BAR);
    bar.SetRange32(0, 1000);
    // SetStep returns the step it replaces, which here is the default.
    EXPECT_EQ(bar.SetStep(1), 10) << "the step starts at 10";
    bar.SetPos(999);
    // StepIt returns the position before the step: 999 goes to 1000, still in range. The next step
    // would reach 1001 and lands on 1, not on 0.
    EXPECT_EQ(bar.StepIt(), 999);
    EXPECT_EQ(bar.GetPos(), 1000);
    bar.StepIt();
    EXPECT_EQ(bar.GetPos(), 1) << "past the end the bar starts again";
    // SetPos does not start over as a step does: 5000 is held at the upper end, 1000, and the old
    // position, 1, is returned.
    EXPECT_EQ(bar.SetPos(5000), 1);
    EXPECT_EQ(bar.GetPos(), 1000);
}

TEST_F(AfxUiControls, aTrackBarReportsToItsParentAsAHorizontalScroll)
{
    auto& track = item<CSliderCtrl>(ID_TRACK);
    track.SetRange(10, 100);
    track.SetPos(10);
    EXPECT_TRUE(host.scrolls.empty()) << "the program's position is no notification";
    auto* slider = track.findChild<QAbstractSlider*>();
    ASSERT_NE(slider, nullptr);
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    // One key press makes two notices, the step and then the end of tracking, so the wait is for
    // both. From 10 the step leads to 11.
    ASSERT_TRUE(pumpUntil([this] { return host.scrolls.size() >= 2; }));
    EXPECT_EQ(host.scrolls[0].first, TB_LINEDOWN);
    EXPECT_EQ(host.scrolls[1].first, TB_ENDTRACK);
    EXPECT_EQ(host.trackAtNotice, 11) << "the parent reads the new position";
    EXPECT_TRUE(host.fromTrack) << "lParam names the track bar";
}

TEST_F(AfxUiControls, anAnimationPlaysItsFramesOverAndOver)
{
    auto& animation = item<CAnimateCtrl>(ID_ANIMATION);
    EXPECT_FALSE(animation.Open(9999u)) << "no such clip";
    ASSERT_TRUE(animation.Open(kClip));
    EXPECT_EQ(animation.frameCount(), 3);
    EXPECT_TRUE(animation.playing()) << "ACS_AUTOPLAY starts it";
    // Frame 2 has to be seen first: the clip also begins at frame 0, so waiting for 0 alone would
    // not show that it repeats.
    ASSERT_TRUE(pumpUntil([&animation] { return animation.currentFrame() == 2; }));
    ASSERT_TRUE(pumpUntil([&animation] { return animation.currentFrame() == 0; }))
        << "it starts again";
    animation.Stop();
    EXPECT_FALSE(animation.playing());
}
