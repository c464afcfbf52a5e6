#pragma once

// The folder browser: the user picks a folder, the caller gets its path.
//
// SHBrowseForFolder runs through the modal seam of the framework (ModalKind::FolderDialog;
// an answerer returns IDOK with `path` set, or IDCANCEL); without an answerer the
// desktop's folder dialog shows. The result names an existing folder or is null (the user
// cancelled, or chose something that is not a folder). Item lists are ours: they hold a
// path, and are freed with ILFree.
//
// GUI thread only.

#include "platform/kernel/WinTypes.h"

struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND hwnd, UINT message, LPARAM lParam, LPARAM data);

constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_EDITBOX = 0x0010;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;

struct BROWSEINFO {
    HWND hwndOwner;
    LPCITEMIDLIST pidlRoot; // taken and ignored: the whole file system is offered
    LPSTR pszDisplayName; // MAX_PATH bytes: receives the chosen folder's name
    LPCSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn; // not called
    LPARAM lParam;
    int iImage;
};

LPITEMIDLIST SHBrowseForFolder(BROWSEINFO* info);

// Copies the list's path into `path` (MAX_PATH bytes); FALSE (and an empty text) when the
// list is null or its path does not fit.
BOOL SHGetPathFromIDList(LPCITEMIDLIST list, LPSTR path);

void ILFree(LPITEMIDLIST list);
