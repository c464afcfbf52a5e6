/*
 * Asks the user for one file and reduces the answer to an absolute, normalised path. DoModal packs
 * the constructor's arguments and m_ofn into a prompt, hands it to runModal with the Qt dialog as
 * callback, and then tests the returned path itself, so the existence flags hold whoever answered.
 * The name accessors are all cut from m_chosen, which changes only when DoModal returns IDOK;
 * after a cancelled second run they still give the earlier file.
 */
#include "platform/shell/CFileDialog.h"

#include "platform/afx/ui/CWnd.h"
#include "platform/afx/ui/MessageBox.h"
#include "platform/afx/ui/ModalSeam.h"
#include "platform/shell/internal/DialogOwner.h"
#include "platform/shell/internal/FileFilters.h"

#include <QFileDialog>
#include <filesystem>

namespace fs = std::filesystem;

namespace lumora::shell {

// Turns description and pattern pairs into Qt's "description (patterns)" form:
// "Text|*.txt;*.log||" becomes the single entry "Text (*.txt *.log)".
QStringList nameFilters(const std::string& filter)
{
    QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    // The closing bars leave empty parts at the end. An empty filter loses its only part here and
    // so gives an empty list.
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    QStringList filters;
    if (parts.size() == 1) {
        QString patterns
            = parts.first().split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        filters << patterns + QStringLiteral(" (") + patterns + QLatin1Char(')');
        return filters;
    }
    // Stepping by two while i + 1 is in range drops a last description that has no patterns.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns
            = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        QString description = parts[i];
        // Descriptions often name their patterns already: "Pictures (*.png)".
        filters << (description.contains(QLatin1Char('('))
                ? description
                : description + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters;
}

} // namespace lumora::shell

namespace {

struct DialogSetup {
    bool open;
    DWORD flags;
    QString defaultExtension;
    QStringList filters;
};

int showFileDialog(lumora::afx::ModalPrompt& prompt, const DialogSetup& setup)
{
    QFileDialog dialog(
        lumora::shell::dialogOwner(prompt.owner), QString::fromStdString(prompt.caption));
    dialog.setAcceptMode(setup.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(setup.open && (setup.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                       : QFileDialog::AnyFile);
    // Qt asks before overwriting by default, so the missing flag has to switch that off.
    if (!(setup.flags & OFN_OVERWRITEPROMPT))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!setup.filters.isEmpty())
        dialog.setNameFilters(setup.filters);
    if (!prompt.path.empty())
        dialog.selectFile(QString::fromStdString(prompt.path));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return IDCANCEL;
    prompt.path = dialog.selectedFiles().first().toStdString();
    return IDOK;
}

} // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags,
    LPCSTR filter, CWnd* parent)
    : m_open(openFileDialog != FALSE)
    , m_defaultExtension(defaultExtension)
    , m_fileName(fileName)
    , m_filter(filter)
    , m_parent(parent)
{
    m_ofn.Flags = flags;
}

int CFileDialog::DoModal()
{
    // The callback below holds this local by reference, so it must not be called after DoModal
    // returns.
    DialogSetup setup { m_open, m_ofn.Flags, QString::fromStdString(m_defaultExtension.str()),
        lumora::shell::nameFilters(m_filter.str()) };
    lumora::afx::ModalPrompt prompt;
    prompt.kind = lumora::afx::ModalKind::FileDialog;
    prompt.owner = m_parent ? m_parent->GetSafeHwnd() : 0;
    prompt.caption = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : (m_open ? "Open" : "Save As");
    prompt.text = setup.filters.join(QStringLiteral(";;")).toStdString();
    prompt.flags = m_ofn.Flags;
    // A relative name is placed under the initial directory, "a.txt" in "/data" giving
    // "/data/a.txt"; an absolute name ignores the directory.
    fs::path initial(m_fileName.str());
    if (m_ofn.lpstrInitialDir && initial.is_relative())
        initial = fs::path(m_ofn.lpstrInitialDir) / initial;
    prompt.path = initial.string();

    int answer = lumora::afx::runModal(
        prompt, [&setup](lumora::afx::ModalPrompt& asked) { return showFileDialog(asked, setup); });
    if (answer != IDOK || prompt.path.empty())
        return IDCANCEL;
    fs::path chosen(prompt.path);
    std::error_code error;
    // The overloads taking an error code do not throw on a failed lookup; such a path counts as
    // missing and the result is IDCANCEL.
    if ((m_ofn.Flags & OFN_FILEMUSTEXIST) && !fs::exists(chosen, error))
        return IDCANCEL;
    if ((m_ofn.Flags & OFN_PATHMUSTEXIST)
        && !fs::is_directory(fs::absolute(chosen, error).parent_path(), error))
        return IDCANCEL;
    if (!m_defaultExtension.IsEmpty() && !chosen.has_extension())
        chosen += "." + m_defaultExtension.str();
    // Normalising is purely textual: "/a/../b" becomes "/b" without resolving symbolic links.
    m_chosen = CString(fs::absolute(chosen, error).lexically_normal().string());
    return IDOK;
}

CString CFileDialog::GetPathName() const
{
    return m_chosen;
}

CString CFileDialog::GetFileName() const
{
    return CString(fs::path(m_chosen.str()).filename().string());
}

CString CFileDialog::GetFileExt() const
{
    std::string extension = fs::path(m_chosen.str()).extension().string();
    // The library's extension keeps its dot, so ".gz" is cut to "gz". An empty one must skip
    // substr(1), which would throw.
    return CString(extension.empty() ? extension : extension.substr(1));
}

CString CFileDialog::GetFileTitle() const
{
    // Only the last extension goes: "a.tar.gz" gives "a.tar".
    return CString(fs::path(m_chosen.str()).stem().string());
}
