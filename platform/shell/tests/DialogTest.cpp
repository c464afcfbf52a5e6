// The folder, file and print dialogs, answered through the framework's modal seam.

#include "ShellTestSupport.h"

#include "platform/afx/ui/MessageBox.h"
#include "platform/afx/ui/ModalSeam.h"
#include "platform/afx/ui/gdi/CDC.h"
#include "platform/gdi/Gdi.h"
#include "platform/shell/CFileDialog.h"
#include "platform/shell/CPrintDialog.h"
#include "platform/shell/FolderBrowser.h"
#include "tests/support/TestSupport.h"

#include <QPrinter>
#include <filesystem>
#include <gtest/gtest.h>

using namespace lumora::shell::testing;
using lumora::afx::ModalKind;
using lumora::afx::ModalPrompt;
using lumora::afx::ScopedModalAnswerer;
namespace fs = std::filesystem;

namespace {

// Answers every prompt with `answer`, setting `path`, and remembers what was asked.
struct Answerer {
    int answer = IDOK;
    std::string path;
    std::vector<ModalPrompt> asked;

    // The returned function holds a pointer to this object, so the Answerer has to outlive the
    // ScopedModalAnswerer it is given to. The tests declare it first for that reason, as locals
    // are destroyed in reverse order.
    lumora::afx::ModalAnswerer function()
    {
        return [this](ModalPrompt& prompt) {
            // The copy is taken before the path is filled in, so `asked` shows what the dialog
            // requested and not the answer.
            asked.push_back(prompt);
            // An empty path leaves the prompt's own path as the dialog set it.
            if (!path.empty())
                prompt.path = path;
            return answer;
        };
    }
};

} // namespace

TEST(FolderBrowser, givesTheChosenFolderAndItsName)
{
    ensureApplication();
    const fs::path folder = lumora::testing::makeTempDir("Export Here");
    // Appending "" puts a separator at the end of the answer. A path with one does not compare
    // equal to `folder`, so the check below also requires that it is dropped.
    Answerer answerer { IDOK, (folder / "").string() };
    ScopedModalAnswerer scope(answerer.function());

    char name[MAX_PATH] = {};
    BROWSEINFO info {};
    info.hwndOwner = 0;
    info.pszDisplayName = name;
    LPITEMIDLIST list = SHBrowseForFolder(&info);
    ASSERT_NE(list, nullptr);
    char path[MAX_PATH] = {};
    ASSERT_TRUE(SHGetPathFromIDList(list, path));
    EXPECT_EQ(fs::path(path), folder);
    EXPECT_STREQ(name, folder.filename().c_str());
    // The list belongs to the caller, who frees it once the path has been read from it.
    ILFree(list);
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_EQ(answerer.asked[0].kind, ModalKind::FolderDialog);
}

TEST(FolderBrowser, givesNothingForCancelOrWhatIsNoFolder)
{
    ensureApplication();
    lumora::testing::writeFile(lumora::testing::sandboxDir() / "file.txt", "x");
    struct Row {
        const char* name;
        int answer;
        std::string path;
    };
    // The cancelled row answers with a folder that exists, so only the cancel can be the cause of
    // its null result. The other two rows confirm the dialog, but with a path that is no folder.
    const Row rows[] = {
        { "cancelled", IDCANCEL, lumora::testing::sandboxDir().string() },
        { "a file", IDOK, (lumora::testing::sandboxDir() / "file.txt").string() },
        { "nothing that exists", IDOK, (lumora::testing::sandboxDir() / "gone").string() },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Answerer answerer { row.answer, row.path };
        ScopedModalAnswerer scope(answerer.function());
        BROWSEINFO info {};
        EXPECT_EQ(SHBrowseForFolder(&info), nullptr);
    }
    // The buffer starts with text in it to show that a failed call empties it and leaves no stale
    // path behind.
    char path[MAX_PATH] = "left over";
    EXPECT_FALSE(SHGetPathFromIDList(nullptr, path));
    EXPECT_STREQ(path, "");
}

TEST(FolderBrowser, aPathLongerThanTheCallersBufferIsRefused)
{
    ensureApplication();
    fs::path deep = lumora::testing::sandboxDir();
    // Each step adds 41 characters, a separator and a 40-letter name, until the path is at least
    // 10 over MAX_PATH. Many short names are needed because file systems limit the length of a
    // single one.
    while (deep.string().size() < MAX_PATH + 10)
        deep /= std::string(40, 'd');
    fs::create_directories(deep);
    Answerer answerer { IDOK, deep.string() };
    ScopedModalAnswerer scope(answerer.function());
    BROWSEINFO info {};
    LPITEMIDLIST list = SHBrowseForFolder(&info);
    // Choosing the folder still succeeds; the length matters only when the path has to fit the
    // caller's MAX_PATH buffer. The list is therefore real and must be freed even though the
    // conversion fails.
    ASSERT_NE(list, nullptr);
    char path[MAX_PATH];
    EXPECT_FALSE(SHGetPathFromIDList(list, path));
    ILFree(list);
}

