#pragma once

// The print and printer set-up dialogs, and the printer they set up.
//
// The process has one printer set-up (printer, paper, orientation), shared by the
// set-up dialog (the framework's ID_FILE_PRINT_SETUP, installed when this library loads)
// and the print dialog. Each print job gets a printer context of its own made from it
// (PD_RETURNDC), which the caller ends with DeleteDC.
//
// PrintDlg runs through the modal seam of the framework (ModalKind::PrintDialog, or
// PrintSetupDialog with PD_PRINTSETUP; an answerer returns IDOK or IDCANCEL and may set
// `path` to a PDF file that the job then prints into). Without an answerer the desktop's
// print dialog shows. It always offers printing into a PDF file, PD_HIDEPRINTTOFILE
// notwithstanding: on a desktop without printers that is the only way to print.
//
// Device modes and names are not kept in movable memory: hDevMode and hDevNames stay
// null (GlobalFree of them does nothing). GUI thread only.

#include "platform/afx/core/CString.h"
#include "platform/afx/core/GlobalMemory.h"
#include "platform/gdi/Gdi.h"

class CWnd;
class QPrinter;

constexpr DWORD PD_ALLPAGES = 0x00000000;
constexpr DWORD PD_SELECTION = 0x00000001;
constexpr DWORD PD_PAGENUMS = 0x00000002;
constexpr DWORD PD_NOSELECTION = 0x00000004;
constexpr DWORD PD_NOPAGENUMS = 0x00000008;
constexpr DWORD PD_COLLATE = 0x00000010;
constexpr DWORD PD_PRINTTOFILE = 0x00000020;
constexpr DWORD PD_PRINTSETUP = 0x00000040;
constexpr DWORD PD_NOWARNING = 0x00000080;
constexpr DWORD PD_RETURNDC = 0x00000100;
constexpr DWORD PD_RETURNIC = 0x00000200;
constexpr DWORD PD_RETURNDEFAULT = 0x00000400;
constexpr DWORD PD_USEDEVMODECOPIES = 0x00040000;
constexpr DWORD PD_USEDEVMODECOPIESANDCOLLATE = 0x00040000;
constexpr DWORD PD_DISABLEPRINTTOFILE = 0x00080000;
constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000;
constexpr DWORD PD_NONETWORKBUTTON = 0x00200000;

struct PRINTDLG {
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;
    HGLOBAL hDevNames;
    HDC hDC;
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
    HINSTANCE hInstance;
    LPARAM lCustData;
};

// TRUE when the user confirmed; with PD_RETURNDC (or PD_RETURNIC) hDC is then a new
// printer context. FALSE on cancel or for a record that is too small.
BOOL PrintDlg(PRINTDLG* dialog);

class CPrintDialog {
public:
    explicit CPrintDialog(BOOL printSetupOnly,
        DWORD flags
        = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE | PD_NOSELECTION,
        CWnd* parent = nullptr);
    virtual ~CPrintDialog() = default;

    // IDOK or IDCANCEL.
    virtual int DoModal();
    // The context that DoModal made (PD_RETURNDC); the caller ends it with DeleteDC.
    HDC GetPrinterDC() const;
    // A new context for the printer set up now.
    HDC CreatePrinterDC();
    int GetCopies() const;
    BOOL PrintSelection() const;
    BOOL PrintAll() const;
    CString GetDeviceName() const;

    PRINTDLG& m_pd;

private:
    PRINTDLG m_record {};
    CWnd* m_parent;
};

namespace lumora::shell {

// The printer set-up of the process (made on first use; needs a GUI application).
QPrinter& sharedPrinter();
// A printer context for one job on the shared set-up, printing into `pdfFile` instead
// when that is not empty.
HDC createJobPrinterDC(const std::string& pdfFile = {});
// The desktop's printer set-up dialog over the shared set-up, without the modal seam
// (for the framework's ID_FILE_PRINT_SETUP, which has asked the seam already).
int showPrinterSetUp(HWND owner);

} // namespace lumora::shell
