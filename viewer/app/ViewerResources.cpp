/*
 * Builds the viewer's menu, strings, icon and dialog template in code and registers them under
 * their ids. The document templates and the progress dialog look them up by these ids later, so
 * registration has to come first.
 */
#include "viewer/app/ViewerResources.h"

#include "platform/afx/ui/FrameworkIds.h"
#include "platform/afx/ui/MessageBox.h"
#include "platform/afx/ui/Resources.h"
#include "viewer/app/ViewerIds.h"

#include <cstdlib>

using namespace lumora::afx;

namespace {

// The program's icon: a picture frame with a hill and a sun, 32 x 32.
std::vector<std::string> programIcon()
{
    // The XPM header reads 32 wide, 32 high, 5 colours, 1 character per pixel. The colour lines
    // and the rows added below must match these counts.
    std::vector<std::string> lines { "32 32 5 1", "  c None", ". c #1F3A60", "o c #FFFFFF",
        "s c #F2B134", "g c #3C8C4A" };
    for (int y = 0; y < 32; ++y) {
        std::string row(32, ' ');
        for (int x = 0; x < 32; ++x) {
            const bool border = x < 2 || x > 29 || y < 4 || y > 27;
            // A disc around column 21, row 11: the pixel (24, 11) gives 9 and belongs to it, (24,
            // 13) gives 13 and does not.
            const bool sun = (x - 21) * (x - 21) + (y - 11) * (y - 11) <= 12;
            // The top is at column 12, row 15, and the slope drops one row every two columns: at
            // column 20 the hill starts at row 19.
            const bool hill = y >= 15 + std::abs(x - 12) / 2;
            // The border is tested first, otherwise the hill would run over the bottom rows 28 to
            // 31. Each pixel gets one of four colours, so the transparent blank does not remain.
            row[x] = border ? '.' : sun ? 's' : hill ? 'g' : 'o';
        }
        lines.push_back(row);
    }
    return lines;
}

void registerMainFrame()
{
    // The document string: window title, no document name, no file types.
    registerString(
        IDR_MAINFRAME, "Lumora - Viewer\n\nLumora\n\n\nLumora.Document\nLumora Document");
    // "Hide" carries the framework's exit command, which closes the main window; CViewerDoc turns
    // that close into hiding.
    registerMenu(IDR_MAINFRAME,
        {
            menuPopup("&File", { menuItem("Hide", ID_APP_EXIT) }),
            menuPopup("&Optimize",
                {
                    menuItem("&Delete Repeated images", ID_OPTIMIZE_DELETE_REPEATED),
                    menuItem("&Compact ", ID_OPTIMIZE_COMPACT),
                }),
        });
    registerIcon(IDR_MAINFRAME, imageXpm(programIcon()));
    // In a command's string the part before the line break is the status bar text, the part after
    // it the tooltip.
    registerStrings({
        { ID_OPTIMIZE_DELETE_REPEATED,
            "Delete repeated images, takes place when viewer is terminated\nDelete Repeated" },
        { ID_OPTIMIZE_COMPACT,
            "Compact the database, takes place when viewer is terminated\nCompact" },
        { AFX_IDS_APP_TITLE, "Lumora" },
    });
}

void registerThumbFrame()
{
    // The thumbnail window has no menu bar; its template still names a document string.
    registerString(
        IDR_THUMBFRAME, "Lumora - Viewer\n\nLumora\n\n\nLumora.Thumbnails\nLumora Thumbnails");
    registerIcon(IDR_THUMBFRAME, imageXpm(programIcon()));
}

void registerCompactProcess()
{
    // Positions and sizes are dialog units, which scale with the font given here. WS_VISIBLE is
    // absent from the style, so the dialog stays hidden until it is shown.
    registerDialog(IDD_COMPACT_PROCESS,
        { "Compact Process", 0, 0, 295, 111, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0,
            "MS Sans Serif", 8,
            {
                pushButton("Cancel", IDCANCEL, 102, 79, 90, 14),
                control("", IDC_COMPACT_PROGRESS, "msctls_progress32", WS_BORDER, 21, 42, 243, 14),
            } });
}

} // namespace

void RegisterViewerResources()
{
    registerMainFrame();
    registerThumbFrame();
    registerCompactProcess();
}
