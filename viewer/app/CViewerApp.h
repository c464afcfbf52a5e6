#pragma once

// The viewer's application object: one process with two windows, the viewer window
// (CMainFrame, CViewerDoc, CViewerView from template 101) and the thumbnail window
// (CThumbMainFrame, CThumbView from template 2128, made without a document).
//
// Life of the process:
//   construction   the spare copy of the database takes the place of a missing one
//   InitInstance   another viewer running: bring it forward and end (before anything
//                  touches the database); the maintenance runs the command line asks
//                  for ("Compact" before "Repeat"); the image recordset opened (failure:
//                  the database message, then the process ends with a non-zero code);
//                  then the two windows
//   running        RequestMaintenance notes a run for the next start and ends the program
//   ExitInstance   COM and the framework's settings
//   destruction    the recordset closed, and when a run is pending the program started
//                  again with its keyword (after this process gave up the one-viewer lock)
//
// Maintenance runs never happen while a viewer works with the database: the viewer ends
// and starts itself again, and the new process runs them before it opens the recordset.
//
// Main thread only, except the intake members the intake worker shares (see there).

#include "platform/afx/ui/CWinApp.h"
#include "viewer/app/ViewerIds.h"
#include "viewer/app/ViewerInstanceLock.h"
#include "viewer/store/CImageRecordset.h"
#include "viewer/store/StoreContext.h"

#include <atomic>
#include <memory>
#include <vector>

class CMainFrame;
class CThumbMainFrame;
struct ViewerCommandLine;

// The exit code of a start-up that could not open the image database.
constexpr int EXIT_DATABASE_FAILURE = 1;
// The exit code of "--exit" when no running viewer could be asked to end.
constexpr int EXIT_NO_RUNNING_VIEWER = 2;

class CViewerApp : public CWinApp {
public:
    CViewerApp();
    ~CViewerApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // Notes a maintenance run (MAINTENANCE_COMPACT or MAINTENANCE_REPEAT) for the next
    // start and ends the program through the main frame's ExitAll. From now on the
    // thumbnail view refuses image events and the plug-in keeps them queued. When the
    // exit is declined the request stands and the next exit, by any way, performs it.
    void RequestMaintenance(int kind);

    // The recordset of the image database, open from start-up to destruction; shared
    // by the intake, the thumbnail list and the viewer.
    CImageRecordset imageRecordset;
    // Made by InitInstance; cleared by the frame when it is destroyed.
    CThumbMainFrame* thumbFrame = nullptr;
    int pendingMaintenance = MAINTENANCE_NONE;

    // The image intake's state. incomingAddresses is guarded by the intake mutex;
    // workAddresses belongs to the intake worker; downloadedFile is read by the main
    // thread only while the worker waits for its answer.
    std::vector<CString> incomingAddresses;
    std::vector<CString> workAddresses;
    CString downloadedFile;
    HANDLE workerHandle = nullptr;
    std::atomic<BYTE> downloadStopRequested { 0 };
    // The store's counters: lastImageId, tempNameCounter (1 at start), imageKeys.
    StoreContext& store;

private:
    bool anotherViewerRuns();
    BOOL endSecondStart(const ViewerCommandLine& commandLine);
    bool runRequestedMaintenance(const ViewerCommandLine& commandLine, bool& ran);
    BOOL failDatabase();
    BOOL createWindows(bool maintenanceRan);
    void relaunchForMaintenance() const;

    ViewerInstanceLock m_instanceLock;
    bool m_comInitialized = false;
    int m_startupExitCode = 0;
};

// The process's application object, or null when it is not a viewer (tests).
CViewerApp* GetViewerApp();
CMainFrame* GetViewerMainFrame();
