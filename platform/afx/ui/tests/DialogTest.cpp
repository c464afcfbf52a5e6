/*
 * Runs dialogs from templates registered in memory and checks their layout, data exchange,
 * keyboard handling and lifetime. The fixture registers two templates before each test. Since
 * DoModal blocks, a modal test first sets up its answers with a ModalScript or a
 * ScopedModalAnswerer; the callback then inspects the live dialog and returns the id of the button
 * to press. What outlives the run, such as the return value, the exchanged members and the
 * script's record, is checked after DoModal returns. The last two tests create the dialog modeless
 * and destroy it themselves.
 */
#include "platform/afx/ui/CButton.h"
#include "platform/afx/ui/CComboBox.h"
#include "platform/afx/ui/CDataExchange.h"
#include "platform/afx/ui/CDialog.h"
#include "platform/afx/ui/internal/WindowTable.h"
#include "platform/afx/ui/CEdit.h"
#include "platform/afx/ui/CListBox.h"
#include "platform/afx/ui/CProgressCtrl.h"
#include "platform/afx/ui/CSliderCtrl.h"
#include "platform/afx/ui/CStatic.h"
#include "platform/afx/ui/ModalScript.h"
#include "platform/afx/ui/Resources.h"
#include "platform/afx/ui/internal/NonClientArea.h"
#include "platform/afx/ui/internal/WindowState.h"
#include "platform/afx/ui/tests/GuiTestSupport.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumora::afx;
using namespace lumora::afx::testing;

namespace {

constexpr UINT kAboutLike = 4100;
constexpr UINT kNumbers = 4101;
constexpr UINT kAnimation = 1014;
constexpr UINT kNotice = 1019;
constexpr UINT kAgreement = 1016;
constexpr UINT kFormat = 3212;
constexpr UINT kProduct = 4102;
constexpr UINT kSize = 4103;
constexpr UINT kSmall = 4104;

// The point size is the sole input, so two dialogs built here differ in pixels through their font
// alone. The layout test repeats these dialog-unit rectangles as literals, so a rectangle changed
// here must change there too.
DialogResource aboutLike(int pointSize)
{
    return DialogResource { "About", 0, 0, 246, 199, DS_MODALFRAME | WS_POPUP, 0, "MS Sans Serif",
        pointSize,
        {
            defPushButton("Close", IDOK, 168, 171, 50, 14),
            groupBox("", IDC_STATIC, 17, 14, 213, 55),
            control("", kAnimation, "SysAnimate32", ACS_AUTOPLAY | WS_BORDER, 20, 22, 57, 36),
            ltext("Lumora", kProduct, 117, 31, 71, 8),
            editText(kNotice, 17, 127, 213, 41, ES_MULTILINE | ES_READONLY | WS_BORDER),
            pushButton("Show License Agreement", kAgreement, 27, 171, 113, 14),
            comboBox(kFormat, 45, 60, 43, 62),
        } };
}

// The pixels of a dialog-unit rectangle by the documented rule: a quarter of the average
// width of A-Z and a-z across, an eighth of the line height down, rounded.
CRect expectedPixels(const QFont& font, int x, int y, int cx, int cy)
{
    const QFontMetrics metrics(font);
    // The sum over 52 letters is halved with rounding: an advance of 338 gives 338 / 26 = 13, then
    // (13 + 1) / 2 = 7 for a true average of 6.5. Dividing by 52 directly would cut it to 6.
    const int averageWidth
        = (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26
              + 1)
        / 2;
    const int height = metrics.height();
    auto across = [&](int units) { return (units * averageWidth + 2) / 4; };
    auto down = [&](int units) { return (units * height + 4) / 8; };
    // Position and size are rounded separately and then added, which can differ from rounding the
    // far edge. With an average width of 6, x = 17 gives 26 and cx = 213 gives 320, so the right
    // edge is 346, while across(230) would be 345.
    return CRect(across(x), down(y), across(x) + across(cx), down(y) + down(cy));
}

class NumbersDialog : public CDialog {
public:
    NumbersDialog()
        : CDialog(kNumbers)
    { }
    // One function serves both directions: the exchange object decides whether members fill the
    // controls or controls are read back. Because size is an int, DDX_Text refuses text that is
    // not a whole number.
    void DoDataExchange(CDataExchange* exchange) override
    {
        DDX_Text(exchange, kSize, size);
        DDX_Check(exchange, kSmall, small);
    }
    // The tests rely on these start values: 7 must appear in the edit and 1 must show as a checked
    // box when the dialog opens.
    int size = 7;
    int small = 1;
};

class AfxUiDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The font test registers the same id at 16 points, so registering again before each test
        // brings the 8-point version back.
        registerDialog(kAboutLike, aboutLike(8));
        // The style leaves out WS_VISIBLE, which the modeless test depends on, and the label
        // stands directly before the edit, which is how the label finds its buddy.
        registerDialog(kNumbers,
            DialogResource { "Numbers", 0, 0, 160, 80,
                DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, "MS Sans Serif", 8,
                { ltext("&Size", IDC_STATIC, 8, 10, 30, 8), editText(kSize, 40, 8, 40, 12),
                    autoCheckBox("S&mall", kSmall, 8, 30, 60, 10),
                    defPushButton("OK", IDOK, 50, 60, 50, 14),
                    pushButton("Cancel", IDCANCEL, 104, 60, 50, 14) } });
    }
};

} // namespace

