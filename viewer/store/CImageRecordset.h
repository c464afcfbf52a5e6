#pragma once

// The recordset of the picture table "Images List": every access to the image database
// goes through an object of this class. Each object opens the database file named by
// StoreContext::databasePath() for reading and writing, not exclusively, in the default
// workspace: the objects of one process share one connection to the file, so each sees
// the others' changes at once, and a transaction of that workspace covers them all.
//
// The table, as lumora-setup creates it (the program never creates it):
//   [ID] Long (chosen by the program, 1 and up, unique), [Type] Text ("JPG", "PNG",
//   "TIF", "BMP", "GIF"), [Height] Integer, [Width] Integer (low 16 bits of the
//   picture's size), [BPP] Byte, [Format] Byte, [TotalPage] Byte (low 8 bits), [Size]
//   Long (the length of [Data]), [Data] Long Binary (the file's bytes, the head
//   scrambled for files over 250 bytes: ScrambleHead.h), [v] Long (1), [c1] and [c2]
//   Text ("c1", "c2").
//
// Bound fields: twelve after OpenTable, the eight up to m_Size after OpenSummary, m_ID
// alone after OpenIdList. m_Data holds the bytes of the current record only.
//
// Failures: OpenTable and OpenIdList report through openFailed, StorePictureFile through
// -1, LoadPicture and WriteDataToFile through false; SelectById, DeleteById and
// CloseQuietly are silent. OpenSummary, like the framework's own calls (MoveFirst,
// MoveNext, Requery, ...), throws a CDaoException* that the caller must catch.
//
// Durability: a picture whose StorePictureFile returned its ID is on disk (inside a
// transaction: once it is committed); a kill at any moment leaves the file whole
// (platform/dao/SqliteConnection.h).
//
// Main thread only. The image recordset of the application is shared by the intake, the
// thumbnail list and the viewer, so its filter and current record change with each use.

#include "platform/afx/core/CString.h"
#include "platform/dao/CDaoRecordset.h"
#include "platform/dao/CLongBinary.h"
#include "platform/kernel/WinTypes.h"
#include "viewer/imageview/ImageFileInfo.h"

class CImageObject;

class CImageRecordset : public CDaoRecordset {
public:
    CImageRecordset();
    ~CImageRecordset() override;

    // A dynaset on the whole table, all twelve fields bound. Failure: openFailed 1.
    void OpenTable();
    // The IDs of the table in table order; sets lastImageId to the last record's ID (0
    // for an empty table) and leaves the recordset on that record. Failure: openFailed
    // 1, lastImageId unchanged.
    void OpenIdList();
    // The eight summary fields of every record, on the last record. Throws.
    void OpenSummary();
    void CloseQuietly();
    // No records: at the beginning and at the end at once.
    bool IsEmpty();

    // Narrows the set to the record of `id` (none for id <= 0, or when no record has it).
    void SelectById(LONG id);
    // Deletes the record of `id`; nothing when id <= 0 or no record has it.
    void DeleteById(LONG id);

    // Adds the picture file at `path` as a new record numbered lastImageId + 1, with
    // [Type] `typeText` and the numbers of `info`. Returns the new ID, or -1 when the
    // file cannot be read, is empty, or the record cannot be written (no record is left
    // then). lastImageId stays advanced once a number was given to the record.
    LONG StorePictureFile(LPCSTR path, LPCSTR typeText, const ImageFileInfo& info);

    // Writes the picture of `id` to a temporary file, has `object` load it (option 1)
    // and removes the file. True when the bytes were written, whether or not the object
    // could read them.
    bool LoadPicture(CImageObject& object, LONG id);

    // Writes the current record's picture, as the original file, to `path` (replacing a
    // file there). True when a non-empty picture was written. The record's bytes in
    // memory stay in their stored form, so the call can be repeated.
    bool WriteDataToFile(LPCSTR path);

    // The bytes of m_Data in their stored form, or null; each LockData needs its
    // UnlockData.
    BYTE* LockData();
    void UnlockData();

    CString GetDefaultDBName() override;
    CString GetDefaultSQL() override;
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    LONG m_ID = 0;
    CString m_Type;
    SHORT m_Height = 0;
    SHORT m_Width = 0;
    BYTE m_BPP = 0;
    BYTE m_Format = 0;
    BYTE m_TotalPage = 0;
    LONG m_Size = 0;
    CLongBinary m_Data;
    LONG m_v = 0;
    CString m_c1;
    CString m_c2;

    BYTE openFailed = 0;
    int dataLockCount = 0;

private:
    void openQuery(UINT fieldCount, LPCSTR sql);
    bool selectRecord(LONG id);
    bool readPictureFile(LPCSTR path, const ImageFileInfo& info, LPCSTR typeText);
    void cancelAddition();
};
