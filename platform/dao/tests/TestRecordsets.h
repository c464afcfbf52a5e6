#pragma once

// Recordsets, tables and picture bytes shared by the tests and their helper program.
//
// ItemRecordset binds a small generic table; ImageRecordset is shaped like the
// program's picture table and binds 12, 8 or 1 fields as m_nFields says, stopping after
// the first field or the eighth as a derived recordset of the program does.

#include "platform/dao/CDaoRecordset.h"

#include <string>

namespace lumora::dao::testing {

// Items: ID, Name, Count, Flag, Data.
extern const char itemsTableSql[];
// "Images List" with its twelve fields.
extern const char imagesTableSql[];
// The summary selection, spacing as the program writes it.
extern const char imagesSummarySql[];

class ItemRecordset : public CDaoRecordset {
public:
    explicit ItemRecordset(std::string database, std::string sql = "[Items]");

    CString GetDefaultDBName() override;
    CString GetDefaultSQL() override;
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    LONG m_ID = 0;
    CString m_Name;
    SHORT m_Count = 0;
    BYTE m_Flag = 0;
    CLongBinary m_Data;

private:
    std::string m_database;
    std::string m_sql;
};

class ImageRecordset : public CDaoRecordset {
public:
    explicit ImageRecordset(std::string database);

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

private:
    std::string m_database;
};

// Fills the long binary with `bytes` (resizing its block) and sets its length.
void setBytes(CLongBinary& binary, const std::string& bytes);
std::string bytesOf(const CLongBinary& binary);

// The picture bytes the kill test stores for `id`: their length varies from a few bytes
// to about a megabyte, so that a kill often lands in the middle of a write.
std::string pictureFor(LONG id);

// Adds one picture record for `id` with every field marked, as the program does.
void storePicture(ImageRecordset& images, LONG id, const std::string& bytes);

} // namespace lumora::dao::testing
