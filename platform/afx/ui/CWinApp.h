#pragma once

// The application object: one per program, a global the program defines
// (`CViewerApp theApp;`), built before the program starts.
//
// Model and life:
//   1. The global object is constructed (no Qt yet: no windows may be made here).
//   2. AfxWinMain (called by main, or by the LumoraAfxMain library's main) makes the
//      QApplication, fills m_lpCmdLine (the program's arguments after its name, joined by
//      blanks, an argument with a blank in quotes) and m_nCmdShow, and calls
//      InitApplication and InitInstance. InitInstance false: the main window (if any) is
//      destroyed and ExitInstance's result is the exit code.
//   3. Run runs Qt's event loop as the message loop (MessagePump.h) until WM_QUIT, which
//      destroying the main window posts; its wParam is the exit code. Without a main
//      window Run ends at once.
//   4. ExitInstance stores the recent-file list and settings and returns the exit code.
//   5. Every window still open is destroyed, then the QApplication goes; the global
//      object is destroyed at the very end of the process.
//
// m_nCmdShow is the show state the program was started with: the setting
// LUMORA_SHOW_STATE (an SW_ number, as a launcher passes the show state on), else
// SW_SHOWNORMAL. The application shows its main window itself (InitInstance); making the
// main frame from a document template does not show it.
//
// Commands of the application (in its message map, for a program to route to):
// ID_APP_EXIT (OnAppExit: asks the main window to close), ID_FILE_NEW (OnFileNew: a new
// document from the first template), ID_FILE_OPEN, ID_FILE_PRINT_SETUP (the printer set-up
// dialog, through the modal seam).
//
// Settings: after SetRegistryKey(key), the profile functions read and write
// HKEY_CURRENT_USER\Software\<key>\<profile name>\<section>, the profile name being the
// application's name; without a key they keep nothing and give the defaults.

#include "platform/afx/core/CString.h"
#include "platform/afx/ui/CCmdTarget.h"
#include "platform/afx/ui/CCommandLineInfo.h"
#include "platform/afx/ui/ModalSeam.h"
#include "platform/afx/ui/WindowStructs.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDocTemplate;
class CDocument;
class CWnd;

class CWinApp : public CCmdTarget {
public:
    // `appName` null: the string resource AFX_IDS_APP_TITLE, else the program's file name.
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    LPCSTR m_pszAppName = nullptr;
    LPCSTR m_pszExeName = nullptr;
    LPCSTR m_pszRegistryKey = nullptr;
    LPCSTR m_pszProfileName = nullptr;
    LPSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = 1; // SW_SHOWNORMAL
    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;

    virtual BOOL InitApplication();
    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual int Run();
    // Idle work between messages; `count` grows while it returns TRUE. Count 0 refreshes
    // the command states of every frame's bars and panes.
    virtual BOOL OnIdle(LONG count);
    virtual BOOL PreTranslateMessage(MSG* message);
    // One message, as a modal loop takes it: waits (running Qt's events) for a message,
    // pre-translates and dispatches it. FALSE on WM_QUIT.
    BOOL PumpMessage();
    CWnd* GetMainWnd() const { return m_pMainWnd; }

    // Document templates, in the order added; the application owns them.
    void AddDocTemplate(CDocTemplate* docTemplate);
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& position) const;
    virtual CDocument* OpenDocumentFile(LPCSTR path);
    virtual void CloseAllDocuments(BOOL endSession);
    virtual BOOL SaveAllModified();

    void ParseCommandLine(CCommandLineInfo& info);
    BOOL ProcessShellCommand(CCommandLineInfo& info);

    void SetRegistryKey(LPCSTR key);
    void SetRegistryKey(UINT stringId);
    void LoadStdProfileSettings(UINT maxRecentFiles = 4);
    void SaveStdProfileSettings();
    UINT GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue);
    BOOL WriteProfileInt(LPCSTR section, LPCSTR entry, int value);
    CString GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue = nullptr);
    BOOL WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value);
    virtual void AddToRecentFileList(LPCSTR path);
    // The recent files, newest first.
    const std::vector<std::string>& recentFiles() const { return m_recentFiles; }

    HCURSOR LoadCursor(UINT id) const;
    HCURSOR LoadStandardCursor(LPCSTR name) const;
    HICON LoadIcon(UINT id) const;
    HICON LoadStandardIcon(LPCSTR name) const;
    // n > 0 shows the wait cursor, n < 0 takes it away, 0 shows it again.
    virtual void DoWaitCursor(int n);

    // Kept for programs written against older frameworks; the desktop draws controls.
    BOOL Enable3dControls() { return TRUE; }
    BOOL Enable3dControlsStatic() { return TRUE; }

    afx_msg void OnAppExit();
    afx_msg void OnFileNew();
    afx_msg void OnFileOpen();
    afx_msg void OnFilePrintSetup();

    // For AfxWinMain.
    void setCommandLine(int argc, char** argv);
    int exitCode() const { return m_exitCode; }

    DECLARE_MESSAGE_MAP()

private:
    std::string profileKeyPath(LPCSTR section) const;

    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    std::vector<std::string> m_recentFiles;
    UINT m_maxRecentFiles = 0;
    std::string m_appName;
    std::string m_exeName;
    std::string m_registryKey;
    std::string m_commandLine;
    int m_exitCode = 0;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
LPCSTR AfxGetAppName();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
// ActiveX control hosting is not offered; programs may call it as they always did.
void AfxEnableControlContainer();
void AfxPostQuitMessage(int exitCode);

// The program's start: runs the application object through its life (see above) and
// returns the exit code. main may simply return AfxWinMain(argc, argv).
int AfxWinMain(int argc, char** argv);

namespace lumora::afx {

// The printer set-up dialog (ID_FILE_PRINT_SETUP) is the printing module's; it installs
// its real dialog here. Without one the command tells the user that none is available.
void setPrintSetupDialog(std::function<int(ModalPrompt&)> dialog);

} // namespace lumora::afx
