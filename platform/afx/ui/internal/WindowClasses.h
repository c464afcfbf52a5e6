#pragma once

// Registered window classes (AfxRegisterWndClass): a name standing for a class style, a
// cursor, a background and an icon.

#include "platform/afx/ui/WindowStructs.h"

namespace lumora::afx {

struct WindowClass {
    UINT style = 0;
    HCURSOR cursor = nullptr;
    LONG_PTR background = 0; // system colour index + 1; 0 for none
    HICON icon = nullptr;
};

// The class of a name; the framework's default (double clicks, arrow, window colour)
// for null or an unknown name.
WindowClass findWindowClass(const char* name);
const char* registerWindowClass(const WindowClass& windowClass);

} // namespace lumora::afx
