// Printing through a printer context into PDF files, looked at with poppler's tools
// when they are installed.

#include "GdiTestSupport.h"

#include "platform/afx/ui/gdi/PrinterDC.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace lumora::afxgdi;
using namespace lumora::afxgdi::testing;

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// HighResolution mode brings its own resolution; setResolution replaces it, so one device pixel is
// 1/dpi inch and the tests can work out sizes in advance.
std::shared_ptr<QPrinter> pdfPrinter(const std::filesystem::path& file, int dpi)
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setResolution(dpi);
    printer->setOutputFileName(QString::fromStdString(file.string()));
    return printer;
}

// Runs a poppler tool; empty when it is not installed or fails.
QByteArray runTool(const QString& tool, const QStringList& arguments)
{
    if (QStandardPaths::findExecutable(tool).isEmpty())
        return {};
    QProcess process;
    process.start(tool, arguments);
    // waitForFinished is also false when the process never started or is still running after 60
    // seconds, so the exit code is read only once there is one.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

// Renderers round colours a little.
::testing::AssertionResult near(COLORREF actual, COLORREF expected)
{
    // The channels are widened to int, so the difference can go negative before abs. Against 255,
    // a channel of 247 passes and 246 fails.
    auto close = [](int a, int b) { return std::abs(a - b) <= 8; };
    if (close(GetRValue(actual), GetRValue(expected))
        && close(GetGValue(actual), GetGValue(expected))
        && close(GetBValue(actual), GetBValue(expected)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << actual << " is not near " << expected;
}

// Looks for pdftoppm alone. Where pdfinfo is missing by itself, runTool returns an empty array and
// the checks on its text fail instead of being skipped.
bool havePoppler()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}

// Left half red, right half blue.
Dib halves(int width, int height)
{
    std::vector<COLORREF> row(std::size_t(width), kRed);
    // Integer division gives an odd middle column to blue. At width 300, columns 0 to 149 are red
    // and 150 to 299 blue.
    std::fill(row.begin() + width / 2, row.end(), kBlue);
    return Dib::fromRows(std::vector<std::vector<COLORREF>>(std::size_t(height), row));
}

} // namespace

TEST(PrinterContext, printsAPictureAtItsPhysicalSizeIntoANamedJob)
{
    ensureApplication();
    const auto file = lumora::testing::sandboxDir() / "print.pdf";
    HDC hdc = createPrinterDC(pdfPrinter(file, 600));
    CDC dc;
    ASSERT_TRUE(dc.Attach(hdc));
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 600);
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 600);
    // Drawing coordinates start at the printable corner, while a rendered page starts at the
    // paper's edge. The offsets between the two are read now because the context is deleted before
    // the page is looked at.
    const int offsetX = dc.GetDeviceCaps(PHYSICALOFFSETX);
    const int offsetY = dc.GetDeviceCaps(PHYSICALOFFSETY);
    EXPECT_GT(dc.GetDeviceCaps(HORZRES), 4000); // A4 or Letter at 600 dots per inch

    // A 300 × 150 picture of 96 dots per inch is 1875 × 938 printer pixels at 600.
    Dib picture = halves(300, 150);
    EXPECT_EQ(drawDib(hdc, picture, 0, 0, 1875, 938), 0) << "drew outside a page";
    DOCINFO job;
    job.lpszDocName = "Lumora printing";
    ASSERT_GT(dc.StartDoc(&job), 0);
    EXPECT_TRUE(dc.IsPrinting());
    ASSERT_GT(dc.StartPage(), 0);
    // The result counts the picture's own rows, 150, and not the 938 rows covered on the page.
    EXPECT_EQ(drawDib(hdc, picture, 0, 0, 1875, 938), 150);
    EXPECT_GT(dc.EndPage(), 0);
    EXPECT_GT(dc.EndDoc(), 0);
    EXPECT_FALSE(dc.IsPrinting());
    dc.DeleteDC();

    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(lumora::testing::readFile(file).substr(0, 5), "%PDF-");
    // The skip leaves the test at once, so the checks that need no tools stand above it.
    if (!havePoppler())
        GTEST_SKIP() << "poppler-utils is not installed: the PDF was not looked at";

    QByteArray info = runTool("pdfinfo", { QString::fromStdString(file.string()) });
    EXPECT_TRUE(info.contains("Lumora printing")) << info.constData();
    EXPECT_TRUE(info.contains("Pages:           1")) << info.constData();

    // At 60 dots per inch the picture is 187.5 × 93.8 pixels from the printable corner.
    const auto prefix = lumora::testing::sandboxDir() / "page";
    runTool("pdftoppm",
        { "-r", "60", "-png", "-singlefile", QString::fromStdString(file.string()),
            QString::fromStdString(prefix.string()) });
    // With -singlefile, pdftoppm adds only ".png" to the prefix and no page number, which makes
    // the name predictable.
    QImage page(QString::fromStdString(prefix.string() + ".png"));
    ASSERT_FALSE(page.isNull());
    // Offsets in 600 dpi pixels become 60 dpi pixels by dividing by 10.
    const int left = offsetX / 10, top = offsetY / 10;
    // The colours change at 187.5 / 2 = 93.75, so x = 40 is red and x = 150 blue. Row 110 lies
    // below the picture and column 195 to its right, both on blank paper. The point (183, 90) is
    // just inside the far corner and would be white if the picture were drawn too small or
    // clipped.
    EXPECT_TRUE(near(colourAt(page, left + 40, top + 45), kRed));
    EXPECT_TRUE(near(colourAt(page, left + 150, top + 45), kBlue));
    EXPECT_TRUE(near(colourAt(page, left + 150, top + 110), RGB(255, 255, 255)));
    EXPECT_TRUE(near(colourAt(page, left + 195, top + 45), RGB(255, 255, 255)));
    EXPECT_TRUE(near(colourAt(page, left + 183, top + 90), kBlue)) << "the picture is cut short";
}

