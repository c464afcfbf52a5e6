#pragma once

// Printer device contexts over QPrinter, for the print dialog: the dialog sets up the
// printer (device, paper, or a PDF file) and makes the context; the caller prints with
// StartDoc/StartPage/EndPage/EndDoc and ends the context with DeleteDC.
//
// Coordinates are printer pixels at the printer's resolution, (0, 0) at the corner of the
// printable area; GetDeviceCaps gives LOGPIXELSX/LOGPIXELSY (the resolution), HORZRES and
// VERTRES (the printable area) and the PHYSICAL... values of the paper. Pictures drawn
// with StretchDIBits and SRCCOPY go to the printer as pictures, scaled by the print engine.

#include "platform/gdi/Gdi.h"

#include <memory>

class QPrinter;

namespace lumora::afxgdi {

// Registers a context that prints on `printer`; 0 for a null printer.
HDC createPrinterDC(std::shared_ptr<QPrinter> printer);
// The printer of a printer context, or null.
QPrinter* printerOf(HDC hdc);

} // namespace lumora::afxgdi
