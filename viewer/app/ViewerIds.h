#pragma once

// The viewer's resource and command ids, with the values the rest of the system (the
// plug-in's messages, the frames' menus, the dialog templates) knows them by.

#include "platform/kernel/WinTypes.h"

// Resources of the two document templates: the viewer window's menu, icon, accelerators
// and document string, and the thumbnail window's.
constexpr UINT IDR_MAINFRAME = 101;
constexpr UINT IDR_THUMBFRAME = 2128;

// The progress dialog of the maintenance runs and its bar.
constexpr UINT IDD_COMPACT_PROCESS = 1223;
constexpr UINT IDC_COMPACT_PROGRESS = 1224;

// Commands of the main frame and its tray menu.
constexpr UINT ID_SHOW_THUMBNAIL = 32812;
constexpr UINT ID_SHOW_VIEWER = 32813;
constexpr UINT ID_EXIT_ALL = 32814;

// The two commands of the "&Optimize" menu: the run takes place when the viewer ends.
constexpr UINT ID_OPTIMIZE_DELETE_REPEATED = 32811;
constexpr UINT ID_OPTIMIZE_COMPACT = 32815;

// Values of CViewerApp::pendingMaintenance.
constexpr int MAINTENANCE_NONE = 0;
constexpr int MAINTENANCE_COMPACT = 1;
constexpr int MAINTENANCE_REPEAT = 2;
