/*
 * Stores picture files as database records and turns records back into files. Storing runs from
 * AddNew through reading the file into m_Data and scrambling its head to Update; loading runs from
 * a filtered Requery through an unscrambled temporary file to the image object. The number of
 * bound fields, set before each open, decides which columns the field exchange touches. New IDs
 * come from the lastImageId counter in StoreContext, which OpenIdList sets from the table, so that
 * call belongs before the first picture is stored.
 */
#include "viewer/store/CImageRecordset.h"

#include "platform/afx/core/CFile.h"
#include "platform/afx/core/GlobalMemory.h"
#include "platform/dao/CDaoException.h"
#include "platform/kernel/Files.h"
#include "viewer/imageview/CImageObject.h"
#include "viewer/store/MakeTempName.h"
#include "viewer/store/ScrambleHead.h"
#include "viewer/store/StoreContext.h"

#include <climits>
#include <cstring>
#include <exception>

namespace {

constexpr UINT AllFields = 12;
constexpr UINT SummaryFields = 8;
constexpr UINT IdField = 1;
constexpr SIZE_T InitialBlockSize = 10;

constexpr char IdListSql[] = "Select [ID] FROM [Images List]";
constexpr char SummarySql[] = "Select [ID], [Type], [Height] ,[Width], [BPP] ,[Format] "
                              ",[TotalPage] , [Size] FROM [Images List]";

// Runs `work`; false when the database layer (or memory) failed on the way.
template <typename Work> bool guarded(Work&& work)
{
    try {
        work();
        return true;
    } catch (CDaoException* error) {
        // Database exceptions arrive as pointers owned by the handler, so this one must be deleted
        // here or it leaks.
        error->Delete();
    } catch (const std::exception&) { }
    return false;
}

CString idFilter(LONG id)
{
    CString filter;
    filter.Format("[ID] = %d", static_cast<int>(id));
    return filter;
}

// Unlocks the recordset's picture bytes when the scope ends.
class DataLock {
public:
    explicit DataLock(CImageRecordset& recordset)
        : m_recordset(recordset)
        , m_bytes(recordset.LockData())
    { }
    ~DataLock()
    {
        // A failed lock was not counted, so unlocking after it would take away a lock that someone
        // else still holds.
        if (m_bytes)
            m_recordset.UnlockData();
    }
    DataLock(const DataLock&) = delete;
    DataLock& operator=(const DataLock&) = delete;
    BYTE* bytes() const { return m_bytes; }

private:
    CImageRecordset& m_recordset;
    BYTE* m_bytes;
};

// Removes a temporary file when the scope ends, however it ends.
class TemporaryFile {
public:
    explicit TemporaryFile(CString path)
        : m_path(std::move(path))
    {
        // Clears whatever already bears this name, so that the scope starts without a file there.
        DeleteFile(m_path);
    }
    ~TemporaryFile() { DeleteFile(m_path); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    LPCSTR path() const { return m_path; }

private:
    CString m_path;
};

bool writePicture(CFile& file, const BYTE* bytes, DWORD length)
{
    if (length <= LargestUnscrambledFile)
        return file.Write(bytes, length);
    // The head is restored in a copy: the record's bytes stay in their stored form, so
    // that a second call on the same record writes the same file.
    BYTE head[ScrambledHeadLength];
    // Relies on each picture above the limit being at least as long as the scrambled head; a
    // shorter one would be read past its end.
    std::memcpy(head, bytes, sizeof head);
    ScrambleHead(head, ScrambleMode::Read);
    return file.Write(head, sizeof head)
        && file.Write(bytes + sizeof head, length - static_cast<DWORD>(sizeof head));
}

} // namespace

CImageRecordset::CImageRecordset()
{
    // The record starts with a real block but a logical length of 0, so there is a handle to lock
    // before a picture has been read. The length field, not the block size, says how many bytes
    // count.
    m_Data.m_hData = GlobalAlloc(GHND, InitialBlockSize);
    m_Data.m_dwDataLength = 0;
    m_nFields = AllFields;
    m_nDefaultType = dbOpenDynaset;
}

CImageRecordset::~CImageRecordset()
{
    while (dataLockCount > 0)
        UnlockData();
    // Before the members go: the connection must not outlive the fields bound to it.
    Close();
}

void CImageRecordset::openQuery(UINT fieldCount, LPCSTR sql)
{
    // Must be set before Open, because DoFieldExchange reads it to decide how many columns to
    // bind. With a count larger than the query's column list, it would ask for columns the query
    // does not return.
    m_nFields = fieldCount;
    Open(dbOpenDynaset, sql, 0);
}

void CImageRecordset::OpenTable()
{
    // With no SQL given, the set opens on the table named by GetDefaultSQL.
    if (!guarded([&] { openQuery(AllFields, nullptr); }))
        openFailed = 1;
}

void CImageRecordset::OpenIdList()
{
    if (!guarded([&] { openQuery(IdField, IdListSql); })) {
        openFailed = 1;
        return;
    }
    // An empty table keeps this 0, so the first picture stored afterwards gets ID 1. Otherwise
    // MoveLast loads the last record's ID into the member.
    m_ID = 0;
    if (!IsEmpty() && !guarded([&] { MoveLast(); }))
        m_ID = 0;
    StoreContext::program().lastImageId = m_ID;
}

void CImageRecordset::OpenSummary()
{
    openQuery(SummaryFields, SummarySql);
    m_ID = 0;
    if (!IsEmpty())
        MoveLast();
}

void CImageRecordset::CloseQuietly()
{
    guarded([&] { Close(); });
}

bool CImageRecordset::IsEmpty()
{
    return IsBOF() && IsEOF();
}

bool CImageRecordset::selectRecord(LONG id)
{
    // The filter stays on the recordset after the call, so later requeries still see only this
    // record until the filter is changed.
    m_strFilter = idFilter(id);
    Requery();
    return !IsEOF();
}

void CImageRecordset::SelectById(LONG id)
{
    if (id <= 0)
        return;
    guarded([&] { selectRecord(id); });
}

void CImageRecordset::DeleteById(LONG id)
{
    if (id <= 0)
        return;
    guarded([&] {
        selectRecord(id);
        Delete();
    });
}

void CImageRecordset::cancelAddition()
{
    // CancelUpdate can throw as well; guarding it lets StorePictureFile still return its -1.
    guarded([&] { CancelUpdate(); });
}

// Fills the new record's members from the file and numbers it; false when the file is
// empty or cannot be read whole.
bool CImageRecordset::readPictureFile(LPCSTR path, const ImageFileInfo& info, LPCSTR typeText)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return false;
    const ULONGLONG length = file.GetLength();
    // [Size] is a signed 32-bit field.
    if (length == 0 || length > static_cast<ULONGLONG>(LONG_MAX))
        return false;
    HGLOBAL block
        = m_Data.m_hData ? GlobalReAlloc(m_Data.m_hData, length, GHND) : GlobalAlloc(GHND, length);
    if (!block)
        return false;
    // The member takes the new handle only after the null check: when GlobalReAlloc fails, the old
    // block stays valid and must remain owned by m_Data.
    m_Data.m_hData = block;
    m_Data.m_dwDataLength = static_cast<DWORD>(length);

