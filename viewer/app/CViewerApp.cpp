/*
 * Takes the process from start to end: it decides whether this start may go on, runs the requested
 * maintenance, opens the database and makes the windows. Each early end goes back through
 * InitInstance as FALSE, with its exit code left in m_startupExitCode for ExitInstance. A
 * maintenance request travels in pendingMaintenance, from RequestMaintenance to the destructor,
 * which starts the next process. The order of the steps matters, because the maintenance runs need
 * the database to themselves.
 */
#include "viewer/app/CViewerApp.h"

#include "platform/afx/ui/CSingleDocTemplate.h"
#include "platform/afx/ui/MessageBox.h"
#include "platform/com/ComRuntime.h"
#include "platform/user/Messaging.h"
#include "platform/user/WindowQueries.h"
#include "platform/user/WindowRequests.h"
#include "qelcom1/QelCom1.h"
#include "viewer/app/AutomaticPrompts.h"
#include "viewer/app/CCompactProcessDlg.h"
#include "viewer/app/CMainFrame.h"
#include "viewer/app/CThumbDoc.h"
#include "viewer/app/CThumbMainFrame.h"
#include "viewer/app/CThumbView.h"
#include "viewer/app/CViewerDoc.h"
#include "viewer/app/CViewerView.h"
#include "viewer/app/MaintenanceRelaunch.h"
#include "viewer/app/ViewerCommandLine.h"
#include "viewer/app/ViewerResources.h"
#include "viewer/app/WindowCaptures.h"
#include "viewer/store/Compaction.h"
#include "viewer/store/HeadlessCompactProgress.h"
#include "viewer/store/RepeatedImages.h"
#include "viewer/store/SpareDatabase.h"

#include <cstdio>

