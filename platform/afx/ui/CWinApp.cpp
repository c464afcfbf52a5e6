/*
 * Takes a program from its start to its exit code and keeps what the whole program shares:
 * document templates, the recent-file list and stored settings. A CWinApp registers itself in
 * theApplication as it is constructed; AfxWinMain then calls setCommandLine, InitApplication and
 * InitInstance on it, followed by Run, or by ExitInstance alone when an Init call fails. The
 * AfxGet functions read the same pointer and answer null or an empty string while it is unset.
 * Settings pass through profileKeyPath to the registry and stay switched off until SetRegistryKey
 * has given a key.
 */
#include "platform/afx/ui/CWinApp.h"

#include "platform/kernel/Processes.h"

#include "platform/afx/ui/CDocTemplate.h"
#include "platform/afx/ui/CDocument.h"
#include "platform/afx/ui/CWnd.h"
#include "platform/afx/ui/Cursors.h"
#include "platform/afx/ui/FrameworkIds.h"
#include "platform/afx/ui/MessagePump.h"
#include "platform/afx/ui/Resources.h"
#include "platform/afx/ui/WaitCursor.h"
#include "platform/afx/ui/internal/WindowTable.h"
#include "platform/registry/Registry.h"
#include "platform/user/MessageLoop.h"

#include <QApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Not owned: the first CWinApp constructed sets it and that object's destructor clears it.
CWinApp* theApplication = nullptr;
// Empty until setPrintSetupDialog fills it. OnFilePrintSetup tests it when the dialog is run, so
// it may be installed late.
std::function<int(lumora::afx::ModalPrompt&)> printSetupDialog;

constexpr const char* kRecentSection = "Recent File List";
constexpr const char* kSettingsSection = "Settings";

// Quotes what ParseCommandLine would otherwise split or lose: a b becomes "a b", and an empty
// argument becomes a pair of quotes, since bare it would vanish between two blanks.
std::string quoteArgument(const char* argument)
{
    const std::string text(argument);
    if (text.find(' ') == std::string::npos && !text.empty())
        return text;
    return "\"" + text + "\"";
}

int showCommandFromEnvironment()
{
    const char* text = std::getenv(showStateVariable);
    if (!text || !*text)
        return SW_SHOWNORMAL;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // The show state is this program's alone; programs it starts get their own.
    unsetenv(showStateVariable);
    // The whole text must be a number in the range of show commands, so "3x" or "99" falls back to
    // the normal state.
    if (*end != '\0' || value < SW_HIDE || value > SW_FORCEMINIMIZE)
        return SW_SHOWNORMAL;
    return static_cast<int>(value);
}

