/*
 * Supplies the recordsets, table definitions and picture bytes that the tests share. Both
 * recordsets hand back the path given to their constructor and bind columns in DoFieldExchange,
 * where an early return on m_nFields decides how many take part. pictureFor derives its bytes from
 * the id alone, so what storePicture wrote can be computed again later and compared with the
 * result of bytesOf.
 */
#include "platform/dao/tests/TestRecordsets.h"

#include <cstring>

namespace lumora::dao::testing {

// ID is a plain column without a key, so SQLite accepts duplicate IDs and numbers the rows by a
// separate rowid.
const char itemsTableSql[] = "CREATE TABLE Items (ID INTEGER, Name TEXT, Count SMALLINT, "
                             "Flag TINYINT, Data BLOB)";

const char imagesTableSql[] = "CREATE TABLE [Images List] ([ID] INTEGER, [Type] TEXT, "
                              "[Height] SMALLINT, [Width] SMALLINT, [BPP] TINYINT, "
                              "[Format] TINYINT, [TotalPage] TINYINT, [Size] INTEGER, "
                              "[Data] BLOB, [v] INTEGER, [c1] TEXT, [c2] TEXT)";

// The eight columns stand in the order of the first eight DFX calls in ImageRecordset and leave
// out the picture bytes, so a recordset opened with this needs m_nFields at 8.
const char imagesSummarySql[] = "Select [ID], [Type], [Height] ,[Width], [BPP] ,[Format] "
                                ",[TotalPage] , [Size] FROM [Images List]";

ItemRecordset::ItemRecordset(std::string database, std::string sql)
    : m_database(std::move(database))
    , m_sql(std::move(sql))
{
    m_nFields = 5;
}

CString ItemRecordset::GetDefaultDBName()
{
    return CString(m_database);
}

CString ItemRecordset::GetDefaultSQL()
{
    return CString(m_sql);
}

void ItemRecordset::DoFieldExchange(CDaoFieldExchange* pFX)
{
    pFX->SetFieldType(CDaoFieldExchange::outputColumn);
    DFX_Long(pFX, "[ID]", m_ID);
    if (m_nFields == 1)
        return;
    DFX_Text(pFX, "[Name]", m_Name);
    if (m_nFields == 2)
        return;
    DFX_Short(pFX, "[Count]", m_Count);
    DFX_Byte(pFX, "[Flag]", m_Flag);
    DFX_LongBinary(pFX, "[Data]", m_Data);
}

ImageRecordset::ImageRecordset(std::string database)
    : m_database(std::move(database))
{
    m_nFields = 12;
    m_Data.m_hData = GlobalAlloc(GHND, 10);
}

CString ImageRecordset::GetDefaultDBName()
{
    return CString(m_database);
}

CString ImageRecordset::GetDefaultSQL()
{
    return CString("[Images List]");
}

void ImageRecordset::DoFieldExchange(CDaoFieldExchange* pFX)
{
    pFX->SetFieldType(CDaoFieldExchange::outputColumn);
    DFX_Long(pFX, "[ID]", m_ID);
    if (m_nFields == 1)
        return;
    DFX_Text(pFX, "[Type]", m_Type);
    DFX_Short(pFX, "[Height]", m_Height);
    DFX_Short(pFX, "[Width]", m_Width);
    DFX_Byte(pFX, "[BPP]", m_BPP);
    DFX_Byte(pFX, "[Format]", m_Format);
    DFX_Byte(pFX, "[TotalPage]", m_TotalPage);
    DFX_Long(pFX, "[Size]", m_Size);
    if (m_nFields == 8)
        return;
    // With the field cache off no copy is kept to detect a change, so storePicture marks the
    // fields dirty itself.
    DFX_LongBinary(pFX, "[Data]", m_Data, 32768, AFX_DAO_DISABLE_FIELD_CACHE);
    DFX_Long(pFX, "[v]", m_v);
    DFX_Text(pFX, "[c1]", m_c1);
    DFX_Text(pFX, "[c2]", m_c2);
}

void setBytes(CLongBinary& binary, const std::string& bytes)
{
    if (!binary.m_hData)
        binary.m_hData = GlobalAlloc(GHND, bytes.size());
    else
        GlobalReAlloc(binary.m_hData, bytes.size(), GHND);
    if (!bytes.empty()) {
        std::memcpy(GlobalLock(binary.m_hData), bytes.data(), bytes.size());
        GlobalUnlock(binary.m_hData);
    }
    binary.m_dwDataLength = static_cast<DWORD>(bytes.size());
}

std::string bytesOf(const CLongBinary& binary)
{
    if (!binary.m_hData || binary.m_dwDataLength == 0)
        return {};
    std::string bytes(static_cast<const char*>(GlobalLock(binary.m_hData)), binary.m_dwDataLength);
    GlobalUnlock(binary.m_hData);
    return bytes;
}

std::string pictureFor(LONG id)
{
    const std::size_t sizes[] = { 1, 250, 251, 4096, 70000, 300000, 1100000 };
    // For id 9 the length is 251 + 9 = 260; for id 13 it is 1100000 + 0.
    const std::size_t length = sizes[static_cast<std::size_t>(id) % std::size(sizes)]
        + static_cast<std::size_t>(id % 13);
    std::string bytes(length, '\0');
    // The i >> 8 term shifts the pattern by one every 256 bytes, where i * 7 alone would repeat.
    // For id 1, byte 0 is 131 and byte 256 is 132.
    for (std::size_t i = 0; i < length; ++i)
        bytes[i]
            = static_cast<char>((static_cast<std::size_t>(id) * 131 + i * 7 + (i >> 8)) & 0xFF);
    return bytes;
}

void storePicture(ImageRecordset& images, LONG id, const std::string& bytes)
{
    // AddNew comes first because it clears the fields for the new record; values set before it
    // would be lost.
    images.AddNew();
    setBytes(images.m_Data, bytes);
    images.m_ID = id;
    images.m_Type = "PNG";
    images.m_Height = 60;
    images.m_Width = 80;
    images.m_BPP = 24;
    images.m_Format = 2;
    images.m_TotalPage = 1;
    images.m_Size = static_cast<LONG>(bytes.size());
    images.m_v = 1;
    images.m_c1 = "c1";
    images.m_c2 = "c2";
    // A null pointer addresses the fields together instead of one of them, so these marks come
    // after the values are set.
    images.SetFieldNull(nullptr, FALSE);
    images.SetFieldDirty(nullptr, TRUE);
    images.Update();
}

} // namespace lumora::dao::testing
