/*
 * Fills in the error record of a thrown exception and hands out its text. The object must come
 * from new, because Delete frees it.
 */
#include "platform/dao/CDaoException.h"

#include <algorithm>
#include <cstring>

namespace {
// The generic failure result that COM-style callers look at.
constexpr HRESULT failureScode = static_cast<HRESULT>(0x80004005u);
} // namespace

CDaoException::CDaoException(LONG errorCode, const CString& description, const CString& source)
    : m_pErrorInfo(std::make_unique<CDaoErrorInfo>())
    , m_scode(failureScode)
{
    m_pErrorInfo->m_lErrorCode = errorCode;
    m_pErrorInfo->m_strDescription = description;
    m_pErrorInfo->m_strSource = source;
}

CDaoException::~CDaoException() = default;

void CDaoException::Delete()
{
    delete this;
}

BOOL CDaoException::GetErrorMessage(LPSTR buffer, UINT maxLength, UINT* helpContext) const
{
    if (helpContext)
        *helpContext = 0;
    if (!buffer || maxLength == 0)
        return FALSE;
    const CString& text = m_pErrorInfo->m_strDescription;
    // One byte is kept for the terminator: with maxLength 5, "No current record" is cut to "No c"
    // plus the zero.
    const UINT length = std::min<UINT>(static_cast<UINT>(text.GetLength()), maxLength - 1);
    std::memcpy(buffer, static_cast<LPCSTR>(text), length);
    buffer[length] = '\0';
    // An empty description still leaves a terminated, empty buffer behind the FALSE.
    return text.IsEmpty() ? FALSE : TRUE;
}