// Ends every window that is still open, top-level windows first (their children go with
// them), so that no widget outlives the QApplication.
void destroyRemainingWindows()
{
    // Destroying a window can run handlers that open another, so the table is read afresh on each
    // pass. The limit of four lets the program end even if windows keep appearing.
    for (int pass = 0; pass < 4; ++pass) {
        const std::vector<CWnd*> windows = lumora::afx::allWindows();
        if (windows.empty())
            break;
        // The list is a snapshot. Destroying one window can take others with it, so each entry is
        // looked up again before it is destroyed.
        for (CWnd* window : windows)
            if (lumora::afx::findWindow(window->m_hWnd) == window
                && !(window->GetStyle() & WS_CHILD))
                window->DestroyWindow();
        for (CWnd* window : lumora::afx::allWindows())
            if (lumora::afx::findWindow(window->m_hWnd) == window)
                window->DestroyWindow();
        // The event loop has ended by now, so the deletions that finishDestroy and PostNcDestroy
        // put off with deleteLater are carried out here, while the QApplication still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

// OnFileNew, OnFileOpen and OnFilePrintSetup have no entry here, so a derived class must map its
// commands to them.
BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCSTR appName)
{
    if (appName) {
        // m_pszAppName points into m_appName, so it has to be set again whenever that string
        // changes. With a null name both wait for setCommandLine.
        m_appName = appName;
        m_pszAppName = m_appName.c_str();
    }
    // One application object per program; the first one made is the one.
    if (!theApplication)
        theApplication = this;
}

CWinApp::~CWinApp()
{
    if (theApplication == this)
        theApplication = nullptr;
}

void CWinApp::setCommandLine(int argc, char** argv)
{
    // The name loses its directory and its last suffix: /usr/bin/view.er.bin gives view.er.
    m_exeName = argc > 0
        ? QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName().toStdString()
        : std::string("program");
    m_pszExeName = m_exeName.c_str();
    m_commandLine.clear();
    for (int index = 1; index < argc; ++index) {
        if (!m_commandLine.empty())
            m_commandLine += ' ';
        m_commandLine += quoteArgument(argv[index]);
    }
    // Points into m_commandLine's own buffer, so it is taken only after the last append; a later
    // change to the string would leave it stale.
    m_lpCmdLine = m_commandLine.data();
    m_nCmdShow = showCommandFromEnvironment();
    // A name given to the constructor wins. This step needs m_exeName, the last resort, to be set
    // already.
    if (!m_pszAppName) {
        CString title;
        m_appName = AfxLoadString(AFX_IDS_APP_TITLE, title) ? title.str() : m_exeName;
        m_pszAppName = m_appName.c_str();
    }
}

BOOL CWinApp::InitApplication()
{
    return TRUE;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    // An override should still call this base version, or the recent files of this run are not
    // stored.
    SaveStdProfileSettings();
    return m_exitCode;
}

int CWinApp::Run()
{
    // A quit asked for during start-up is collected here: its value becomes the exit code and the
    // event loop is not entered.
    if (auto quit = lumora::afx::takeQuitBeforeLoop()) {
        m_exitCode = *quit;
        return ExitInstance();
    }
    // A program without a main window has nothing to wait for.
    if (m_pMainWnd == nullptr)
        return ExitInstance();
    m_exitCode = QApplication::exec();
    return ExitInstance();
}

BOOL CWinApp::OnIdle(LONG count)
{
    // Command states are refreshed once per idle period, at count 0; the FALSE result says that no
    // further idle work is wanted.
    if (count == 0)
        lumora::afx::runIdleUpdates();
    return FALSE;
}

BOOL CWinApp::PreTranslateMessage(MSG* message)
{
    // A message without a window has no chain of parents to walk.
    if (!message || message->hwnd == 0)
        return FALSE;
    return lumora::afx::walkPreTranslateTree(*message);
}

BOOL CWinApp::PumpMessage()
{
    MSG message {};
    // GetMessage gives 0 for WM_QUIT and a negative value for an error; both end the caller's
    // loop, and wParam is kept for ExitInstance to return.
    if (::GetMessage(&message, 0, 0, 0) <= 0) {
        m_exitCode = static_cast<int>(message.wParam);
        return FALSE;
    }
    // A message that was taken during pre-translation must not be dispatched as well, or it would
    // act twice.
    if (!PreTranslateMessage(&message)) {
        ::TranslateMessage(&message);
        ::DispatchMessage(&message);
    }
    return TRUE;
}

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate)
{
    // Ownership passes to the list, so the template must come from new and be added once only. The
    // first one added serves OnFileNew and OpenDocumentFile.
    if (docTemplate)
        m_templates.emplace_back(docTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const
{
    // A POSITION stands for an index, and null means the end of the walk.
    return m_templates.empty() ? nullptr : lumora::afx::positionOf(0);
}

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& position) const
{
    const size_t index = lumora::afx::indexOf(position);
    if (!position || index >= m_templates.size()) {
        position = nullptr;
        return nullptr;
    }
    // Moves the caller on before returning. With two templates the first call returns number 0 and
    // leaves the position at 1; the second returns number 1 and leaves null, which ends the
    // caller's loop.
    position = index + 1 < m_templates.size() ? lumora::afx::positionOf(index + 1) : nullptr;
    return m_templates[index].get();
}

CDocument* CWinApp::OpenDocumentFile(LPCSTR path)
{
    if (m_templates.empty())
        return nullptr;
    // Only the first template is asked. A null path means a new document, which has no file to
    // remember; a path enters the recent list only after the open succeeded.
    CDocument* document = m_templates.front()->OpenDocumentFile(path);
    if (document && path)
        AddToRecentFileList(path);
    return document;
}

void CWinApp::CloseAllDocuments(BOOL endSession)
{
    for (auto& docTemplate : m_templates)
        docTemplate->CloseAllDocuments(endSession);
}

BOOL CWinApp::SaveAllModified()
{
    // The first refusal ends the walk, so later templates are not asked once one has said no.
    for (auto& docTemplate : m_templates)
        if (!docTemplate->SaveAllModified())
            return FALSE;
    return TRUE;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info)
{
    // Undoes the joining done by setCommandLine, then hands the words over one by one. The line -p
    // "my file.txt" gives ParseParam("p", flag, not last) and ParseParam("my file.txt", no flag,
    // last).
    std::vector<std::string> words;
    const std::string& line = m_commandLine;
    for (size_t at = 0; at < line.size();) {
        while (at < line.size() && line[at] == ' ')
            ++at;
        if (at >= line.size())
            break;
        std::string word;
        // A quoted word runs to the next quote, blanks included; without a closing quote it takes
        // the rest of the line.
        if (line[at] == '"') {
            const size_t close = line.find('"', at + 1);
            word = line.substr(
                at + 1, close == std::string::npos ? std::string::npos : close - at - 1);
            at = close == std::string::npos ? line.size() : close + 1;
        } else {
            const size_t space = line.find(' ', at);
            word = line.substr(at, space == std::string::npos ? std::string::npos : space - at);
            at = space == std::string::npos ? line.size() : space;
        }
        words.push_back(word);
    }
    for (size_t index = 0; index < words.size(); ++index) {
        const std::string& word = words[index];
        const bool flag = !word.empty() && (word[0] == '/' || word[0] == '-');
        info.ParseParam(flag ? word.c_str() + 1 : word.c_str(), flag, index + 1 == words.size());
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info)
{
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        OnFileNew();
        // OnFileNew returns nothing, so success is judged by whether a main window exists
        // afterwards.
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
        return OpenDocumentFile(info.m_strFileName.GetString()) != nullptr;
    default:
        return TRUE;
    }
}

void CWinApp::SetRegistryKey(LPCSTR key)
{
    m_registryKey = key ? key : "";
    // A null m_pszRegistryKey is the switch that turns the profile functions off, so an empty key
    // is stored as null.
    m_pszRegistryKey = m_registryKey.empty() ? nullptr : m_registryKey.c_str();
    // A profile name that the program set beforehand is kept.
    if (!m_pszProfileName)
        m_pszProfileName = m_pszAppName;
}

void CWinApp::SetRegistryKey(UINT stringId)
{
    CString key;
    AfxLoadString(stringId, key);
    SetRegistryKey(key.GetString());
}

std::string CWinApp::profileKeyPath(LPCSTR section) const
{
    // With key MyKey, profile name Viewer and section Settings the path is
    // Software\MyKey\Viewer\Settings; a null or empty section gives the program's own key.
    std::string path = "Software\\" + m_registryKey + "\\";
    path += m_pszProfileName ? m_pszProfileName : (m_pszAppName ? m_pszAppName : m_exeName.c_str());
    if (section && *section)
        path += std::string("\\") + section;
    return path;
}

UINT CWinApp::GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue)
{
    if (!m_pszRegistryKey)
        return static_cast<UINT>(defaultValue);
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, profileKeyPath(section).c_str(), 0, KEY_READ, &key)
        != ERROR_SUCCESS)
        return static_cast<UINT>(defaultValue);
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    const LSTATUS status
        = RegQueryValueEx(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // The entry counts only when it is a DWORD of full size; a string stored under the same name
    // gives the default.
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
        return static_cast<UINT>(defaultValue);
    return value;
}