    // The number is used up even if the read below fails: with lastImageId at 41, a failed picture
    // takes 42 and the next one gets 43.
    m_ID = ++StoreContext::program().lastImageId;
    m_Type = typeText ? typeText : "";
    // The casts keep only the low bits that fit the columns: a height of 70000 is stored as 4464
    // (70000 - 65536).
    m_Height = static_cast<SHORT>(info.Height);
    m_Width = static_cast<SHORT>(info.Width);
    m_BPP = static_cast<BYTE>(info.BitsPerPixel);
    m_Format = static_cast<BYTE>(info.Format);
    m_TotalPage = static_cast<BYTE>(info.TotalPage);
    m_Size = static_cast<LONG>(length);
    m_c1 = "c1";
    m_c2 = "c2";
    m_v = 1;

    DataLock bytes(*this);
    if (!bytes.bytes() || file.Read(bytes.bytes(), m_Data.m_dwDataLength) != m_Data.m_dwDataLength)
        return false;
    // Scrambles in place, so m_Data holds the stored form by the time the caller runs Update.
    // Short files are left as read, matching the same limit in writePicture.
    if (length > LargestUnscrambledFile)
        ScrambleHead(bytes.bytes(), ScrambleMode::Store);
    return true;
}

LONG CImageRecordset::StorePictureFile(LPCSTR path, LPCSTR typeText, const ImageFileInfo& info)
{
    // AddNew has to precede readPictureFile, since it starts a blank record and would wipe values
    // filled in earlier.
    if (!path || !guarded([&] { AddNew(); }))
        return -1;
    bool stored = false;
    if (readPictureFile(path, info, typeText)) {
        stored = guarded([&] {
            // A null field address means all bound fields. Marking them non-null and dirty makes
            // Update write each one, including [Data], whose changes are not detected because its
            // cache is off.
            SetFieldNull(nullptr, FALSE);
            SetFieldDirty(nullptr, TRUE);
            Update();
        });
    }
    if (!stored) {
        cancelAddition();
        return -1;
    }
    return m_ID;
}

