#pragma once

// The message each thread is handling now, for Default() ("the default handling of this
// message"), kept as a stack because handlers send messages of their own.

#include "platform/user/Messages.h"

namespace lumora::afx {

class CurrentMessageScope {
public:
    CurrentMessageScope(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    ~CurrentMessageScope();
    CurrentMessageScope(const CurrentMessageScope&) = delete;
    CurrentMessageScope& operator=(const CurrentMessageScope&) = delete;

private:
    MSG m_saved;
    bool m_hadOne;
};

// The message being handled; WM_NULL when none.
const MSG& currentMessage();

} // namespace lumora::afx
