#pragma once

// The one-viewer rule across processes: a named mutex that the running viewer's main
// thread holds from the start of its start-up to the very end of the process.
//
// The window check of the start-up (the registered viewer and thumbnail windows) sees a
// viewer only once its windows exist; a viewer that is still compacting or deleting
// repeated images has none yet. The mutex closes that gap, so that a second start never
// runs a maintenance run on, or opens, the database that the first one holds.
//
// A viewer that ends without releasing (killed) leaves the mutex abandoned; the next one
// obtains it. The relaunch for a maintenance run must come after release(), or the new
// process would find the old one still holding it.
//
// Main thread only: ownership belongs to the thread that acquired it.

#include "platform/kernel/WinTypes.h"

class ViewerInstanceLock {
public:
    ViewerInstanceLock() = default;
    ~ViewerInstanceLock();
    ViewerInstanceLock(const ViewerInstanceLock&) = delete;
    ViewerInstanceLock& operator=(const ViewerInstanceLock&) = delete;

    enum class Outcome {
        obtained, // this process is the one viewer now (also when the last holder died)
        heldElsewhere, // another viewer runs
        unavailable, // no mutex can be made here; the window check alone decides
    };
    Outcome acquire();
    void release();
    bool held() const { return m_held; }

private:
    HANDLE m_mutex = nullptr;
    bool m_held = false;
};