TEST(PrinterContext, eachStartPageBeginsAPage)
{
    ensureApplication();
    const auto file = lumora::testing::sandboxDir() / "pages.pdf";
    HDC hdc = createPrinterDC(pdfPrinter(file, 300));
    // A missing DOCINFO is refused without spoiling the context: the same handle starts a job just
    // below.
    EXPECT_EQ(StartDoc(hdc, nullptr), SP_ERROR);
    DOCINFO job;
    job.lpszDocName = "two pages";
    ASSERT_GT(StartDoc(hdc, &job), 0);
    EXPECT_EQ(EndPage(hdc), SP_ERROR);
    for (int page = 0; page < 2; ++page) {
        ASSERT_GT(StartPage(hdc), 0);
        // The refused call must leave the open page as it is. EndPage still succeeds after it, and
        // the file ends up with two pages, not four.
        EXPECT_EQ(StartPage(hdc), SP_ERROR) << "a page inside a page";
        drawDib(hdc, Dib::solid(4, 4, kBlue), 100, 100, 400, 400);
        ASSERT_GT(EndPage(hdc), 0);
    }
    ASSERT_GT(EndDoc(hdc), 0);
    // The first EndDoc closed the job, so there is none left to end.
    EXPECT_EQ(EndDoc(hdc), SP_ERROR);
    DeleteDC(hdc);
    if (!havePoppler())
        GTEST_SKIP() << "poppler-utils is not installed";
    EXPECT_TRUE(runTool("pdfinfo", { QString::fromStdString(file.string()) })
                    .contains("Pages:           2"));
}

TEST(PrinterContext, failuresAreReportedAndAnAbortedFileIsRemoved)
{
    ensureApplication();
    // The folder is never created, so the output file cannot be opened. The context itself is
    // still made, and the failure appears at StartDoc; with no job begun, StartPage and EndDoc
    // fail too.
    const auto unwritable = lumora::testing::sandboxDir() / "no-such-folder" / "print.pdf";
    HDC failing = createPrinterDC(pdfPrinter(unwritable, 300));
    DOCINFO job;
    job.lpszDocName = "Lumora printing";
    EXPECT_EQ(StartDoc(failing, &job), SP_ERROR);
    EXPECT_EQ(StartPage(failing), SP_ERROR);
    EXPECT_EQ(EndDoc(failing), SP_ERROR);
    DeleteDC(failing);

    const auto aborted = lumora::testing::sandboxDir() / "aborted.pdf";
    HDC hdc = createPrinterDC(pdfPrinter(aborted, 300));
    ASSERT_GT(StartDoc(hdc, &job), 0);
    ASSERT_GT(StartPage(hdc), 0);
    // Aborting is allowed while a page is still open. It ends the job and deletes the partial
    // file, so the next StartPage has no job to belong to.
    EXPECT_GT(AbortDoc(hdc), 0);
    EXPECT_FALSE(std::filesystem::exists(aborted));
    EXPECT_EQ(StartPage(hdc), SP_ERROR);
    DeleteDC(hdc);
    // The variable still holds the old number after DeleteDC, but that number no longer leads to a
    // context.
    EXPECT_EQ(StartDoc(hdc, &job), SP_ERROR) << "a deleted context printed";
}