TEST_F(AfxUiDialog, controlsSitWhereTheirDialogUnitsSay)
{
    ModalScript script;
    script.expectWith(ModalKind::Dialog, [](ModalPrompt& prompt) {
        auto* dialog = dynamic_cast<CDialog*>(prompt.window);
        // An ASSERT macro returns void and cannot be used in a callback that returns int, so the
        // null case is checked by hand and cancels the dialog.
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return IDCANCEL;
        // Must name the same face and size as the template, or the expected pixels would be
        // computed from another font.
        const QFont font = dialogFont("MS Sans Serif", 8);
        const DialogBaseUnits units = dialog->baseUnits();
        // The bounds are wide because the exact base units depend on the font the machine
        // provides.
        EXPECT_GE(units.x, 4);
        EXPECT_LE(units.x, 12);
        EXPECT_GE(units.y, 10);
        EXPECT_LE(units.y, 24);
        CRect client;
        dialog->GetClientRect(&client);
        const CRect whole = expectedPixels(font, 0, 0, 246, 199);
        EXPECT_EQ(client.Size(), whole.Size()) << "the template gives the client area";
        struct Row {
            UINT id;
            int x, y, cx, cy;
        };
        // The combo box is left out because its height follows another rule and is checked below.
        for (const Row& row : { Row { IDOK, 168, 171, 50, 14 }, Row { kAnimation, 20, 22, 57, 36 },
                 Row { kProduct, 117, 31, 71, 8 }, Row { kNotice, 17, 127, 213, 41 },
                 Row { kAgreement, 27, 171, 113, 14 } }) {
            CWnd* control = dialog->GetDlgItem(static_cast<int>(row.id));
            EXPECT_NE(control, nullptr) << row.id;
            if (!control)
                continue;
            CRect place;
            control->GetWindowRect(&place);
            // GetWindowRect answers in screen coordinates while the template counts from the
            // client area's corner, so the rectangle is converted before the comparison.
            dialog->ScreenToClient(&place);
            EXPECT_EQ(place, expectedPixels(font, row.x, row.y, row.cx, row.cy))
                << "control " << row.id;
        }
        CRect combo;
        dialog->GetDlgItem(kFormat)->GetWindowRect(&combo);
        dialog->ScreenToClient(&combo);
        // The template height of 62 units covers the dropped list as well, so just the corner can
        // be compared exactly; the closed height merely has to be smaller.
        EXPECT_EQ(combo.TopLeft(), expectedPixels(font, 45, 60, 43, 62).TopLeft());
        EXPECT_LT(combo.Height(), expectedPixels(font, 45, 60, 43, 62).Height())
            << "a closed drop-down list is one line high";
        return IDOK;
    });
    CDialog about(kAboutLike);
    EXPECT_EQ(about.DoModal(), IDOK);
    EXPECT_TRUE(script.done()) << script.report();
    EXPECT_EQ(about.m_hWnd, 0u) << "the window ends with the run";
}

