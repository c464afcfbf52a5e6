#include "platform/user/WindowHandler.h"

namespace lumora::user {

// The defaults do nothing: the directory has already recorded the state.

void WindowHandler::showRequested(HWND, int)
{ }

void WindowHandler::raiseRequested(HWND)
{ }

void WindowHandler::foregroundRequested(HWND)
{ }

void WindowHandler::focusRequested(HWND)
{ }

void WindowHandler::enableRequested(HWND, bool)
{ }

void WindowHandler::topmostRequested(HWND, bool)
{ }

} // namespace lumora::user
