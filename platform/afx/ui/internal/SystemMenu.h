#pragma once

// The system menu of a window: Restore, Move, Size, Minimize, Maximize and Close, plus
// what the program appends (GetSystemMenu). Shown by Alt+Space, SC_KEYMENU or a right
// click on a frameless window's edge; its items are enabled by the window's style and
// state, then WM_INITMENUPOPUP lets the program set its own; the choice comes back as
// WM_SYSCOMMAND.

#include <memory>

class CMenu;
class CWnd;

namespace lumora::afx {

std::unique_ptr<CMenu> makeSystemMenu();
void showSystemMenu(CWnd* window);

} // namespace lumora::afx
