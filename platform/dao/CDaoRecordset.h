#pragma once

// A recordset over one table of an SQLite database file, with dynaset behaviour.
//
// A derived class names its database file (GetDefaultDBName), its table or SQL text
// (GetDefaultSQL) and its bound members (DoFieldExchange, see CDaoFieldExchange.h), and
// sets m_nFields to the number of members it binds. No database object is needed: a
// recordset opens its file in the process's default workspace, where all recordsets of
// the process on one file share one connection, so each sees the others' changes at
// once, and a transaction of that workspace covers them all (CDaoWorkspace.h).
//
// The dynaset model:
// - Open and Requery fix the set: the rows of the table that the SQL's condition and
//   m_strFilter (joined with AND) select, in table order, which is the order in which
//   the rows were added, unless the SQL text orders them. The recordset then stands on
//   the first record, or at beginning and end at once when there is none.
// - Moving reads the current record's fields fresh from the table into the members,
//   long binary fields included, and only for that record: the bytes of other records
//   are never held. A record that another connection deleted meanwhile is skipped.
// - When there is no current record (at the end, on an empty set, after Delete) the
//   members hold null values: 0, empty text, long binary length 0.
// - AddNew starts a new record and gives every member its null value; Update writes it
//   as one durable statement (inside a transaction: durable at its commit), appends it
//   to the set and makes it the current record, so
//   the members then hold the values just written. A field is written when it was marked
//   dirty, or when it is cached and its member changed since AddNew; it is written as
//   Null when SetFieldNull marked it so. Moving, Requery or Close abandon an addition.
// - Delete removes the current record from the table and the set at once. There is then
//   no current record; MoveNext goes on to the record that followed it. When the set
//   has no records left, IsBOF and IsEOF are both true.
// - Records that other recordsets or processes add are seen after the next Requery;
//   other processes see this process's changes once they are committed.
//
// Errors: the calls marked "throws" raise a CDaoException* (CDaoException.h); the error
// number says which failure it was. Close, IsOpen, IsBOF and IsEOF never throw.
//
// One thread uses a recordset, and all recordsets of a process work on the same thread
// (see the file lock hazard in SqliteConnection.h). A recordset cannot be copied.

#include "platform/afx/core/CString.h"
#include "platform/dao/CDaoFieldExchange.h"
#include "platform/dao/DaoConstants.h"
#include "platform/kernel/WinTypes.h"

#include <memory>

class CDaoRecordset {
public:
    CDaoRecordset();
    virtual ~CDaoRecordset();
    CDaoRecordset(const CDaoRecordset&) = delete;
    CDaoRecordset& operator=(const CDaoRecordset&) = delete;

    // Opens a dynaset on `sql` (a table name or SELECT text; null: GetDefaultSQL()) in
    // the file GetDefaultDBName() names, which must exist. Throws: 3024 missing file,
    // 3045 file held by a compaction, 3343 not a database, 3078 no such table, 3265 a
    // bound field that the SQL does not select, 3061/3075 a bad filter or SQL, 3251 an
    // open type other than dynaset, options other than 0 or an SQL that is not one
    // table, 3420 already open, 3001 m_nFields differs from the fields bound, 3218 a
    // transaction is open and another process holds the file's write lock. On failure
    // the recordset stays closed.
    virtual void Open(
        int nOpenType = AFX_DAO_USE_DEFAULT_TYPE, LPCSTR lpszSQL = nullptr, int nOptions = 0);
    // Closes the connection; an addition in progress is dropped. Never throws.
    virtual void Close();
    BOOL IsOpen() const;

    // Beginning and end of the set. Both are TRUE when the set has no records, and when
    // the recordset is closed.
    BOOL IsBOF() const;
    BOOL IsEOF() const;

    // Throw 3021 when the set is empty, or for MoveNext when already at the end; 3420
    // when closed. Moving past the last record sets the end and gives null values.
    void MoveFirst();
    void MoveNext();
    void MoveLast();

    // Fixes the set again with the current m_strFilter. Throws 3420 when closed, and the
    // errors of a bad filter; the recordset then stays open with an empty set.
    virtual void Requery();

    // Throws 3420 when closed, 3027 when the file is read-only.
    virtual void AddNew();
    // Writes the record that AddNew started. Throws 3020 without AddNew, and the engine's
    // error when the table refuses the record (3022 duplicate, 3314 null, 3027 read-only,
    // ...), 3001 for a long binary length beyond its block, 3034 when the engine already
    // rolled back the transaction. After a failed Update no record was written and the
    // addition is still in progress.
    virtual void Update();
    // Drops the addition in progress and reads the current record again. Throws 3020
    // without AddNew.
    void CancelUpdate();
    // Deletes the current record. Throws 3021 when there is none, 3167 when it was
    // already deleted, 3420 when closed, 3034 when the engine already rolled back the
    // transaction (the record then stays).
    virtual void Delete();

    // Marks of the field whose member is at `pv`, or of every field for null. Throw 3420
    // when closed and 3265 for an address that is not a bound member.
    void SetFieldDirty(void* pv, BOOL bDirty = TRUE);
    void SetFieldNull(void* pv, BOOL bNull = TRUE);
    BOOL IsFieldDirty(void* pv);
    BOOL IsFieldNull(void* pv);

    // The SELECT the set was last fixed by (empty when closed).
    CString GetSQL() const;

    virtual CString GetDefaultDBName();
    virtual CString GetDefaultSQL();
    virtual void DoFieldExchange(CDaoFieldExchange* pFX);

    UINT m_nFields = 0;
    int m_nDefaultType = dbOpenDynaset;
    CString m_strFilter;

private:
    struct State;
    State& requireOpen();

    std::unique_ptr<State> m_state;
};
