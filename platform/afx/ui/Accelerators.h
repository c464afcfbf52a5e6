#pragma once

// Accelerator tables: keys that run commands. A frame loads the table of its resource id
// and offers every key to it before the key reaches the window with the focus; a key of
// the table becomes WM_COMMAND (high word of wParam 1) to the frame, whatever window had
// the focus, and the key goes no further. Modifiers must match exactly: a table entry for
// Shift+F6 does not fire for Ctrl+Shift+F6, and one for F6 not for Shift+F6.

#include "platform/afx/ui/Resources.h"
#include "platform/afx/ui/WindowStructs.h"
#include "platform/user/Messages.h"

HACCEL LoadAccelerators(HINSTANCE instance, UINT id);
// A table made by the program.
HACCEL CreateAcceleratorTable(const lumora::afx::AcceleratorEntry* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// TRUE when the message was a key of the table; the command has then been sent to `hwnd`.
int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* message);
