#pragma once

// The viewer's resource tables: the menus, strings and icon of the two document
// templates (101 the viewer window, 2128 the thumbnail window) and the progress dialog
// of the maintenance runs (1223). Every visible text of these resources is here, so that
// the windows and dialogs load them by id as the framework does.
//
// The menus hold what the viewer answers today; the rest of the viewer window's menu
// comes with the commands that answer it.

// Registers every table; call once before the first window is made (again is harmless:
// a second registration replaces the first).
void RegisterViewerResources();