bool CImageRecordset::LoadPicture(CImageObject& object, LONG id)
{
    bool written = false;
    guarded([&] {
        m_strFilter = idFilter(id);
        Requery();
        CString name;
        MakeTempName(name);
        if (name.IsEmpty())
            return;
        // Lives until the lambda ends, so the file is still there while the object loads it and is
        // removed even if an exception passes through.
        TemporaryFile temporary(name);
        written = WriteDataToFile(temporary.path());
        if (written)
            object.LoadFile(temporary.path(), 1);
    });
    return written;
}

bool CImageRecordset::WriteDataToFile(LPCSTR path)
{
    DataLock bytes(*this);
    if (!bytes.bytes() || !path)
        return false;
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite))
        return false;
    const DWORD length = m_Data.m_dwDataLength;
    // Guards against a recorded length larger than the memory block, which would make the write
    // read beyond it.
    if (length > GlobalSize(m_Data.m_hData) || !writePicture(file, bytes.bytes(), length))
        return false;
    file.Close();
    // An empty picture still creates the file but counts as not written.
    return length != 0;
}

BYTE* CImageRecordset::LockData()
{
    auto* bytes = static_cast<BYTE*>(GlobalLock(m_Data.m_hData));
    if (bytes)
        ++dataLockCount;
    return bytes;
}

void CImageRecordset::UnlockData()
{
    if (dataLockCount > 0) {
        --dataLockCount;
        GlobalUnlock(m_Data.m_hData);
    }
}

CString CImageRecordset::GetDefaultDBName()
{
    return StoreContext::program().databasePath();
}

CString CImageRecordset::GetDefaultSQL()
{
    return CString("[Images List]");
}

void CImageRecordset::DoFieldExchange(CDaoFieldExchange* pFX)
{
    pFX->SetFieldType(CDaoFieldExchange::outputColumn);
    DFX_Long(pFX, "[ID]", m_ID, AFX_DAO_ENABLE_FIELD_CACHE);
    // The early returns must stay in step with the SQL column lists: IdListSql selects [ID] alone,
    // SummarySql the eight columns up to [Size]. A column added to one needs the same change in
    // the other.
    if (m_nFields == IdField)
        return;
    DFX_Text(pFX, "[Type]", m_Type, 255, AFX_DAO_ENABLE_FIELD_CACHE);
    DFX_Short(pFX, "[Height]", m_Height, AFX_DAO_ENABLE_FIELD_CACHE);
    DFX_Short(pFX, "[Width]", m_Width, AFX_DAO_ENABLE_FIELD_CACHE);
    DFX_Byte(pFX, "[BPP]", m_BPP, AFX_DAO_ENABLE_FIELD_CACHE);
    DFX_Byte(pFX, "[Format]", m_Format, AFX_DAO_ENABLE_FIELD_CACHE);
    DFX_Byte(pFX, "[TotalPage]", m_TotalPage, AFX_DAO_ENABLE_FIELD_CACHE);
    DFX_Long(pFX, "[Size]", m_Size, AFX_DAO_ENABLE_FIELD_CACHE);
    if (m_nFields == SummaryFields)
        return;
    // Caching is off for the picture bytes, which avoids keeping a second copy of each picture
    // just to detect changes.
    DFX_LongBinary(pFX, "[Data]", m_Data, 32768, AFX_DAO_DISABLE_FIELD_CACHE);
    DFX_Long(pFX, "[v]", m_v, AFX_DAO_ENABLE_FIELD_CACHE);
    DFX_Text(pFX, "[c1]", m_c1, 255, AFX_DAO_ENABLE_FIELD_CACHE);
    DFX_Text(pFX, "[c2]", m_c2, 255, AFX_DAO_ENABLE_FIELD_CACHE);
}
