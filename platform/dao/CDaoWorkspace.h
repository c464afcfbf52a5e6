#pragma once

// A workspace: the session in which databases are compacted. SQLite has no user
// accounts, so the name and user name are only kept and the password is not kept at all.
//
// CompactDatabase writes a copy of a database without its free space (VACUUM INTO) into
// a new file, with the same records in the same order. The source is opened with an
// exclusive file lock, so compaction refuses a database that any recordset of ours has
// open; the source's journal, if a killed writer left one, is rolled back before the
// copy, and the source is closed again before CompactDatabase returns, leaving no side
// file beside it. The copy is synced to disk, so the caller may rename files around
// once it returns.

#include "platform/afx/core/CString.h"
#include "platform/dao/DaoConstants.h"
#include "platform/kernel/WinTypes.h"

class CDaoWorkspace {
public:
    CDaoWorkspace() = default;
    virtual ~CDaoWorkspace();
    CDaoWorkspace(const CDaoWorkspace&) = delete;
    CDaoWorkspace& operator=(const CDaoWorkspace&) = delete;

    // Throws 3420 when the workspace is already open.
    virtual void Create(LPCSTR lpszName, LPCSTR lpszUserName, LPCSTR lpszPassword);
    // Never throws.
    virtual void Close();
    BOOL IsOpen() const { return m_open ? TRUE : FALSE; }
    CString GetName() const { return m_name; }
    CString GetUserName() const { return m_userName; }

    // Compacts `lpszSrcName` into the new file `lpszDestName`; the source is not changed.
    // The locale is accepted and ignored. Throws 3024 when the source is missing, 3204
    // when the destination exists, 3045 when the source is open elsewhere, 3251 for
    // options other than 0 or a password, and the engine's errors of the copy; after a
    // failure no destination file is left.
    static void CompactDatabase(LPCSTR lpszSrcName, LPCSTR lpszDestName,
        LPCSTR lpszLocale = dbLangGeneral, int nOptions = 0);
    static void CompactDatabase(LPCSTR lpszSrcName, LPCSTR lpszDestName, LPCSTR lpszLocale,
        int nOptions, LPCSTR lpszPassword);

private:
    bool m_open = false;
    CString m_name;
    CString m_userName;
};
