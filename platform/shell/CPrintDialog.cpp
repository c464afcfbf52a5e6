/*
 * Keeps one QPrinter as the set-up of the process and copies it into a separate printer for each
 * job. The Qt dialogs edit the shared printer in place, so what the user picks carries over to
 * later jobs. PrintDlg checks the record, gets an answer through runModal and, when a context is
 * wanted, builds it from the shared set-up or from the PDF path left in the prompt. CPrintDialog
 * wraps this around a record of its own.
 */
#include "platform/shell/CPrintDialog.h"

#include "platform/afx/ui/CWinApp.h"
#include "platform/afx/ui/CWnd.h"
#include "platform/afx/ui/MessageBox.h"
#include "platform/afx/ui/ModalSeam.h"
#include "platform/afx/ui/gdi/PrinterDC.h"
#include "platform/shell/internal/DialogOwner.h"

#include <QCoreApplication>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <memory>

namespace lumora::shell {

namespace {

// Null until sharedPrinter fills it, and null again once endSharedPrinter has run.
QPrinter*& printerSlot()
{
    static QPrinter* printer = nullptr;
    return printer;
}

// The printer must end while the application still runs.
void endSharedPrinter()
{
    delete printerSlot();
    printerSlot() = nullptr;
}

// Copies the shared set-up into a printer owned by the job, so later changes to the set-up do not
// reach a job already made. A given pdfFile overrides the shared output format and file name, but
// not the layout, colour, duplex or copy settings.
std::shared_ptr<QPrinter> jobPrinter(const std::string& pdfFile)
{
    QPrinter& setUp = sharedPrinter();
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    if (!pdfFile.empty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(pdfFile));
    } else {
        printer->setOutputFormat(setUp.outputFormat());
        // setPrinterName can change the output format by itself (an empty name selects PDF), so it
        // is called only for native output.
        if (setUp.outputFormat() == QPrinter::NativeFormat)
            printer->setPrinterName(setUp.printerName());
        printer->setOutputFileName(setUp.outputFileName());
    }
    printer->setPageLayout(setUp.pageLayout());
    printer->setColorMode(setUp.colorMode());
    printer->setDuplex(setUp.duplex());
    printer->setCopyCount(setUp.copyCount());
    printer->setCollateCopies(setUp.collateCopies());
    return printer;
}

int showPrintDialog(lumora::afx::ModalPrompt& prompt, PRINTDLG& record)
{
    QWidget* owner = dialogOwner(prompt.owner);
    if (record.Flags & PD_PRINTSETUP)
        return showPrinterSetUp(prompt.owner);
    QPrintDialog dialog(&sharedPrinter(), owner);
    // Printing into a PDF file stays offered whatever the flags say: on a desktop without
    // printers it is the only way to print at all.
    QAbstractPrintDialog::PrintDialogOptions options
        = QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintToFile;
    if (!(record.Flags & PD_NOSELECTION))
        options |= QAbstractPrintDialog::PrintSelection;
    if (!(record.Flags & PD_NOPAGENUMS))
        options |= QAbstractPrintDialog::PrintPageRange;
    if (!(record.Flags & PD_USEDEVMODECOPIES))
        options |= QAbstractPrintDialog::PrintCollateCopies;
    dialog.setOptions(options);
    // A zeroed record has nMinPage 0 and sets no limits; 1 and 10 restrict the range to those
    // pages.
    if (record.nMaxPage >= record.nMinPage && record.nMinPage > 0)
        dialog.setMinMax(record.nMinPage, record.nMaxPage);
    if (record.Flags & PD_SELECTION)
        dialog.setPrintRange(QAbstractPrintDialog::Selection);
    if (dialog.exec() != QDialog::Accepted)
        return IDCANCEL;
    // PrintDlg passes only prompt.path on to the job, so a PDF file chosen in the dialog has to
    // travel back through it.
    if (sharedPrinter().outputFormat() == QPrinter::PdfFormat)
        prompt.path = sharedPrinter().outputFileName().toStdString();
    return IDOK;
}

} // namespace

// Registers the clean-up together with the creation, so the printer is deleted when the
// application object ends and not during static destruction.
QPrinter& sharedPrinter()
{
    if (!printerSlot()) {
        printerSlot() = new QPrinter(QPrinter::HighResolution);
        qAddPostRoutine(endSharedPrinter);
    }
    return *printerSlot();
}

