#pragma once

// Starting the viewer again for a maintenance run: the program at `viewerPath` is
// opened through the shell with the one parameter `keyword` ("Compact" or "Repeat"),
// shown normally. No shell ever parses the path or the keyword. An empty or wrong path
// makes the start fail without a message, as nothing is left to show one.
//
// Called at the very end of the process, after its windows and database are gone.

#include "platform/kernel/WinTypes.h"

// True when the program was started.
bool StartMaintenanceRun(LPCSTR viewerPath, LPCSTR keyword);