TEST_F(AfxUiDialog, aLargerFontMakesTheSameDialogLarger)
{
    CSize sizes[2];
    int run = 0;
    ModalScript script;
    for (int pointSize : { 8, 16 }) {
        registerDialog(kAboutLike, aboutLike(pointSize));
        script.expectWith(ModalKind::Dialog, [&](ModalPrompt& prompt) {
            CRect client;
            prompt.window->GetClientRect(&client);
            // The callback runs inside DoModal, so run counts finished dialogs: slot 0 holds the
            // 8-point size and slot 1 the 16-point size.
            sizes[run++] = client.Size();
            return IDCANCEL;
        });
        CDialog about(kAboutLike);
        EXPECT_EQ(about.DoModal(), IDCANCEL);
    }
    // Doubling the points should roughly double the pixels; asking for more than one and a half
    // times leaves room for font rounding. A width of 369 at 8 points requires more than 553 at
    // 16.
    EXPECT_GT(sizes[1].cx, sizes[0].cx * 3 / 2);
    EXPECT_GT(sizes[1].cy, sizes[0].cy * 3 / 2);
}

TEST_F(AfxUiDialog, okReadsTheControlsBackAndRefusesWhatDoesNotRead)
{
    ModalScript script;
    // Three prompts are expected in order: the dialog, the message box refusing "seven", and the
    // same dialog again. IDOK does not close it the first time because the read-back fails.
    script.expectWith(ModalKind::Dialog, [](ModalPrompt& prompt) {
        CWnd* dialog = prompt.window;
        CString text;
        dialog->GetDlgItemText(kSize, text);
        EXPECT_EQ(text, "7") << "the members were put into the controls";
        EXPECT_EQ(dialog->IsDlgButtonChecked(kSmall), static_cast<UINT>(BST_CHECKED));
        dialog->SetDlgItemText(kSize, "seven");
        return IDOK;
    });
    script.expect(ModalKind::MessageBox, "integer", IDOK);
    script.expectWith(ModalKind::Dialog, [](ModalPrompt& prompt) {
        CWnd* dialog = prompt.window;
        EXPECT_EQ(CWnd::GetFocus(), dialog->GetDlgItem(kSize))
            << "the refused control has the focus";
        // The blanks around the number and its minus sign must be accepted, giving -12.
        dialog->SetDlgItemText(kSize, " -12 ");
        dialog->CheckDlgButton(kSmall, BST_UNCHECKED);
        return IDOK;
    });
    NumbersDialog numbers;
    EXPECT_EQ(numbers.DoModal(), IDOK);
    EXPECT_TRUE(script.done()) << script.report();
    EXPECT_EQ(numbers.size, -12);
    EXPECT_EQ(numbers.small, 0);
}

TEST_F(AfxUiDialog, cancelLeavesTheMembersAsTheyWere)
{
    ModalScript script;
    script.expectWith(ModalKind::Dialog, [](ModalPrompt& prompt) {
        // The edit is changed but Cancel skips the read-back, so size must still be 7 afterwards.
        prompt.window->SetDlgItemText(kSize, "99");
        return IDCANCEL;
    });
    NumbersDialog numbers;
    EXPECT_EQ(numbers.DoModal(), IDCANCEL);
    EXPECT_EQ(numbers.size, 7);
}

TEST_F(AfxUiDialog, enterPressesTheDefaultButtonAndEscapeCancels)
{
    struct Row {
        const char* name;
        Qt::Key key;
        int result;
    };
    for (const Row& row :
        { Row { "enter", Qt::Key_Return, IDOK }, Row { "escape", Qt::Key_Escape, IDCANCEL } }) {
        ModalScript script;
        script.expectWith(ModalKind::Dialog, [&row](ModalPrompt& prompt) {
            CWnd* edit = prompt.window->GetDlgItem(kSize);
            edit->SetFocus();
            // The key is sent to whichever widget has Qt's focus, so the test waits until the edit
            // holds it.
            pumpUntil([edit] { return CWnd::GetFocus() == edit; });
            QTest::keyClick(QApplication::focusWidget(), row.key);
            // Zero presses no button, which leaves the key event to end the dialog.
            return 0;
        });
        NumbersDialog numbers;
        EXPECT_EQ(numbers.DoModal(), row.result) << row.name;
        // Needed above all for the escape row: a script also cancels a dialog that outlives its
        // answer, giving the same IDCANCEL, but then it records a failure.
        EXPECT_TRUE(script.done()) << row.name << script.report();
    }
}

