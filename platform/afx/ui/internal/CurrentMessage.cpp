/*
 * Holds one current message per thread; each scope saves the previous one and puts it back, so
 * scopes must end in reverse order.
 */
#include "platform/afx/ui/internal/CurrentMessage.h"

namespace lumora::afx {

namespace {

thread_local MSG current {};

} // namespace

CurrentMessageScope::CurrentMessageScope(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    : m_saved(current)
    , m_hadOne(true)
{
    current = MSG { hwnd, message, wParam, lParam, 0, { 0, 0 } };
}

CurrentMessageScope::~CurrentMessageScope()
{
    if (m_hadOne)
        current = m_saved;
}

// The reference shows later changes too, so copy the message to keep it.
const MSG& currentMessage()
{
    return current;
}

} // namespace lumora::afx