BOOL CWinApp::WriteProfileInt(LPCSTR section, LPCSTR entry, int value)
{
    if (!m_pszRegistryKey)
        return FALSE;
    HKEY key = nullptr;
    // Creating rather than opening makes the key on the first write, when nothing is stored yet.
    if (RegCreateKeyEx(HKEY_CURRENT_USER, profileKeyPath(section).c_str(), 0, nullptr, 0, KEY_WRITE,
            nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return FALSE;
    // Negative values keep their bits: -1 is stored as 0xFFFFFFFF, and GetProfileInt's result cast
    // back to int is -1 again.
    const DWORD stored = static_cast<DWORD>(value);
    const LSTATUS status = RegSetValueEx(
        key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stored), sizeof stored);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue)
{
    const CString fallback(defaultValue);
    if (!m_pszRegistryKey)
        return fallback;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, profileKeyPath(section).c_str(), 0, KEY_READ, &key)
        != ERROR_SUCCESS)
        return fallback;
    DWORD type = 0;
    DWORD size = 0;
    CString text = fallback;
    // The first query asks only for type and size, so that the buffer can be made to fit before
    // the second fetches the text.
    if (RegQueryValueEx(key, entry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS
        && type == REG_SZ) {
        // One zero byte beyond the stored size ends the text even if it was stored without a
        // terminator.
        std::vector<BYTE> buffer(size + 1, 0);
        if (RegQueryValueEx(key, entry, nullptr, &type, buffer.data(), &size) == ERROR_SUCCESS)
            text = CString(reinterpret_cast<const char*>(buffer.data()));
    }
    RegCloseKey(key);
    return text;
}