TEST_F(AfxUiDialog, aDialogThatIsNeverAnsweredEndsAfterItsRounds)
{
    int rounds = 0;
    // The answerer is asked again after each answer that leaves the dialog open, with prompt.round
    // counting up from 0. After kMaxAnswerRounds the run gives up with IDCANCEL instead of hanging
    // the test.
    ScopedModalAnswerer answerer([&rounds](ModalPrompt& prompt) {
        EXPECT_EQ(prompt.round, rounds);
        ++rounds;
        return 12345; // no such button: the dialog goes on running
    });
    NumbersDialog numbers;
    EXPECT_EQ(numbers.DoModal(), IDCANCEL);
    EXPECT_EQ(rounds, kMaxAnswerRounds);
}

TEST_F(AfxUiDialog, aScriptCancelsADialogThatOutlivesItsAnswer)
{
    ModalScript script;
    // The single expectation is used up by an answer that closes nothing. The script then cancels
    // the dialog and notes one failure, so done() is false although the prompt was matched.
    script.expect(ModalKind::Dialog, "Numbers", 12345);
    NumbersDialog numbers;
    EXPECT_EQ(numbers.DoModal(), IDCANCEL);
    EXPECT_FALSE(script.done());
    EXPECT_EQ(script.failures().size(), 1u) << script.report();
}

TEST_F(AfxUiDialog, aMissingTemplateFailsTheRun)
{
    ModalScript script;
    CDialog missing(4999);
    // With no template under this id, DoModal returns -1 before anything is prompted, so the
    // script sees nothing.
    EXPECT_EQ(missing.DoModal(), -1);
    EXPECT_TRUE(script.seen().empty());
}

TEST_F(AfxUiDialog, aModelessDialogLivesUntilDestroyedAndAProgramObjectCanTakeAControl)
{
    NumbersDialog dialog;
    ASSERT_TRUE(dialog.Create(kNumbers));
    ASSERT_NE(dialog.m_hWnd, 0u);
    EXPECT_FALSE(dialog.IsWindowVisible()) << "its template has no WS_VISIBLE";
    CEdit mine;
    const size_t windowsBefore = lumora::afx::allWindows().size();
    // The program's own CEdit takes the place of the control made from the template. Lookups by id
    // must now return this object, and the window count must stay level because one entry replaces
    // another.
    ASSERT_TRUE(mine.SubclassDlgItem(kSize, &dialog));
    EXPECT_EQ(dialog.GetDlgItem(kSize), &mine);
    // The replaced object is deleted soon; the walk of all windows must not keep it.
    EXPECT_EQ(lumora::afx::allWindows().size(), windowsBefore);
    mine.SetWindowText("31");
    CString text;
    dialog.GetDlgItemText(kSize, text);
    EXPECT_EQ(text, "31");
    // The exchange finds the edit by its id, so it reads "31" from the object that was put in.
    EXPECT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.size, 31);
    dialog.DestroyWindow();
    EXPECT_EQ(mine.m_hWnd, 0u) << "the control ended with its dialog";
}

TEST_F(AfxUiDialog, labelsHideTheirMnemonicMark)
{
    NumbersDialog dialog;
    ASSERT_TRUE(dialog.Create(kNumbers));
    auto* label = dialog.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    // QLabel treats an ampersand as a mnemonic mark while it has a buddy; without one, "&Size"
    // would be shown literally.
    EXPECT_NE(label->buddy(), nullptr) << "the label's mnemonic leads to the edit after it";
    dialog.DestroyWindow();
}