TEST(FileDialog, savesUnderTheChosenNameAsTheCallerSetItUp)
{
    ensureApplication();
    const fs::path folder = lumora::testing::makeTempDir("pictures");
    struct Row {
        const char* name;
        const char* defaultExtension;
        const char* answered;
        const char* expected;
    };
    // The default extension is added only to a name that has none: "picture" becomes
    // "picture.bmp", while "picture.jpg" keeps its own.
    const Row rows[] = {
        { "the name as typed", nullptr, "a.png", "a.png" },
        { "a default extension for a bare name", "bmp", "picture", "picture.bmp" },
        { "no default extension over a given one", "bmp", "picture.jpg", "picture.jpg" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Answerer answerer { IDOK, (folder / row.answered).string() };
        ScopedModalAnswerer scope(answerer.function());
        // FALSE asks for the saving dialog, which the caption "Save As" confirms below; TRUE gives
        // "Open".
        CFileDialog dialog(FALSE, row.defaultExtension, nullptr, 0, "*.*");
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(fs::path(dialog.GetPathName().str()), folder / row.expected);
        ASSERT_EQ(answerer.asked.size(), 1u);
        EXPECT_EQ(answerer.asked[0].kind, ModalKind::FileDialog);
        EXPECT_EQ(answerer.asked[0].caption, "Save As");
        // A filter without any '|' serves as both description and pattern.
        EXPECT_EQ(answerer.asked[0].text, "*.* (*.*)");
    }
    // The filter is a list of description and pattern pairs split by '|' and ended by "||". In the
    // form the prompt receives, the semicolons within a pattern become blanks and the pairs are
    // joined by ";;", with no empty pair for the ending.
    CFileDialog named(FALSE, nullptr, nullptr, 0, "Pictures|*.png;*.jpg|All files|*.*||");
    Answerer answerer { IDOK, (folder / "x.png").string() };
    ScopedModalAnswerer scope(answerer.function());
    named.DoModal();
    EXPECT_EQ(answerer.asked.at(0).text, "Pictures (*.png *.jpg);;All files (*.*)");
    EXPECT_EQ(named.GetFileName(), "x.png");
    EXPECT_EQ(named.GetFileExt(), "png");
    EXPECT_EQ(named.GetFileTitle(), "x");
}

TEST(FileDialog, cancelAndMissingFilesGiveCancel)
{
    ensureApplication();
    {
        // The answerer fills in a path even when it cancels, so this also shows that a cancelled
        // dialog does not take it over.
        Answerer answerer { IDCANCEL, (lumora::testing::sandboxDir() / "a.png").string() };
        ScopedModalAnswerer scope(answerer.function());
        CFileDialog dialog(FALSE);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_TRUE(dialog.GetPathName().IsEmpty());
    }
    Answerer answerer { IDOK, (lumora::testing::sandboxDir() / "missing.png").string() };
    ScopedModalAnswerer scope(answerer.function());
    // With OFN_FILEMUSTEXIST a confirmed name that does not exist ends as a cancel, so a caller
    // that gets IDOK has a file to open.
    CFileDialog open(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST);
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    EXPECT_EQ(answerer.asked.at(0).caption, "Open");
}

TEST(PrintDialog, aConfirmedDialogGivesAPrinterContextThatPrintsIntoTheAnsweredFile)
{
    ensureApplication();
    const fs::path pdf = lumora::testing::sandboxDir() / "job.pdf";
    // The path answered to the print prompt becomes the file that the job is written to.
    Answerer answerer { IDOK, pdf.string() };
    ScopedModalAnswerer scope(answerer.function());
    CPrintDialog dialog(FALSE,
        PD_RETURNDC | PD_SELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE
            | PD_HIDEPRINTTOFILE);
    dialog.m_pd.nMinPage = dialog.m_pd.nMaxPage = dialog.m_pd.nFromPage = dialog.m_pd.nToPage = 1;
    ASSERT_EQ(dialog.DoModal(), IDOK);
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_EQ(answerer.asked[0].kind, ModalKind::PrintDialog);
    // PD_RETURNDC is what makes the dialog create this context. It passes to the caller, who
    // deletes it after the job.
    HDC hdc = dialog.GetPrinterDC();
    ASSERT_NE(hdc, 0u);
    EXPECT_GT(GetDeviceCaps(hdc, LOGPIXELSX), 0);

    DOCINFO job;
    job.lpszDocName = "Lumora printing";
    // The calls must nest: the document is started before its page, and the page ended before the
    // document. The file is read only after EndDoc and DeleteDC, when the job is complete.
    ASSERT_GT(StartDoc(hdc, &job), 0);
    ASSERT_GT(StartPage(hdc), 0);
    EndPage(hdc);
    EndDoc(hdc);
    DeleteDC(hdc);
    EXPECT_EQ(lumora::testing::readFile(pdf).substr(0, 5), "%PDF-");
}

TEST(PrintDialog, cancelGivesNoContext)
{
    ensureApplication();
    Answerer answerer { IDCANCEL, {} };
    ScopedModalAnswerer scope(answerer.function());
    PRINTDLG record {};
    // PrintDlg checks the record's size, so it has to be set before the call.
    record.lStructSize = sizeof record;
    record.Flags = PD_RETURNDC;
    EXPECT_FALSE(PrintDlg(&record));
    EXPECT_EQ(record.hDC, 0u);
    record.lStructSize = 4;
    EXPECT_FALSE(PrintDlg(&record)) << "a record that is too small";
}
