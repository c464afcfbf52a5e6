#pragma once

// The file dialog for opening or saving one file.
//
// DoModal runs through the modal seam of the framework (ModalKind::FileDialog, caption
// "Open" or "Save As" unless m_ofn.lpstrTitle says otherwise, `text` the file types as
// the dialog lists them, `path` the initial name in and the chosen path out; an answerer
// returns IDOK or IDCANCEL); without an answerer the desktop's file dialog shows.
//
// Flags: OFN_OVERWRITEPROMPT asks before a save replaces a file (without it, none is
// asked), OFN_FILEMUSTEXIST and OFN_PATHMUSTEXIST refuse names that do not exist. The
// default extension is added to a chosen name that has none. The filter is the system's
// "Description|pattern;pattern|...|" text; a text without '|' is one pattern list.
//
// GUI thread only.

#include "platform/afx/core/CString.h"
#include "platform/kernel/WinTypes.h"

class CWnd;

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;

// The part of the system's dialog record that callers set before DoModal.
struct OPENFILENAME {
    DWORD Flags = 0;
    LPCSTR lpstrTitle = nullptr;
    LPCSTR lpstrInitialDir = nullptr;
};

class CFileDialog {
public:
    explicit CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension = nullptr,
        LPCSTR fileName = nullptr, DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
        LPCSTR filter = nullptr, CWnd* parent = nullptr);
    virtual ~CFileDialog() = default;

    // IDOK with a chosen file, IDCANCEL otherwise.
    virtual int DoModal();

    // The chosen file: full path, name, extension (without the dot), name without it.
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;

    OPENFILENAME m_ofn;

private:
    bool m_open;
    CString m_defaultExtension;
    CString m_fileName;
    CString m_filter;
    CWnd* m_parent;
    CString m_chosen;
};
