/*
 * A two-page property sheet is run modally here and checked from both inside and after the run.
 * The fixture registers a dialog template for each page, adds the pages to the sheet, and keeps a
 * script that answers the modal calls. The sheet's answers are callbacks that act on the open
 * pages and return the button to press, so they have to be queued before DoModal, which returns
 * once the sheet is answered. Counters and one integer on each page carry the results from the
 * callback to the checks that follow.
 */
#include "platform/afx/ui/CDataExchange.h"
#include "platform/afx/ui/CPropertyPage.h"
#include "platform/afx/ui/CPropertySheet.h"
#include "platform/afx/ui/ModalScript.h"
#include "platform/afx/ui/Resources.h"
#include "platform/afx/ui/tests/GuiTestSupport.h"

#include <QTabBar>

#include <gtest/gtest.h>

#include <functional>

using namespace lumora::afx;
using namespace lumora::afx::testing;

namespace {

constexpr UINT kFirstPage = 3301;
constexpr UINT kSecondPage = 3310;
constexpr UINT kHeight = 3302;
constexpr UINT kWidth = 3311;

// A page that counts what the sheet asks of it and keeps one integer.
class CountingPage : public CPropertyPage {
public:
    CountingPage(UINT templateId, UINT editId, int start)
        : CPropertyPage(templateId)
        , m_edit(editId)
        , value(start)
    { }

    BOOL OnInitDialog() override
    {
        ++inits;
        return CPropertyPage::OnInitDialog();
    }
    BOOL OnSetActive() override
    {
        ++activations;
        return CPropertyPage::OnSetActive();
    }
    // Counts without calling the base, so the number is how many times the sheet applied this
    // page.
    void OnOK() override { ++applied; }
    void OnCancel() override { ++reset; }
    // One line serves both directions: it fills the edit from value and later reads the edit back.
    // Text that is no whole number, such as "tall", fails the read and brings up the message box
    // that the script waits for.
    void DoDataExchange(CDataExchange* exchange) override
    {
        DDX_Text(exchange, static_cast<int>(m_edit), value);
    }

    int inits = 0;
    int activations = 0;
    int applied = 0;
    int reset = 0;

private:
    UINT m_edit;

public:
    int value;
};

// The edit id has to be the one given to the page's constructor, because DoDataExchange looks the
// control up by it.
DialogResource pageTemplate(const char* caption, UINT editId, int cx, int cy)
{
    return DialogResource { caption, 0, 0, cx, cy, WS_CHILD | DS_CONTROL, 0, "MS Sans Serif", 8,
        { ltext("&Number", IDC_STATIC, 10, 12, 40, 8), editText(editId, 60, 10, 40, 12) } };
}

class AfxUiPropertySheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerDialog(kFirstPage, pageTemplate("First", kHeight, 164, 117));
        registerDialog(kSecondPage, pageTemplate("Second ", kWidth, 252, 83));
        // The order of adding sets the indexes: first is page 0 and second is page 1, as the
        // SetActivePage(1) calls expect.
        sheet.AddPage(&first);
        sheet.AddPage(&second);
    }

    // Runs the sheet with one answer that drives it.
    INT_PTR run(const std::function<int(CPropertySheet&)>& drive)
    {
        // The answer runs later, inside DoModal, so drive is captured by value. If the prompt's
        // window is no sheet, the failure is recorded and IDCANCEL still gives the modal run an
        // answer.
        script.expectWith(ModalKind::PropertySheet, [drive](ModalPrompt& prompt) {
            auto* running = dynamic_cast<CPropertySheet*>(prompt.window);
            EXPECT_NE(running, nullptr);
            return running ? drive(*running) : IDCANCEL;
        });
        return sheet.DoModal();
    }

    // The pages are declared before the sheet that is given their addresses, so they are destroyed
    // after it.
    CountingPage first { kFirstPage, kHeight, 10 };
    CountingPage second { kSecondPage, kWidth, 20 };
    CPropertySheet sheet { "Save Options" };
    ModalScript script;
};

} // namespace

