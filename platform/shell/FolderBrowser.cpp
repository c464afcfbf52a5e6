/*
 * Lets the user pick a folder and returns its path in a heap block that the caller owns.
 * SHBrowseForFolder runs the prompt, checks and normalises the answer, and packs it with makeList;
 * SHGetPathFromIDList copies the path out and ILFree releases the block.
 */
#include "platform/shell/FolderBrowser.h"

#include "platform/afx/ui/MessageBox.h"
#include "platform/afx/ui/ModalSeam.h"
#include "platform/shell/internal/DialogOwner.h"

#include <QFileDialog>
#include <cstdlib>
#include <cstring>
#include <filesystem>

// A list is one block from malloc: the path's length and its bytes with a NUL.
struct ITEMIDLIST {
    // Excludes the NUL, which is stored all the same.
    std::uint32_t length;
    char path[1];
};

namespace {

LPITEMIDLIST makeList(const std::string& path)
{
    // The struct's own path byte leaves room for the NUL. It must stay malloc, because ILFree
    // calls free.
    auto* list = static_cast<ITEMIDLIST*>(std::malloc(sizeof(ITEMIDLIST) + path.size()));
    if (!list)
        return nullptr;
    list->length = std::uint32_t(path.size());
    std::memcpy(list->path, path.c_str(), path.size() + 1);
    return list;
}

int showFolderDialog(lumora::afx::ModalPrompt& prompt)
{
    QString folder = QFileDialog::getExistingDirectory(lumora::shell::dialogOwner(prompt.owner),
        QString::fromStdString(prompt.caption), QString::fromStdString(prompt.path));
    if (folder.isEmpty())
        return IDCANCEL;
    prompt.path = folder.toStdString();
    return IDOK;
}

} // namespace

LPITEMIDLIST SHBrowseForFolder(BROWSEINFO* info)
{
    if (!info)
        return nullptr;
    lumora::afx::ModalPrompt prompt;
    prompt.kind = lumora::afx::ModalKind::FolderDialog;
    prompt.owner = info->hwndOwner;
    prompt.caption = info->lpszTitle ? info->lpszTitle : "";
    prompt.flags = info->ulFlags;
    if (lumora::afx::runModal(prompt, showFolderDialog) != IDOK || prompt.path.empty())
        return nullptr;
    std::error_code error;
    if (!std::filesystem::is_directory(prompt.path, error))
        return nullptr;
    std::string path = std::filesystem::absolute(prompt.path, error).lexically_normal().string();
    // Normalising keeps a trailing slash, which would make the filename below empty; the root "/"
    // must keep its own.
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (info->pszDisplayName) {
        std::string name = std::filesystem::path(path).filename().string();
        // The root has no filename, so it is shown as "/".
        if (name.empty())
            name = path;
        std::strncpy(info->pszDisplayName, name.c_str(), MAX_PATH - 1);
        // strncpy writes no NUL when the name fills its limit.
        info->pszDisplayName[MAX_PATH - 1] = '\0';
    }
    return makeList(path);
}

BOOL SHGetPathFromIDList(LPCITEMIDLIST list, LPSTR path)
{
    if (!path)
        return FALSE;
    path[0] = '\0';
    // The length leaves out the NUL, so a path of exactly MAX_PATH bytes is already too long.
    if (!list || list->length >= MAX_PATH)
        return FALSE;
    std::memcpy(path, list->path, list->length + 1);
    return TRUE;
}

// Accepts null, as free does.
void ILFree(LPITEMIDLIST list)
{
    std::free(list);
}
