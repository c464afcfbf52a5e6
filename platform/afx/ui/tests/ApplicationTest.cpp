/*
 * Checks an application's life from outside and document templates from inside. Most
 * AfxUiApplication tests start the test program as a child process, with words that steer it, and
 * compare its exit code and printed lines; one feeds CCommandLineInfo directly. The
 * AfxUiDocumentTemplate tests build a template in this process, send WM_CLOSE to its frame and
 * call settle() before checking that the frame is gone. ClosingDoc's static members carry settings
 * and counts between a test and the document, which the template creates itself.
 */
#include "platform/afx/ui/CCommandLineInfo.h"
#include "platform/afx/ui/CDocument.h"
#include "platform/afx/ui/CFrameWnd.h"
#include "platform/afx/ui/CSingleDocTemplate.h"
#include "platform/afx/ui/CView.h"
#include "platform/afx/ui/tests/GuiTestSupport.h"
#include "platform/registry/Registry.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

using lumora::testing::ChildProcess;
using namespace lumora::afx::testing;

namespace {

// Waits up to 30 seconds for the program to end. The checks are non-fatal, so the caller gets the
// output to examine even when the exit code is wrong.
std::string runApp(const std::vector<std::string>& args, int expectedCode,
    const std::vector<std::string>& environment = {})
{
    ChildProcess app(lumora::testing::builtFile("afxui-test-app"), args, environment);
    EXPECT_TRUE(app.running());
    const auto code = app.wait(std::chrono::seconds(30));
    EXPECT_EQ(code, std::optional<int>(expectedCode)) << app.output();
    return app.output();
}

// The template makes the document from its runtime class, so a test has no chance to pass it
// anything; static members serve instead. They keep their values from one test to the next in the
// same process.
class ClosingDoc : public CDocument {
public:
    BOOL CanCloseFrame(CFrameWnd* frame) override
    {
        ++asked;
        if (!allowClose) {
            // Hiding while refusing lets the test tell a hidden window from a destroyed one: the
            // handle must remain although nothing is visible.
            frame->ShowWindow(SW_HIDE);
            return FALSE;
        }
        return CDocument::CanCloseFrame(frame);
    }
    void PreCloseFrame(CFrameWnd*) override { ++preClosed; }
    static inline int asked = 0;
    static inline int preClosed = 0;
    static inline bool allowClose = false;
};

class PlainView : public CView {
public:
    void OnDraw(CDC*) override { }
};

} // namespace

TEST(AfxUiApplication, theCommandLineAndShowStateReachTheProgram)
{
    // The argument with a space comes back in quotes and the others stay bare; the environment
    // variable supplies the show state.
    const std::string output
        = runApp({ "Repeat", "two words", "/Compact", "close" }, 0, { "LUMORA_SHOW_STATE=2" });
    EXPECT_NE(output.find("cmdline=[Repeat \"two words\" /Compact close]"), std::string::npos)
        << output;
    EXPECT_NE(output.find("show=2"), std::string::npos) << output;
    // Three words lack a slash, yet the file is "Repeat": the later "two words" and "close" must
    // not replace it.
    EXPECT_NE(output.find("shell=1 file=[Repeat]"), std::string::npos)
        << "the first word names a file to open";
    EXPECT_NE(output.find("app=afxui-test-app"), std::string::npos) << output;
}