BOOL CWinApp::WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value)
{
    if (!m_pszRegistryKey)
        return FALSE;
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, profileKeyPath(section).c_str(), 0, nullptr, 0, KEY_WRITE,
            nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return FALSE;
    LSTATUS status = ERROR_SUCCESS;
    if (entry == nullptr)
        status = RegDeleteKey(key, nullptr);
    else if (value == nullptr)
        status = RegDeleteValue(key, entry);
    else
        status = RegSetValueEx(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
            static_cast<DWORD>(std::strlen(value) + 1));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

void CWinApp::LoadStdProfileSettings(UINT maxRecentFiles)
{
    // Call this after SetRegistryKey: without a key each read gives the empty default and the list
    // starts empty. Gaps close up, so with File2 missing, File3 becomes the second entry.
    m_maxRecentFiles = maxRecentFiles;
    m_recentFiles.clear();
    for (UINT index = 1; index <= maxRecentFiles; ++index) {
        const std::string entry = "File" + std::to_string(index);
        const CString path = GetProfileString(kRecentSection, entry.c_str(), nullptr);
        if (!path.IsEmpty())
            m_recentFiles.push_back(path.str());
    }
}

void CWinApp::SaveStdProfileSettings()
{
    // The maximum stays 0 until LoadStdProfileSettings is called, so a program that never loaded
    // the list does not wipe the stored one.
    if (!m_pszRegistryKey || m_maxRecentFiles == 0)
        return;
    for (UINT index = 1; index <= m_maxRecentFiles; ++index) {
        const std::string entry = "File" + std::to_string(index);
        // Slots past the end of the list are deleted so that old entries do not return. With a
        // maximum of 4 and two files, File1 and File2 are written and File3 and File4 are removed.
        if (index <= m_recentFiles.size())
            WriteProfileString(kRecentSection, entry.c_str(), m_recentFiles[index - 1].c_str());
        else
            WriteProfileString(kRecentSection, entry.c_str(), nullptr);
    }
    WriteProfileInt(kSettingsSection, "PreviewPages", 0);
}

void CWinApp::AddToRecentFileList(LPCSTR path)
{
    if (!path || !*path || m_maxRecentFiles == 0)
        return;
    // Removing the path first moves a known file to the front instead of listing it twice. With a
    // maximum of 2, adding b to [a, b] gives [b, a], and adding c then gives [c, b]. Paths are
    // compared as plain text.
    m_recentFiles.erase(
        std::remove(m_recentFiles.begin(), m_recentFiles.end(), path), m_recentFiles.end());
    m_recentFiles.insert(m_recentFiles.begin(), path);
    if (m_recentFiles.size() > m_maxRecentFiles)
        m_recentFiles.resize(m_maxRecentFiles);
}

HCURSOR CWinApp::LoadCursor(UINT id) const
{
    return ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(id));
}

