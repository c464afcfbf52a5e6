#include "platform/afx/ui/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace lumora::afx {

namespace {

int depth = 0;

} // namespace

void beginWaitCursor()
{
    if (depth++ == 0 && qGuiApp)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void endWaitCursor()
{
    // An unmatched end is ignored rather than taking away someone else's cursor.
    if (depth == 0)
        return;
    if (--depth == 0 && qGuiApp)
        QGuiApplication::restoreOverrideCursor();
}

void restoreWaitCursor()
{
    if (depth > 0 && qGuiApp)
        QGuiApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
}

int waitCursorDepth()
{
    return depth;
}

} // namespace lumora::afx
