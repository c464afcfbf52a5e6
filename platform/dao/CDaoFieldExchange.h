#pragma once

// Field exchange: how a recordset class names the members that stand for its fields.
// A derived recordset writes
//
//     void CItemRecordset::DoFieldExchange(CDaoFieldExchange* pFX)
//     {
//         pFX->SetFieldType(CDaoFieldExchange::outputColumn);
//         DFX_Long(pFX, "[ID]", m_ID);
//         DFX_Text(pFX, "[Name]", m_Name);
//         DFX_LongBinary(pFX, "[Data]", m_Data);
//     }
//
// and sets m_nFields to the number of DFX_ calls it makes. The recordset runs
// DoFieldExchange once when it opens and remembers each member's address, kind, field
// name and binding option; from then on it reads and writes the members directly. So
// the members must stay where they are (a recordset is never copied or moved) and
// DoFieldExchange must bind the same fields for as long as the recordset is open.
//
// Field names are matched to the recordset's columns without regard to letter case and
// with or without [brackets]. A member is written into a field of the matching SQLite
// value: integers for the numeric kinds, text, and blobs for long binary fields.

#include "platform/afx/core/CString.h"
#include "platform/dao/CLongBinary.h"
#include "platform/dao/DaoConstants.h"
#include "platform/kernel/WinTypes.h"

enum class DaoFieldKind { Long, Short, Byte, Text, LongBinary };

// One DFX_ call: what DoFieldExchange said about one member.
struct DaoFieldBinding {
    DaoFieldKind kind;
    const char* name;
    void* value;
    DWORD bindOptions;
};

class CDaoFieldExchange {
public:
    enum FieldType { outputColumn = 1 };

    // Receives every DFX_ call of one DoFieldExchange run.
    class Receiver {
    public:
        virtual void bind(const DaoFieldBinding& field) = 0;

    protected:
        ~Receiver() = default;
    };

    explicit CDaoFieldExchange(Receiver& receiver)
        : m_receiver(receiver)
    { }

    void SetFieldType(UINT fieldType) { m_fieldType = fieldType; }
    UINT GetFieldType() const { return m_fieldType; }

    // Called by the DFX_ functions.
    void exchange(const DaoFieldBinding& field) { m_receiver.bind(field); }

private:
    Receiver& m_receiver;
    UINT m_fieldType = outputColumn;
};

// A signed 32-bit field.
void DFX_Long(CDaoFieldExchange* pFX, LPCSTR name, LONG& value,
    DWORD bindOptions = AFX_DAO_ENABLE_FIELD_CACHE);
// A signed 16-bit field; wider values read back as their low 16 bits.
void DFX_Short(CDaoFieldExchange* pFX, LPCSTR name, SHORT& value,
    DWORD bindOptions = AFX_DAO_ENABLE_FIELD_CACHE);
// An unsigned 8-bit field; wider values read back as their low 8 bits.
void DFX_Byte(CDaoFieldExchange* pFX, LPCSTR name, BYTE& value,
    DWORD bindOptions = AFX_DAO_ENABLE_FIELD_CACHE);
// A text field, read and written whole whatever `preAllocSize` says.
void DFX_Text(CDaoFieldExchange* pFX, LPCSTR name, CString& value,
    int preAllocSize = AFX_DAO_TEXT_DEFAULT_SIZE, DWORD bindOptions = AFX_DAO_ENABLE_FIELD_CACHE);
// A long binary field. Not cached unless asked, so that its bytes are held once; an
// uncached long binary member is written only when it is marked dirty.
void DFX_LongBinary(CDaoFieldExchange* pFX, LPCSTR name, CLongBinary& value,
    DWORD preAllocSize = AFX_DAO_LONGBINARY_DEFAULT_SIZE,
    DWORD bindOptions = AFX_DAO_DISABLE_FIELD_CACHE);
