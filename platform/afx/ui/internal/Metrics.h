#pragma once

// The sizes the framework draws window parts with, so that the system metrics that name
// them (SM_CXFRAME, SM_CYFRAME, SM_CXVSCROLL, ...) answer the same numbers.

namespace lumora::afx {

// The sizing edge of a frameless window with WS_THICKFRAME.
constexpr int kSizingFrame = 4;
// The border of a dialog frame (DS_MODALFRAME, WS_DLGFRAME) without a caption.
constexpr int kDialogFrame = 3;
// WS_EX_CLIENTEDGE, and WS_BORDER.
constexpr int kClientEdge = 2;
constexpr int kThinBorder = 1;

// The thickness of a scroll bar in the application's style.
int scrollBarExtent();

} // namespace lumora::afx