HCURSOR CWinApp::LoadStandardCursor(LPCSTR name) const
{
    return ::LoadCursor(nullptr, name);
}

HICON CWinApp::LoadIcon(UINT id) const
{
    return ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(id));
}

HICON CWinApp::LoadStandardIcon(LPCSTR name) const
{
    return ::LoadIcon(nullptr, name);
}

void CWinApp::DoWaitCursor(int n)
{
    if (n > 0)
        lumora::afx::beginWaitCursor();
    else if (n < 0)
        lumora::afx::endWaitCursor();
    else
        lumora::afx::restoreWaitCursor();
}

void CWinApp::OnAppExit()
{
    // Sends WM_CLOSE instead of destroying the window, so its OnClose can still keep the program
    // open.
    if (m_pMainWnd && m_pMainWnd->m_hWnd)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

void CWinApp::OnFileNew()
{
    if (!m_templates.empty())
        m_templates.front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen()
{
    lumora::afx::ModalPrompt prompt;
    prompt.kind = lumora::afx::ModalKind::FileDialog;
    prompt.owner = m_pMainWnd ? m_pMainWnd->m_hWnd : 0;
    prompt.caption = "Open";
    // An IDOK without a path is treated like a cancel.
    if (lumora::afx::runModal(prompt, nullptr) == IDOK && !prompt.path.empty())
        OpenDocumentFile(prompt.path.c_str());
}

void CWinApp::OnFilePrintSetup()
{
    lumora::afx::ModalPrompt prompt;
    prompt.kind = lumora::afx::ModalKind::PrintSetupDialog;
    prompt.owner = m_pMainWnd ? m_pMainWnd->m_hWnd : 0;
    prompt.caption = "Print Setup";
    lumora::afx::runModal(prompt, [](lumora::afx::ModalPrompt& asked) {
        if (printSetupDialog)
            return printSetupDialog(asked);
        AfxMessageBox("No printer set-up is available.", MB_OK | MB_ICONINFORMATION);
        return IDCANCEL;
    });
}

CWinApp* AfxGetApp()
{
    return theApplication;
}

CWnd* AfxGetMainWnd()
{
    return theApplication ? theApplication->m_pMainWnd : nullptr;
}

LPCSTR AfxGetAppName()
{
    // The result is never null, so callers can pass it straight on as a string.
    if (theApplication && theApplication->m_pszAppName)
        return theApplication->m_pszAppName;
    return "";
}

HINSTANCE AfxGetInstanceHandle()
{
    return theApplication ? theApplication->m_hInstance : nullptr;
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetInstanceHandle();
}

void AfxEnableControlContainer()
{ }

void AfxPostQuitMessage(int exitCode)
{
    ::PostQuitMessage(exitCode);
}

int AfxWinMain(int argc, char** argv)
{
    CWinApp* app = AfxGetApp();
    if (!app) {
        std::fprintf(stderr, "%s: no application object\n", argc > 0 ? argv[0] : "program");
        return 1;
    }
    // QApplication keeps a reference to this count, so it is declared outside the block and
    // outlives the object.
    int qtArgc = argc;
    int code = 0;
    {
        QApplication application(qtArgc, argv);
        // Comes after the QApplication is made, which takes Qt's own options out of the arguments,
        // so the program sees only the remaining ones.
        app->setCommandLine(qtArgc, argv);
        lumora::afx::ensureGuiThread();
        // InitInstance is not called when InitApplication has failed.
        if (!app->InitApplication() || !app->InitInstance()) {
            if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
                app->m_pMainWnd->DestroyWindow();
            code = app->ExitInstance();
        } else {
            code = app->Run();
        }
        destroyRemainingWindows();
    }
    return code;
}

namespace lumora::afx {

void setPrintSetupDialog(std::function<int(ModalPrompt&)> dialog)
{
    // A later call replaces the dialog, and an empty function brings back the message that none is
    // available.
    printSetupDialog = std::move(dialog);
}

} // namespace lumora::afx
