#pragma once

// A workspace: the session in which databases are opened, changed in transactions and
// compacted. SQLite has no user accounts, so the name and user name are only kept and
// the password is not kept at all.
//
// The default workspace. Every recordset opens its database in the process's default
// workspace (it has no database object of its own); Open() gives this object that
// workspace. Its transaction covers every recordset of the process, on every database
// file, the ones open when BeginTrans is called and the ones opened before it ends:
//
//     CDaoWorkspace workspace;
//     workspace.Open();
//     workspace.BeginTrans();
//     ... AddNew/Update, Delete on any recordsets ...
//     workspace.CommitTrans();   // or Rollback()
//
// Until the commit, the changes are seen by the recordsets of this process only, and a
// kill leaves each file as it was before BeginTrans. From BeginTrans on, the transaction
// holds each file's write lock, so other processes that write wait, and give up after
// the engine's busy time-out (3218). The commit makes the changes durable together, per
// file. After an error that makes SQLite roll the transaction back by itself, every
// further change raises 3034 and so does CommitTrans: nothing is kept, and the loss is
// not reported as success. After a Rollback, a recordset's set may still name records
// the rollback took away (moving skips them) and lack ones it brought back (Requery
// fixes the set again). One transaction at a time; it belongs to the workspace object
// that began it, and Close or the end of that object rolls it back.
//
// A workspace made with Create is one of its own: no recordset opens in it, so it has no
// transactions (BeginTrans raises 3251); it serves compaction.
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

    // A workspace of its own. Throws 3420 when the workspace is already open.
    virtual void Create(LPCSTR lpszName, LPCSTR lpszUserName, LPCSTR lpszPassword);
    // The default workspace: `lpszName` null, empty or "#Default Workspace#" (the only
    // workspace there is; other names throw 3265). Throws 3420 when already open.
    virtual void Open(LPCSTR lpszName = nullptr);
    // Rolls back a transaction this object began. Never throws.
    virtual void Close();
    BOOL IsOpen() const { return m_kind != Kind::Closed ? TRUE : FALSE; }
    CString GetName() const { return m_name; }
    CString GetUserName() const { return m_userName; }

    // Throws 3420 when the workspace is not open, 3251 when it was made with Create,
    // 3003 when a transaction is open already (also one of another workspace object),
    // and 3218 when another process holds a file's write lock beyond the busy time-out.
    // Nothing has begun after a failure.
    void BeginTrans();
    // Throws 3034 when this object has no transaction, and the engine's error when a file
    // cannot be committed; the transaction has ended either way, and what was not
    // committed is rolled back.
    void CommitTrans();
    // Throws 3034 when this object has no transaction.
    void Rollback();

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
    enum class Kind { Closed, Default, OwnSession };
    void requireDefault(const char* what) const;

    Kind m_kind = Kind::Closed;
    CString m_name;
    CString m_userName;
};