TEST_F(AfxUiPropertySheet, applyAndOkTouchOnlyThePagesThatWereShown)
{
    const INT_PTR result = run([this](CPropertySheet& running) {
        EXPECT_NE(first.m_hWnd, 0u);
        EXPECT_EQ(second.m_hWnd, 0u) << "a page has no window until it is shown";
        EXPECT_FALSE(running.applyEnabled()) << "nothing changed yet";
        first.SetDlgItemText(kHeight, "33");
        first.SetModified(TRUE);
        EXPECT_TRUE(running.applyEnabled());
        running.PressButton(PSBTN_APPLYNOW);
        EXPECT_EQ(first.applied, 1);
        EXPECT_EQ(first.value, 33) << "leaving the page read it";
        EXPECT_FALSE(running.applyEnabled()) << "applied changes are no changes";
        return IDOK;
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(script.done()) << script.report();
    // One call came from Apply inside the callback and the second from the closing OK, though
    // nothing changed in between.
    EXPECT_EQ(first.applied, 2);
    EXPECT_EQ(second.applied, 0);
    EXPECT_EQ(second.inits, 0);
    EXPECT_EQ(second.value, 20);
    EXPECT_EQ(first.m_hWnd, 0u) << "page windows end with the sheet";
}

TEST_F(AfxUiPropertySheet, cancelResetsTheShownPagesAndWritesNothing)
{
    const INT_PTR result = run([this](CPropertySheet&) {
        first.SetDlgItemText(kHeight, "99");
        return IDCANCEL;
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(first.reset, 1);
    EXPECT_EQ(second.reset, 0);
    EXPECT_EQ(first.applied, 0);
    EXPECT_EQ(first.value, 10);
}

TEST_F(AfxUiPropertySheet, aShownPageTakesPartInOk)
{
    const INT_PTR result = run([this](CPropertySheet& running) {
        EXPECT_TRUE(running.SetActivePage(1));
        EXPECT_EQ(second.inits, 1);
        EXPECT_EQ(second.activations, 1);
        EXPECT_FALSE(first.IsWindowVisible()) << "only the active page shows";
        second.SetDlgItemText(kWidth, "44");
        return IDOK;
    });
    EXPECT_EQ(result, IDOK);
    // The first page is no longer the active one, but it has been shown, so OK applies it too.
    EXPECT_EQ(first.applied, 1);
    EXPECT_EQ(second.applied, 1);
    EXPECT_EQ(second.value, 44);
}

TEST_F(AfxUiPropertySheet, aPageThatDoesNotReadKeepsTheUserOnIt)
{
    script.expectWith(ModalKind::PropertySheet, [this](ModalPrompt& prompt) {
        auto& running = *dynamic_cast<CPropertySheet*>(prompt.window);
        first.SetDlgItemText(kHeight, "tall");
        EXPECT_FALSE(running.SetActivePage(1));
        EXPECT_EQ(running.GetActiveIndex(), 0);
        EXPECT_EQ(second.m_hWnd, 0u);
        return IDOK; // refused again: the sheet stays open
    });
    // One box belongs to the failed SetActivePage(1) and the other to the refused OK, since each
    // tries to read "tall" again.
    script.expect(ModalKind::MessageBox, "integer", IDOK);
    script.expect(ModalKind::MessageBox, "integer", IDOK);
    script.expectWith(ModalKind::PropertySheet, [this](ModalPrompt& prompt) {
        EXPECT_EQ(prompt.round, 1);
        EXPECT_EQ(first.applied, 0) << "nothing was applied while a page did not read";
        first.SetDlgItemText(kHeight, "12");
        return IDOK;
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_TRUE(script.done()) << script.report();
    EXPECT_EQ(first.value, 12);
    EXPECT_EQ(first.applied, 1);
}

TEST_F(AfxUiPropertySheet, clickingATabActivatesItsPage)
{
    run([this](CPropertySheet& running) {
        auto* tabs = running.findChild<QTabBar*>();
        EXPECT_NE(tabs, nullptr);
        if (!tabs)
            return IDCANCEL;
        EXPECT_EQ(tabs->count(), 2);
        EXPECT_EQ(tabs->tabText(1), "Second ") << "the page's caption, trailing blank and all";
        // The switch goes through the tab bar itself rather than SetActivePage, so the sheet has
        // to follow its tabs.
        tabs->setCurrentIndex(1);
        EXPECT_EQ(running.GetActivePage(), &second);
        EXPECT_TRUE(second.IsWindowVisible());
        return IDCANCEL;
    });
    EXPECT_EQ(second.reset, 1);
}

TEST_F(AfxUiPropertySheet, everyOpeningStartsThePagesAgain)
{
    run([this](CPropertySheet&) {
        first.SetModified(TRUE);
        return IDCANCEL;
    });
    run([this](CPropertySheet& running) {
        EXPECT_FALSE(running.applyEnabled()) << "the mark of the last opening is gone";
        CString text;
        first.GetDlgItemText(kHeight, text);
        EXPECT_EQ(text, "10");
        return IDCANCEL;
    });
    // Each opening makes the page's window anew, which is also why the edit shows the stored 10
    // again.
    EXPECT_EQ(first.inits, 2);
    EXPECT_TRUE(script.done()) << script.report();
}
