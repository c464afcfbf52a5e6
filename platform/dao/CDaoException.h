#pragma once

// The error a recordset or workspace call raises. It is thrown by pointer and owned by
// whoever catches it, who ends it with Delete():
//
//     try { rs.Open(); } catch (CDaoException* e) { e->Delete(); }
//
// Which calls throw is written above each of them in CDaoRecordset.h and CDaoWorkspace.h.
// The system catches every one of them in the code that made the call, so no exception
// travels further than the caller of this library.
//
// m_pErrorInfo->m_lErrorCode carries the engine error number the system's code knows
// (3021 no current record, 3024 file not found, ...); m_strDescription says what went
// wrong in words, with SQLite's own message where SQLite raised the error.

#include "platform/afx/core/CString.h"
#include "platform/kernel/WinTypes.h"

#include <memory>

struct CDaoErrorInfo {
    LONG m_lErrorCode = 0;
    CString m_strSource;
    CString m_strDescription;
    CString m_strHelpFile;
    LONG m_lHelpContext = 0;
};

// Engine error numbers raised by this library.
namespace DaoError {
constexpr LONG OutOfMemory = 7;
constexpr LONG InvalidArgument = 3001;
constexpr LONG TooManyTransactions = 3003;
constexpr LONG UpdateWithoutAddNew = 3020;
constexpr LONG NoCurrentRecord = 3021;
constexpr LONG DuplicateValue = 3022;
constexpr LONG FileNotFound = 3024;
constexpr LONG DiskFull = 3026;
constexpr LONG ReadOnly = 3027;
constexpr LONG NoTransaction = 3034;
constexpr LONG DiskError = 3043;
constexpr LONG InvalidPath = 3044;
constexpr LONG FileInUse = 3045;
constexpr LONG CannotOpenDatabase = 3049;
constexpr LONG CannotOpenFile = 3051;
constexpr LONG TooFewParameters = 3061;
constexpr LONG SyntaxError = 3075;
constexpr LONG TableNotFound = 3078;
constexpr LONG RecordDeleted = 3167;
constexpr LONG DatabaseExists = 3204;
constexpr LONG RecordLocked = 3218;
constexpr LONG NotSupported = 3251;
constexpr LONG ItemNotFound = 3265;
constexpr LONG NullNotAllowed = 3314;
constexpr LONG RuleViolated = 3317;
constexpr LONG UnrecognizedFormat = 3343;
constexpr LONG ObjectInvalid = 3420;
} // namespace DaoError

class CDaoException {
public:
    CDaoException(LONG errorCode, const CString& description, const CString& source);
    virtual ~CDaoException();
    CDaoException(const CDaoException&) = delete;
    CDaoException& operator=(const CDaoException&) = delete;

    // Ends an exception that was caught by pointer.
    void Delete();

    // Copies the description into `buffer` (always terminated); TRUE when there was one.
    BOOL GetErrorMessage(LPSTR buffer, UINT maxLength, UINT* helpContext = nullptr) const;

    // Always one error: SQLite reports one at a time.
    short GetErrorCount() const { return 1; }

    std::unique_ptr<CDaoErrorInfo> m_pErrorInfo;
    HRESULT m_scode;
    int m_nAfxDaoError = 0;
};
