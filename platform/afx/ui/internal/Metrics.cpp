/*
 * Answers a system-metric index with the size the framework itself uses, and passes an index
 * without a case here on to the global GetSystemMetrics. Sizes that depend on the style or on
 * application settings are asked for at each call, with fixed values while no application object
 * exists.
 */
#include "platform/afx/ui/internal/Metrics.h"

#include "platform/afx/ui/SystemMetricIndexes.h"
#include "platform/user/SystemMetrics.h"

#include <QApplication>
#include <QMenuBar>
#include <QStyle>

namespace lumora::afx {

int frameworkMetric(int index)
{
    switch (index) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return scrollBarExtent();
    case SM_CXFRAME:
    case SM_CYFRAME:
        return kSizingFrame;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return kDialogFrame;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return kThinBorder;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return kClientEdge;
    case SM_CYCAPTION:
        return qApp ? QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight) : 20;
    case SM_CYMENU:
        // The height is that of a temporary empty menu bar. Qt allows no widget before the
        // application object exists, hence the fixed 20 until then.
        return qApp ? QMenuBar().sizeHint().height() : 20;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CXMINTRACK:
    case SM_CYMINTRACK:
    case SM_CXMIN:
    case SM_CYMIN:
        return 1;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXDRAG:
    case SM_CYDRAG:
        return qApp ? QApplication::startDragDistance() : 4;
    }
    return ::GetSystemMetrics(index);
}

} // namespace lumora::afx