namespace {

constexpr char databaseProblemText[] = "You have a problem in your DataBase";
constexpr char messageCaption[] = "QEL";
constexpr char frameworkRegistryKey[] = "Local AppWizard-Generated Applications";

// A run shows its progress in the real dialog; should the dialog not come up, the run
// still takes place, without a window.
template <typename Run> auto runWithProgressDialog(Run run)
{
    // Exactly one of the two calls to run takes place. The outcome is kept in a local so that the
    // dialog's window can be destroyed before returning.
    CCompactProcessDlg dialog;
    if (dialog.Create()) {
        auto outcome = run(static_cast<CompactProgress&>(dialog));
        dialog.DestroyWindow();
        return outcome;
    }
    HeadlessCompactProgress headless;
    return run(static_cast<CompactProgress&>(headless));
}

bool isLiveWindow(HWND window)
{
    return window != 0 && IsWindow(window);
}

void restoreIfHidden(HWND window)
{
    // Both tests are needed: a minimised window still counts as visible, so only IsIconic finds
    // it.
    if (isLiveWindow(window) && (IsIconic(window) || !IsWindowVisible(window)))
        ShowWindow(window, SW_RESTORE);
}

void raiseWithoutMoving(HWND window)
{
    if (isLiveWindow(window))
        SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

} // namespace

CViewerApp::CViewerApp()
    : store(StoreContext::program())
{
    store.tempNameCounter = 1;
    RestoreSpareDatabase(CString(ComGetFilesPath()->DatabasePath));
}

CViewerApp::~CViewerApp()
{
    // The recordset closes before the relaunch at the end, so the new process does not meet a
    // database still open here.
    imageRecordset.CloseQuietly();
    // After ExitAll the pointer is already null, cleared by the frame's destructor; this serves an
    // end that did not pass through ExitAll.
    if (thumbFrame && thumbFrame->m_hWnd)
        thumbFrame->DestroyWindow();
    // The next viewer must find the one-viewer lock free when it starts.
    m_instanceLock.release();
    relaunchForMaintenance();
}

BOOL CViewerApp::InitInstance()
{
    InstallAutomaticPrompts();
    // Must precede the maintenance runs as well as the windows, since the progress dialog is made
    // from a template registered here.
    RegisterViewerResources();
    const ViewerCommandLine commandLine = ParseViewerCommandLine(CString(m_lpCmdLine));

    // With "--exit" the second test is skipped, so a process that only delivers the request never
    // takes the one-viewer lock.
    if (commandLine.exitRunning || anotherViewerRuns())
        return endSecondStart(commandLine);

    bool maintenanceRan = false;
    if (!runRequestedMaintenance(commandLine, maintenanceRan))
        return failDatabase();
    imageRecordset.OpenTable();
    if (imageRecordset.openFailed)
        return failDatabase();

    // S_FALSE, COM already initialised on this thread, counts as success and needs its
    // CoUninitialize too. A failed call must not be balanced by one, hence the flag.
    m_comInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    AfxEnableControlContainer();

    Enable3dControls();
    SetRegistryKey(frameworkRegistryKey);
    LoadStdProfileSettings(4);
    return createWindows(maintenanceRan);
}

int CViewerApp::ExitInstance()
{
    if (m_comInitialized)
        CoUninitialize();
    m_comInitialized = false;
    const int code = CWinApp::ExitInstance();
    // The framework calls ExitInstance even when InitInstance returned FALSE, which is how codes 1
    // and 2 leave the process. Zero means start-up noted nothing, and the framework's code stands.
    return m_startupExitCode != 0 ? m_startupExitCode : code;
}

void CViewerApp::RequestMaintenance(int kind)
{
    if (kind != MAINTENANCE_COMPACT && kind != MAINTENANCE_REPEAT)
        return;
    ComSetCompactStatus(true);
    // Set before ExitAll, as the destructor reads it on the way out. There is one slot, so the
    // last request wins: a compaction followed by a repeat request before the exit relaunches with
    // "Repeat" alone.
    pendingMaintenance = kind;
    if (CMainFrame* frame = GetViewerMainFrame())
        frame->ExitAll();
}

// A viewer runs when another process holds the one-viewer lock (it may still be in its
// maintenance runs, without windows), or when its registered windows live.
bool CViewerApp::anotherViewerRuns()
{
    // This does more than ask: if the mutex is free, this process holds it from here on, which
    // turns away later starts while maintenance runs without windows.
    const bool lockHeldElsewhere
        = m_instanceLock.acquire() == ViewerInstanceLock::Outcome::heldElsewhere;
    return lockHeldElsewhere || isLiveWindow(ComGetViewerMainWnd())
        || isLiveWindow(ComGetThumbMainWnd());
}

BOOL CViewerApp::endSecondStart(const ViewerCommandLine& commandLine)
{
    const HWND viewerFrame = ComGetViewerMainWnd();
    const HWND thumbnailFrame = ComGetThumbMainWnd();
    if (commandLine.exitRunning) {
        // PostMessage only queues the command and does not wait. Exit code 0 therefore means the
        // request was delivered, not that the other viewer has already ended.
        if (!isLiveWindow(viewerFrame) || !PostMessage(viewerFrame, WM_COMMAND, ID_EXIT_ALL, 0)) {
            std::fprintf(stderr, "viewer: no running viewer to end\n");
            m_startupExitCode = EXIT_NO_RUNNING_VIEWER;
        }
        return FALSE;
    }
    restoreIfHidden(viewerFrame);
    restoreIfHidden(thumbnailFrame);
    // The viewer frame is raised last and so lies in front of the strip, unless the strip is
    // topmost.
    raiseWithoutMoving(thumbnailFrame);
    raiseWithoutMoving(viewerFrame);
    if (isLiveWindow(viewerFrame))
        SetFocus(viewerFrame);
    return FALSE;
}

// False when the database could not be read at all: start-up then ends with the
// database message. A failed compaction leaves the database as it was and says nothing.
bool CViewerApp::runRequestedMaintenance(const ViewerCommandLine& commandLine, bool& ran)
{
    // With both keywords the repeat run works on the database as the compaction left it.
    if (commandLine.compact) {
        runWithProgressDialog([](CompactProgress& dialog) { return CompactImageDatabase(dialog); });
        ran = true;
    }
    if (commandLine.repeat) {
        const lumora::Status deleted = runWithProgressDialog(
            [](CompactProgress& dialog) { return DeleteRepeatedImages(dialog); });
        ran = true;
        if (!deleted)
            return false;
    }
    return true;
}

// The message goes through the modal seam; the process then ends without a window and
// with a code that says it failed.
BOOL CViewerApp::failDatabase()
{
    ::MessageBox(0, databaseProblemText, messageCaption, MB_SYSTEMMODAL | MB_ICONERROR | MB_OK);
    m_startupExitCode = EXIT_DATABASE_FAILURE;
    return FALSE;
}

BOOL CViewerApp::createWindows(bool maintenanceRan)
{
    auto* viewerTemplate = new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CViewerDoc),
        RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CViewerView));
    // From here the framework owns the template and deletes it at the end; the same holds for the
    // second one.
    AddDocTemplate(viewerTemplate);
    auto* thumbTemplate = new CSingleDocTemplate(IDR_THUMBFRAME, RUNTIME_CLASS(CThumbDoc),
        RUNTIME_CLASS(CThumbMainFrame), RUNTIME_CLASS(CThumbView));
    AddDocTemplate(thumbTemplate);

    // Whatever the command line said (a keyword reads as a file name), the viewer starts
    // with a new document.
    CCommandLineInfo commandInfo;
    ParseCommandLine(commandInfo);
    commandInfo.m_nShellCommand = CCommandLineInfo::FileNew;
    // This makes the viewer's frame and with it m_pMainWnd, which the lines below use without a
    // test.
    if (!ProcessShellCommand(commandInfo))
        return FALSE;

    CFrameWnd* frame = thumbTemplate->CreateNewFrame(nullptr, nullptr);
    if (!frame)
        return FALSE;
    // The cast holds because the template names CThumbMainFrame as its frame class. The pointer is
    // set before the first update, so code run by that update can already reach the frame.
    thumbFrame = static_cast<CThumbMainFrame*>(frame);
    thumbTemplate->InitialUpdateFrame(frame, nullptr, TRUE);

    // After a run the launcher's show command is ignored: a start with SW_HIDE still brings up the
    // window.
    m_pMainWnd->ShowWindow(maintenanceRan ? SW_SHOW : m_nCmdShow);
    m_pMainWnd->UpdateWindow();
    CaptureWindowsWhenShown(m_pMainWnd, thumbFrame);
    return TRUE;
}

void CViewerApp::relaunchForMaintenance() const
{
    if (pendingMaintenance == MAINTENANCE_COMPACT)
        StartMaintenanceRun(ComGetFilesPath()->ViewrePath, "Compact");
    else if (pendingMaintenance == MAINTENANCE_REPEAT)
        StartMaintenanceRun(ComGetFilesPath()->ViewrePath, "Repeat");
}

CViewerApp* GetViewerApp()
{
    return dynamic_cast<CViewerApp*>(AfxGetApp());
}

CMainFrame* GetViewerMainFrame()
{
    // Null until the main window exists, and also when it is of another class.
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}
