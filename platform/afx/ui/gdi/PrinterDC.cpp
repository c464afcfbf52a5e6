/*
 * Makes a printer's context reachable through a handle: the table gives out the handle at
 * registration, so the context can learn its own only afterwards, and printerOf follows that
 * handle back.
 */
#include "platform/afx/ui/gdi/PrinterDC.h"

#include "platform/afx/ui/gdi/internal/PainterDeviceContext.h"
#include "platform/gdi/DeviceContextTable.h"

namespace lumora::afxgdi {

HDC createPrinterDC(std::shared_ptr<QPrinter> printer)
{
    auto context = PainterDeviceContext::createForPrinter(std::move(printer));
    if (!context)
        return 0;
    HDC hdc = gdi::registerDeviceContext(context);
    context->setHandle(hdc);
    return hdc;
}

QPrinter* printerOf(HDC hdc)
{
    auto context = findPainterContext(hdc);
    return context ? context->printer() : nullptr;
}

} // namespace lumora::afxgdi