int showPrinterSetUp(HWND owner)
{
    QPageSetupDialog dialog(&sharedPrinter(), dialogOwner(owner));
    return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

HDC createJobPrinterDC(const std::string& pdfFile)
{
    return lumora::afxgdi::createPrinterDC(jobPrinter(pdfFile));
}

} // namespace lumora::shell

// The caller must set lStructSize first; a null or too small record is refused before any field is
// written.
BOOL PrintDlg(PRINTDLG* record)
{
    if (!record || record->lStructSize < sizeof(PRINTDLG))
        return FALSE;
    // Cleared before anything can fail, so a FALSE result leaves no old handle behind. An earlier
    // context is not ended here; that is up to its owner.
    record->hDC = 0;
    record->hDevMode = nullptr;
    record->hDevNames = nullptr;
    const bool setupOnly = record->Flags & PD_PRINTSETUP;
    lumora::afx::ModalPrompt prompt;
    prompt.kind = setupOnly ? lumora::afx::ModalKind::PrintSetupDialog
                            : lumora::afx::ModalKind::PrintDialog;
    prompt.owner = record->hwndOwner;
    prompt.caption = setupOnly ? "Print Setup" : "Print";
    prompt.flags = record->Flags;
    // PD_RETURNDEFAULT skips both the seam and the dialog; prompt.path then stays empty and the
    // job follows the shared set-up.
    int answer = (record->Flags & PD_RETURNDEFAULT)
        ? IDOK
        : lumora::afx::runModal(prompt, [record](lumora::afx::ModalPrompt& asked) {
              return lumora::shell::showPrintDialog(asked, *record);
          });
    if (answer != IDOK)
        return FALSE;
    // CPrintDialog sets PD_RETURNDC even for set-up only, so setupOnly has to be tested as well to
    // avoid making a context there.
    if (!setupOnly && (record->Flags & (PD_RETURNDC | PD_RETURNIC))) {
        record->hDC = lumora::shell::createJobPrinterDC(prompt.path);
        if (!record->hDC)
            return FALSE;
    }
    if (record->nCopies == 0)
        record->nCopies = 1;
    return TRUE;
}

// m_pd is declared before m_record and is bound before that record is initialised; this works
// because binding a reference reads nothing. The fields may only be filled in the body.
CPrintDialog::CPrintDialog(BOOL printSetupOnly, DWORD flags, CWnd* parent)
    : m_pd(m_record)
    , m_parent(parent)
{
    m_record.lStructSize = sizeof(PRINTDLG);
    m_record.Flags = flags | (printSetupOnly ? PD_PRINTSETUP : 0) | PD_RETURNDC;
    m_record.nCopies = 1;
}

int CPrintDialog::DoModal()
{
    // An owner already in the record wins, then the parent, then the main window. The handle found
    // is stored and reused by later runs.
    if (!m_pd.hwndOwner && m_parent)
        m_pd.hwndOwner = m_parent->GetSafeHwnd();
    if (!m_pd.hwndOwner && AfxGetMainWnd())
        m_pd.hwndOwner = AfxGetMainWnd()->GetSafeHwnd();
    return PrintDlg(&m_pd) ? IDOK : IDCANCEL;
}

HDC CPrintDialog::GetPrinterDC() const
{
    return m_pd.hDC;
}

// Replaces the stored handle without ending it, so the caller must keep or delete a context from
// DoModal first.
HDC CPrintDialog::CreatePrinterDC()
{
    m_pd.hDC = lumora::shell::createJobPrinterDC();
    return m_pd.hDC;
}

int CPrintDialog::GetCopies() const
{
    return m_pd.nCopies;
}

BOOL CPrintDialog::PrintSelection() const
{
    return (m_pd.Flags & PD_SELECTION) != 0;
}

BOOL CPrintDialog::PrintAll() const
{
    // PD_ALLPAGES is zero and cannot be tested as a bit; all pages means that neither other choice
    // is set.
    return !(m_pd.Flags & (PD_SELECTION | PD_PAGENUMS));
}

CString CPrintDialog::GetDeviceName() const
{
    QPrinter& printer = lumora::shell::sharedPrinter();
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return CString("PDF");
    return CString(printer.printerName().toStdString());
}
