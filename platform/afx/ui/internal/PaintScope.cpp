/*
 * Keeps a per-thread chain of the paints in progress, linked from the innermost outwards, so a
 * lookup by window finds its most recent one.
 */
#include "platform/afx/ui/internal/PaintScope.h"

namespace lumora::afx {

namespace {

thread_local PaintScope* innermost = nullptr;

} // namespace

PaintScope::PaintScope(CWnd* window, const QRegion& region, bool erase)
    : m_window(window)
    , m_region(region)
    , m_erase(erase)
    , m_outer(innermost)
{
    innermost = this;
}

PaintScope::~PaintScope()
{
    // Holds only if scopes end in reverse order of creation, as stack objects do.
    innermost = m_outer;
}

PaintScope* PaintScope::of(const CWnd* window)
{
    for (PaintScope* scope = innermost; scope; scope = scope->m_outer)
        if (scope->m_window == window)
            return scope;
    return nullptr;
}

} // namespace lumora::afx
