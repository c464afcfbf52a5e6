// A program on the framework, for the tests of an application's life: what it prints
// tells the test what the framework gave it; the words of its command line say what it
// does.

#include "platform/afx/ui/CFrameWnd.h"
#include "platform/afx/ui/CWinApp.h"

#include <cstdio>
#include <string>

namespace {

// The word is looked for anywhere in the command line, even inside a longer argument; a null
// command line counts as empty.
bool asked(const CWinApp& app, const char* word)
{
    return std::string(app.m_lpCmdLine ? app.m_lpCmdLine : "").find(word) != std::string::npos;
}

class TestApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        std::printf("cmdline=[%s]\nshow=%d\napp=%s\n", m_lpCmdLine, m_nCmdShow, m_pszAppName);
        CCommandLineInfo info;
        ParseCommandLine(info);
        std::printf("shell=%d file=[%s]\n", info.m_nShellCommand, info.m_strFileName.GetString());
        std::fflush(stdout);
        // Leaves before any window is made; ExitInstance then answers 7.
        if (asked(*this, "fail"))
            return FALSE;
        SetRegistryKey("Local AppWizard-Generated Applications");
        LoadStdProfileSettings(4);
        if (asked(*this, "remember")) {
            // Printed before this run adds its own file, so it shows what earlier runs left.
            std::printf(
                "recent=[%s]\n", recentFiles().empty() ? "" : recentFiles().front().c_str());
            // A missing value reads as 0, so the first run stores 1 and the second 2.
            const UINT runs = GetProfileInt("Settings", "Runs", 0) + 1;
            WriteProfileInt("Settings", "Runs", static_cast<int>(runs));
            std::printf("runs=%u\n", runs);
            AddToRecentFileList("/somewhere/picture.png");
        }
        auto* frame = new CFrameWnd;
        if (!frame->Create(nullptr, "main window"))
            return FALSE;
        m_pMainWnd = frame;
        frame->ShowWindow(m_nCmdShow);
        // Both words below queue their message, so InitInstance still returns TRUE and the end
        // comes through the message loop.
        if (asked(*this, "quit5"))
            AfxPostQuitMessage(5);
        if (asked(*this, "close"))
            frame->PostMessage(WM_CLOSE);
        std::fflush(stdout);
        return TRUE;
    }

    int ExitInstance() override
    {
        const int code = CWinApp::ExitInstance();
        std::printf("exit\n");
        std::fflush(stdout);
        // The 7 replaces the base class's code, which lets a test see that this return value
        // becomes the exit code.
        return asked(*this, "fail") ? 7 : code;
    }
};

// AfxWinMain is not handed the application, so the object has to exist before main runs.
TestApp theApp;

} // namespace

int main(int argc, char** argv)
{
    return AfxWinMain(argc, argv);
}