TEST(AfxUiApplication, theExitCodeIsTheOneThatEndsTheLoop)
{
    struct Row {
        const char* name;
        std::vector<std::string> args;
        int code;
    };
    const Row rows[] = {
        { "initialisationFails", { "fail" }, 7 },
        { "quitBeforeTheLoopRuns", { "quit5" }, 5 },
        { "closingTheMainWindow", { "close" }, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // runApp checks the code itself. The search for "exit" adds that ExitInstance runs even
        // when InitInstance returned FALSE.
        const std::string output = runApp(row.args, row.code);
        EXPECT_NE(output.find("exit"), std::string::npos) << "ExitInstance ran";
    }
}

TEST(AfxUiApplication, settingsAndRecentFilesLiveInTheRegistry)
{
    // The first run stores a count of 1 and adds the picture; the second reads both back and
    // prints 2. The exact count needs a registry without an earlier "Runs" value.
    runApp({ "remember", "close" }, 0);
    const std::string second = runApp({ "remember", "close" }, 0);
    EXPECT_NE(second.find("runs=2"), std::string::npos) << second;
    EXPECT_NE(second.find("recent=[/somewhere/picture.png]"), std::string::npos) << second;
    HKEY key = nullptr;
    ASSERT_EQ(
        RegOpenKeyEx(HKEY_CURRENT_USER,
            "Software\\Local AppWizard-Generated Applications\\afxui-test-app\\Recent File List", 0,
            KEY_READ, &key),
        ERROR_SUCCESS);
    char value[300] = {};
    // Goes in as the room in the buffer, 300 bytes, and comes back as the length of the data.
    DWORD size = sizeof value;
    EXPECT_EQ(
        RegQueryValueEx(key, "File1", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size),
        ERROR_SUCCESS);
    EXPECT_STREQ(value, "/somewhere/picture.png");
    RegCloseKey(key);
}

TEST(AfxUiApplication, commandLineWordsAreFlagsOrParameters)
{
    struct Row {
        std::vector<std::pair<const char*, bool>> words;
        int shell;
        const char* file;
    };
    // The empty row checks the constructor's defaults. In the "p" row the name that follows must
    // fill in the file without turning FilePrint into FileOpen.
    const Row rows[] = {
        { {}, CCommandLineInfo::FileNew, "" },
        { { { "picture.png", false } }, CCommandLineInfo::FileOpen, "picture.png" },
        { { { "p", true }, { "picture.png", false } }, CCommandLineInfo::FilePrint, "picture.png" },
        { { { "Embedding", true } }, CCommandLineInfo::FileNothing, "" },
    };
    for (const Row& row : rows) {
        CCommandLineInfo info;
        for (size_t index = 0; index < row.words.size(); ++index)
            info.ParseParam(
                row.words[index].first, row.words[index].second, index + 1 == row.words.size());
        EXPECT_EQ(info.m_nShellCommand, row.shell);
        EXPECT_EQ(info.m_strFileName, row.file);
    }
}

TEST(AfxUiDocumentTemplate, theDocumentDecidesWhetherItsFrameCloses)
{
    application();
    CSingleDocTemplate docTemplate(
        6100, RUNTIME_CLASS(ClosingDoc), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(PlainView));
    CDocument* document = docTemplate.OpenDocumentFile(nullptr);
    ASSERT_NE(document, nullptr);
    POSITION position = document->GetFirstViewPosition();
    CView* view = document->GetNextView(position);
    ASSERT_NE(view, nullptr);
    // A guarded pointer, because the frame is deleted during the test and a raw one would dangle
    // at the last checks.
    QPointer<CFrameWnd> frame = view->GetParentFrame();
    ASSERT_NE(frame.data(), nullptr);
    EXPECT_TRUE(frame->IsWindowVisible()) << "a frame that is not the main window shows itself";

    frame->SendMessage(WM_CLOSE);
    EXPECT_EQ(ClosingDoc::asked, 1);
    EXPECT_NE(frame->m_hWnd, 0u) << "the document refused";
    EXPECT_FALSE(frame->IsWindowVisible());

    ClosingDoc::allowClose = true;
    frame->SendMessage(WM_CLOSE);
    // The count covers both attempts: the refused close must not have reached PreCloseFrame, and
    // the accepted one reaches it once.
    EXPECT_EQ(ClosingDoc::preClosed, 1);
    settle();
    EXPECT_TRUE(frame.isNull()) << "the frame deleted itself";
    EXPECT_EQ(docTemplate.GetFirstDocPosition(), nullptr)
        << "its last view gone, the document went too";
}

TEST(AfxUiDocumentTemplate, aFrameCanBeMadeWithoutADocument)
{
    application();
    CSingleDocTemplate docTemplate(
        6101, RUNTIME_CLASS(ClosingDoc), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(PlainView));
    QPointer<CFrameWnd> frame = docTemplate.CreateNewFrame(nullptr, nullptr);
    ASSERT_NE(frame.data(), nullptr);
    CView* view = frame->GetActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument(), nullptr);
    // The document is null here as well; TRUE asks for a visible frame, which the next line
    // checks.
    docTemplate.InitialUpdateFrame(frame, nullptr, TRUE);
    EXPECT_TRUE(frame->IsWindowVisible());
    frame->SendMessage(WM_CLOSE);
    settle();
    EXPECT_TRUE(frame.isNull()) << "without a document nothing holds the frame back";
}
